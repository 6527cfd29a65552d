// Journal search and turn navigation: hits, wrap-around, status texts, the
// jump picker and the turn steps, on small journals.

#include <gtest/gtest.h>

#include "slash/panel_keys.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using namespace journal_fixture;
using model::AppModel;

namespace {

// The tests refer to these indexes: "error" in any letter case sits in blocks 0, 1 and 4, and the
// user turns are at 0 and 3.
AppModel journal() {
  AppModel m = frozen_model();
  m.blocks = {
      user("u0", "find the Error"),           // 0
      assistant("a1", "no ERROR here"),       // 1
      tool("t2", "Read x", "fine"),           // 2
      user("u3", "second prompt"),            // 3
      assistant("a4", "an error again"),      // 4
      system("s5", "Crème", "crème brûlée"),  // 5
  };
  return m;
}

// Feeds one code point per call, as keys would arrive, so the search runs through the prefixes of
// the text before the whole needle is in place.
void type(AppModel& m, std::u32string_view text) {
  for (char32_t c : text) m.journal_search_type(c);
}

}  // namespace

// Matching ignores blanks around the needle while the status quotes the query as typed: "  ERROR "
// finds the same 0, 1 and 4 as "error" but shows its spaces. A blank query counts as no needle
// yet, not as a miss. A newline can match the joint between title and body, so "x\nfine" finds
// block 2 and "xfine" finds nothing. On a miss the quoted query is cut to 28 characters, here
// ending in "01".
TEST(JournalSearch, TypingFindsHitsAndReportsThem) {
  const struct {
    std::u32string query;
    std::vector<std::size_t> hits;
    std::string status;
  } cases[] = {
      {U"error", {0, 1, 4}, "search «error» · 1/3 · Enter · n/N · Esc"},
      {U"  ERROR ", {0, 1, 4}, "search «  ERROR » · 1/3 · Enter · n/N · Esc"},
      {U"   ", {}, "journal search · type a needle…"},
      {U"CRÈME", {}, "search «CRÈME» · no match · ⌫ or Esc"},  // only A-Z fold
      {U"crème", {5}, "search «crème» · 1/1 · Enter · n/N · Esc"},
      {U"x\nfine", {2}, "search «x\nfine» · 1/1 · Enter · n/N · Esc"},  // across title and body
      {U"xfine", {}, "search «xfine» · no match · ⌫ or Esc"},
      {U"abcdefghijklmnopqrstuvwxyz0123", {}, "search «abcdefghijklmnopqrstuvwxyz01» · no match · ⌫ or Esc"},
  };
  for (const auto& c : cases) {
    AppModel m = journal();
    m.selected = 3;
    m.open_journal_search();
    type(m, c.query);
    // Earlier prefixes may have moved the selection: "x" alone hits block 2 before "xfine" misses.
    // Putting it back to 3 and recomputing tests the final query by itself.
    m.selected = 3;  // a miss leaves the selection where it is
    m.recompute_journal_search();
    EXPECT_EQ(m.search_hits, c.hits);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.selected, c.hits.empty() ? 3u : c.hits.front());
    EXPECT_TRUE(m.journal_focus);
  }
  AppModel m = journal();
  // Title and body both contain the needle, yet the block counts as one hit, 1/1. The long query
  // is cut in this status too.
  m.blocks[0].title = m.blocks[0].body = "error " + std::string(30, 'q');
  m.open_journal_search();
  type(m, U"error qqqqqqqqqqqqqqqqqqqqqqqqq");
  EXPECT_EQ(m.status, "search «error qqqqqqqqqqqqqqqqqq» · 1/1 · Enter · n/N · Esc");
}

TEST(JournalSearch, StepsWrapBothWays) {
  AppModel m = journal();
  m.open_journal_search();
  type(m, U"error");
  m.journal_search_backspace();
  m.journal_search_type(U'r');
  m.journal_search_accept_compose();
  EXPECT_FALSE(m.search_typing);
  EXPECT_EQ(m.status, "search · 1/3 · n/N next · / re-edit · Esc");

  m.journal_search_next(-1);  // from the oldest back to the newest
  EXPECT_EQ(m.selected, 4u);
  EXPECT_EQ(m.status, "search · 3/3 · n/N · Esc");
  m.journal_search_next(1);
  EXPECT_EQ(m.selected, 0u);
  EXPECT_EQ(m.status, "search · 1/3 · n/N · Esc");
  m.journal_search_next(1);
  EXPECT_EQ(m.selected, 1u);

  // Closing keeps the selection but drops the hits, so a later step has nowhere to go and reports
  // no matches.
  m.close_journal_search();
  EXPECT_EQ(m.status, "search closed");
  EXPECT_EQ(m.selected, 1u);
  m.journal_search_next(1);
  EXPECT_EQ(m.status, "search · no matches");

  AppModel none = journal();
  none.open_journal_search();
  type(none, U"zzz");
  none.journal_search_accept_compose();
  EXPECT_EQ(none.status, "search · no match · / or Ctrl+F to retry");
}

// Hits have to be tied to their blocks, not to stored positions. a4 was at index 4; once two
// blocks are gone the journal holds four, so that index is past the end while the block itself
// sits at 2. Hits whose blocks are gone also leave the count, which turns 2/3 into 1/1.
TEST(JournalSearch, HitsFollowTheirBlocksThroughPruning) {
  AppModel m = journal();
  m.open_journal_search();
  type(m, U"error");
  m.journal_search_accept_compose();  // at hit 1/3: block u0
  m.journal_search_next(1);           // 2/3: a1
  // The two oldest blocks leave the journal: a1 is gone, a4 moved to 2.
  m.blocks.erase(m.blocks.begin(), m.blocks.begin() + 2);
  m.journal_search_next(1);
  EXPECT_EQ(m.selected, 2u);
  EXPECT_EQ(m.blocks[m.selected].id, "a4");
  EXPECT_EQ(m.status, "search · 1/1 · n/N · Esc");
  m.blocks.clear();
  m.journal_search_next(-1);
  EXPECT_EQ(m.status, "search · no matches");
}

TEST(JumpPicker, RowsPanelAndJump) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.open_jump_picker();
  EXPECT_EQ(m.status, "no turns to jump · send a prompt first");
  EXPECT_EQ(m.screen, Screen::Session);

  // A label is the first line of the body without its carriage return. An empty body falls back to
  // the title, stripped of its leading prompt marks, as for u0. A body that starts with a line
  // break gives an empty label and does not fall back, as for u2.
  m.blocks = {
      block(model::BlockKind::User, "u0", "❯❯>> titled only", ""),
      assistant("a1", "x"),
      block(model::BlockKind::User, "u2", "t", "\r\nsecond line"),
      block(model::BlockKind::User, "u3", "t", std::string(100, 'z') + "\r\nmore"),
  };
  // A panel left on the stack would come back when the picker closes, so opening the picker has to
  // empty the stack.
  m.panel_stack.emplace_back().id = "old";
  m.open_jump_picker();
  EXPECT_EQ(m.screen, Screen::Panel);
  EXPECT_TRUE(m.panel_stack.empty());
  EXPECT_EQ(m.panel.id, "jump");
  EXPECT_EQ(m.panel.title, "Jump to turn");
  EXPECT_EQ(m.panel.subtitle, "3 user turns");
  EXPECT_EQ(m.status, "jump · pick a turn");
  ASSERT_EQ(m.panel.rows.size(), 3u);
  EXPECT_EQ(m.panel.rows[0].id, "jump:0");
  EXPECT_EQ(m.panel.rows[0].label, "#1  titled only");
  EXPECT_EQ(m.panel.rows[1].label, "#2  ");
  // The value is the block's place in the journal counted from 1: u2 is the second turn but has
  // index 2, hence 3.
  EXPECT_EQ(m.panel.rows[1].value, "3");
  EXPECT_EQ(m.panel.rows[2].label, "#3  " + std::string(100, 'z'));
  EXPECT_EQ(m.panel.rows[2].hint, "Enter jump · pin to top");

  // Enter on a row closes the picker and jumps to that prompt.
  m.panel.selected = 1;
  panel_keys::handle_panel_key(m, termui::KeyCode(termui::Key::Enter));
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_FALSE(m.panel_open());
  EXPECT_EQ(m.selected, 2u);
  EXPECT_EQ(m.status, "jumped · block 3");

  // An index past the end is held to the last block, index 3, which the status counts as block 4.
  m.jump_to_block(99);
  EXPECT_EQ(m.selected, 3u);
  EXPECT_TRUE(m.journal_focus);
  EXPECT_FALSE(m.follow_tail);
  EXPECT_EQ(m.status, "jumped · block 4");

  // A row holds a wide screen's worth; the picker cuts it to its width.
  m.blocks = {block(model::BlockKind::User, "u0", "t", std::string(300, 'w'))};
  m.open_jump_picker();
  EXPECT_EQ(m.panel.rows[0].label, "#1  " + std::string(240, 'w'));
}

TEST(TurnSteps, NearestUserBlockEachWay) {
  AppModel m = journal();
  m.selected = 4;
  m.jump_user_turn(-1);
  EXPECT_EQ(m.selected, 3u);
  EXPECT_EQ(m.status, "user turn · block 4");
  m.jump_user_turn(-1);
  EXPECT_EQ(m.selected, 0u);
  m.jump_user_turn(-1);
  EXPECT_EQ(m.selected, 0u);
  EXPECT_EQ(m.status, "no earlier user turn");
  m.jump_user_turn(1);
  EXPECT_EQ(m.selected, 3u);
  m.jump_user_turn(1);
  EXPECT_EQ(m.status, "no later user turn");
  m.selected = 50;  // a stale selection starts from the last block
  m.jump_user_turn(-1);
  EXPECT_EQ(m.selected, 3u);

  AppModel empty = frozen_model();
  empty.jump_user_turn(1);
  EXPECT_EQ(empty.status, "no turns yet");
}

TEST(JournalSearch, AHitInFoldedOutputOpensItAndAsksToBeShown) {
  AppModel m = frozen_model();
  m.blocks = {user("u0", "go"), tool("t1", "Read src/app.cpp", "one\ntwo\nint needle = 1;\nfour")};
  ASSERT_TRUE(m.blocks[1].collapsed);
  m.open_journal_search();
  type(m, U"needle");
  EXPECT_EQ(m.selected, 1u);
  EXPECT_TRUE(m.search_reveal);
  EXPECT_FALSE(m.blocks[1].collapsed);
  EXPECT_TRUE(m.expanded_blocks.contains("t1"));

  // A hit in the title needs nothing opened.
  m.search_reveal = false;
  m.blocks.push_back(tool("t2", "Run needle-check", "x\ny", 1));
  m.journal_search_next(1);
  EXPECT_EQ(m.selected, 1u);  // hits are computed on query edits only
  // The longer needle recomputes the hits: t1 does not contain "needle-check" and drops out, while
  // t2 matches in its title and is selected without being unfolded.
  type(m, U"-check");
  EXPECT_EQ(m.selected, 2u);
  EXPECT_TRUE(m.search_reveal);
  EXPECT_TRUE(m.blocks[2].collapsed);
}
