/*
 * Drives the journal's selected block through moving, scrolling, folding, opening, copying and
 * pinning, and also covers the activity label and the wrapped rows. A test fills a small AppModel
 * with blocks and a selection index by hand, calls the model or sends keys through
 * input::handle_key, and reads the results back from the same model. An unfolded block shows in
 * its collapsed flag and in expanded_blocks, an unfolded group in expanded_groups under the id of
 * its first block. Outdated fold statuses are withdrawn by fade_header_status, so that call has to
 * come between a change and the look at the text.
 */
#include <gtest/gtest.h>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;
using namespace journal_fixture;

namespace {

// A session of `n` one-row notices with a viewport of `h` rows.
AppModel notices(std::size_t n, std::uint16_t h) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.show_timestamps = false;
  for (std::size_t i = 0; i < n; ++i)
    m.blocks.push_back(system("s" + std::to_string(i), "notice " + std::to_string(i)));
  // Needs n of at least 1: the index is unsigned, so n - 1 would wrap around to a huge value for
  // 0.
  m.selected = n - 1;
  m.journal_viewport.width = 80;
  m.journal_viewport.height = h;
  return m;
}

}  // namespace

// The notice inserted at index 1 makes the order s0, stall-1, s1, s2. A step at either end leaves
// the index alone, yet the step down from the last block still ends with the journal focused and
// the tail not followed. The steps leave the status untouched.
TEST(JournalSelection, MovesStopAtTheEnds) {
  AppModel m = notices(3, 10);
  m.blocks.insert(m.blocks.begin() + 1, system("stall-1", "stalled", "x"));
  m.selected = 3;
  m.status = "kept";
  m.select_next();
  EXPECT_EQ(m.selected, 3u);
  EXPECT_TRUE(m.journal_focus);
  EXPECT_FALSE(m.follow_tail);
  m.select_prev();
  EXPECT_EQ(m.selected, 2u);
  EXPECT_TRUE(m.selection_flash_active());
  m.select_prev();
  EXPECT_EQ(m.selected, 0u);  // the stall notice is stepped over
  m.select_prev();
  EXPECT_EQ(m.selected, 0u);
  EXPECT_EQ(m.status, "kept");
}

// journal_scroll counts the rows hidden below the view. With 30 rows and a height of 10, offset s
// shows rows 20 - s to 29 - s. Row 2 is therefore the top row at s = 18 and row 27 the bottom row
// at s = 2, while s = 10 shows rows 10 to 19 and row 12 needs no change.
TEST(JournalSelection, ScrollsTheLeastToShowTheSelection) {
  struct Case {
    const char* name;
    std::size_t selected;
    bool follow_tail;
    std::uint16_t scroll;
    std::uint16_t want_scroll;
    bool want_tail;
  } cases[] = {
      {"already visible at the tail", 25, true, 0, 0, true},
      {"above the view becomes the top row", 2, false, 0, 18, false},
      {"below the view becomes the bottom row", 27, false, 10, 2, false},
      {"visible while scrolled keeps the offset", 12, false, 10, 10, false},
  };
  for (const Case& c : cases) {
    AppModel m = notices(30, 10);
    m.selected = c.selected;
    m.follow_tail = c.follow_tail;
    m.journal_scroll = c.scroll;
    m.scroll_selected_into_view();
    EXPECT_EQ(m.journal_scroll, c.want_scroll) << c.name;
    EXPECT_EQ(m.follow_tail, c.want_tail) << c.name;
  }
  // Three rows fit into ten, so there is nothing to scroll. The offset stays 0, and being at 0
  // does not by itself turn tail following back on.
  AppModel short_journal = notices(3, 10);
  short_journal.selected = 0;
  short_journal.follow_tail = false;
  short_journal.scroll_selected_into_view();
  EXPECT_EQ(short_journal.journal_scroll, 0u);
  EXPECT_FALSE(short_journal.follow_tail);
}

// The selected block anchors a group where the journal walk groups it with
// the next block.
TEST(JournalSelection, GroupAnchorsFollowTheWalk) {
  model::Block tier0_task = tool("t", "Task completed · 1 tool use");
  tier0_task.tier = 0;
  // A fourth argument of 2 marks a live call here and 0 a failed one. Kind and state both count:
  // two reads do not group when one is settled and the other still runs, while a Verify block does
  // join a tool call that runs a verify command.
  struct Case {
    model::Block first, second;
    bool anchor;
    const char* why;
  } cases[] = {
      {tool("a", "Read a.rs"), tool("b", "grep · x"), true, "settled explore calls"},
      {tool("a", "Read a.rs", "", 2), tool("b", "Read b.rs", "", 2), true, "live explore calls"},
      {tool("a", "Read a.rs"), tool("b", "Read b.rs", "", 2), false, "settled beside live"},
      {tool("a", "MCP srv.x"), tool("b", "Run git status"), true, "process calls"},
      {tool("a", "Run npm run verify"), block(BlockKind::Verify, "b", "checks"), true, "verify runs"},
      {tool("a", "Task completed · 2 tool uses"), tool("b", "Agent done"), true, "settled tasks"},
      {tool("a", "Task completed · 2 tool uses"), tier0_task, false, "a tier-0 task stays on its own"},
      {tool("a", "Run x · Exit code 1", "", 0), tool("b", "Run y · Exit code 2", "", 0), true, "soft failures"},
      {tool("a", "Read a.rs"), tool("b", "Run make"), false, "different groups"},
  };
  for (const Case& c : cases) {
    AppModel m = frozen_model();
    m.blocks = {c.first, c.second};
    m.selected = 0;
    EXPECT_EQ(m.selected_is_verb_group_anchor(), c.anchor) << c.why;
  }
}

// Toggling acts on the group when the selected block anchors one, otherwise on the block itself.
// r1 and r2 form a group stored under r1; e3 stands alone, so its own flag flips and its id enters
// or leaves expanded_blocks.
TEST(JournalSelection, FoldUnfoldAndGroups) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.blocks = {tool("r1", "Read a.rs"), tool("r2", "Read b.rs"), tool("e3", "Run make", numbered_lines(30), 1, true),
              system("s4", "blank", "   ")};
  m.selected = 0;
  EXPECT_TRUE(m.selected_is_verb_group_anchor());
  m.toggle_selected_collapse();
  EXPECT_TRUE(m.expanded_groups.contains("r1"));
  EXPECT_EQ(m.status, "group expanded · e / ← collapse members");
  m.toggle_selected_collapse();
  EXPECT_FALSE(m.expanded_groups.contains("r1"));
  EXPECT_EQ(m.status, "group collapsed · e / › expand members");

  m.selected = 2;
  m.toggle_selected_collapse();
  EXPECT_FALSE(m.blocks[2].collapsed);
  EXPECT_TRUE(m.expanded_blocks.contains("e3"));
  m.collapse_selected();
  EXPECT_TRUE(m.blocks[2].collapsed);
  EXPECT_FALSE(m.expanded_blocks.contains("e3"));

  // A body of blanks has nothing to fold, so the request changes neither the flag nor the status.
  m.selected = 3;
  m.status = "before";
  m.collapse_selected();
  EXPECT_FALSE(m.blocks[3].collapsed);
  EXPECT_EQ(m.status, "before");

  // The newest foldable block: the blank notice is passed over.
  m.selected = 0;
  m.toggle_last_collapse();
  EXPECT_EQ(m.selected, 2u);
  EXPECT_FALSE(m.blocks[2].collapsed);
  // The second call finds the same block again, now open, and folds it back.
  m.toggle_last_collapse();
  EXPECT_TRUE(m.blocks[2].collapsed);
}

// → and ← name the › only where one is drawn: output short enough to show
// whole has nothing to fold, and the status says so.
TEST(JournalSelection, FoldStatusesNameOnlyADrawnChip) {
  const struct {
    const char* name;
    Block block;
    bool folds;
  } cases[] = {
      {"failed command, short output", tool("t1", "Run make · Exit code 2", "one\ntwo", 0, true), false},
      {"failed command, long output", tool("t1", "Run make · Exit code 2", numbered_lines(30), 0, true), true},
      {"finished command, long output", tool("t1", "Run seq 1 30", numbered_lines(30), 1, true), true},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.locale = "en";
    m.blocks = {c.block};
    m.selected = 0;
    // Both directions run on one model. For the two-line output neither has an effect, so both
    // leave the same message; thirty lines are enough to give a fold.
    m.expand_selected();
    EXPECT_EQ(m.status, c.folds ? "expanded · click row or ← to collapse" : "nothing folded here") << c.name;
    m.collapse_selected();
    EXPECT_EQ(m.status, c.folds ? "collapsed · click trailing › or press e" : "nothing folded here") << c.name;
    EXPECT_EQ(m.block_has_expandable_body(0), c.folds) << c.name;  // the › the status names
  }
}

// A fold status names keys that act on the selected block, so it lasts only
// while the selection, the journal focus and the fold it describes do; while
// it shows, its keys do what it says.
TEST(JournalSelection, AFoldStatusLastsOnlyWhileItIsTrue) {
  using termui::Key;
  using termui::KeyCode;
  using termui::KeyEvent;
  const auto press = [](AppModel& m, Key k) { input::handle_key(m, KeyEvent{KeyCode(k)}); };
  // Two foldable blocks with the newer one selected leave a neighbour above to move to.
  const auto folding_session = [] {
    AppModel m = frozen_model();
    m.locale = "en";
    m.screen = Screen::Session;
    m.blocks = {tool("t1", "Run seq 1 30", numbered_lines(30), 1, true),
                tool("t2", "Run seq 1 40", numbered_lines(40), 1, true)};
    m.selected = 1;
    m.journal_focus = true;
    m.journal_viewport.width = 80;
    m.journal_viewport.height = 20;
    return m;
  };
  const std::string expanded = "expanded · click row or ← to collapse";
  const std::string collapsed = "collapsed · click trailing › or press e";

  const struct {
    const char* name;
    // A plain function pointer takes only lambdas without captures, which is why the cases spell
    // out handle_key instead of using press.
    void (*after)(AppModel&);
    bool stays;
  } cases[] = {
      {"nothing else happens", [](AppModel&) {}, true},
      {"the selection moves up", [](AppModel& m) { input::handle_key(m, KeyEvent{KeyCode(Key::Up)}); }, false},
      {"the selection moves from the prompt", [](AppModel& m) {
         m.journal_focus = false;
         input::handle_key(m, KeyEvent{KeyCode(Key::Up), termui::KeyModifiers::Alt});
       }, false},
      {"the focus goes to the prompt", [](AppModel& m) { m.journal_focus = false; }, false},
      {"the newest block folds another way", [](AppModel& m) { m.toggle_last_collapse(); }, false},
      {"the block is replaced", [](AppModel& m) { m.blocks[1].id = "t3"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppModel m = folding_session();
    press(m, Key::Right);
    ASSERT_EQ(m.status, expanded);
    // The change may leave the old text standing until fade_header_status compares it with the
    // present state. Giving the block at the same index the id t3 is enough to end the status, so
    // it is bound to the block's id and not to its position.
    c.after(m);
    m.fade_header_status();
    EXPECT_EQ(m.status == expanded, c.stays) << m.status;
  }

  // The keys it names: ← folds the block it was set on, and the folded
  // status's e unfolds it again; moving on clears that one too.
  AppModel m = folding_session();
  press(m, Key::Right);
  press(m, Key::Left);
  EXPECT_TRUE(m.blocks[1].collapsed);
  EXPECT_EQ(m.status, collapsed);
  // Fading must change nothing here: the block is still selected, focused and folded, as the text
  // says.
  m.fade_header_status();
  EXPECT_EQ(m.status, collapsed);
  input::handle_key(m, KeyEvent{KeyCode::Char('e')});
  EXPECT_FALSE(m.blocks[1].collapsed);
  EXPECT_EQ(m.status, expanded);
  press(m, Key::Left);
  press(m, Key::Up);
  m.fade_header_status();
  EXPECT_EQ(m.status, "");
  EXPECT_FALSE(m.blocks[0].collapsed == false && m.expanded_blocks.contains("t1"));

  // A group's status is bound the same way.
  AppModel g = frozen_model();
  g.locale = "en";
  g.screen = Screen::Session;
  g.blocks = {tool("r1", "Read a.rs"), tool("r2", "Read b.rs"), tool("t3", "Run make", numbered_lines(30), 1, true)};
  g.selected = 0;
  g.journal_focus = true;
  g.toggle_selected_collapse();
  ASSERT_EQ(g.status, "group expanded · e / ← collapse members");
  g.fade_header_status();
  EXPECT_EQ(g.status, "group expanded · e / ← collapse members");
  // Erasing the id directly ends the fold without a toggle that would set a new status, so the
  // empty text has to come from the fade.
  g.expanded_groups.erase("r1");
  g.fade_header_status();
  EXPECT_EQ(g.status, "");
}

// Visible text opens the viewer however short it is, as "x" shows. A blank body needs more than
// 120 characters: 120 spaces return 0 and stay on the session, 121 return 2 and switch to the
// viewer.
TEST(JournalSelection, ActivationOpensTheViewerForLongBodies) {
  struct Case {
    std::string body;
    std::uint8_t result;
  } cases[] = {{std::string(120, ' '), 0}, {std::string(121, ' '), 2}, {"one\ntwo", 2}, {"x", 2}};
  for (const Case& c : cases) {
    AppModel m = frozen_model();
    m.screen = Screen::Session;
    m.blocks = {block(BlockKind::Assistant, "a0", "answer", c.body, 1)};
    m.selected = 0;
    EXPECT_EQ(m.activate_journal_selection(), c.result) << c.body.size();
    EXPECT_EQ(m.screen == Screen::Viewer, c.result == 2);
  }
  // A selection past the end of the journal is ignored and returns 0.
  AppModel stale = frozen_model();
  stale.selected = 4;
  EXPECT_EQ(stale.activate_journal_selection(), 0);
}

// Copying one block keeps its text as it is, blanks around it included, and with a blank body both
// variants give the title. A block with nothing but blanks, or an index past the end, yields no
// text at all rather than an empty string.
TEST(JournalSelection, CopyTexts) {
  AppModel m = frozen_model();
  m.blocks = {block(BlockKind::System, "a", " title ", "  ", 1), user("b", " body "), system("c", "  ", "")};
  m.selected = 0;
  EXPECT_EQ(m.selected_block_copy_text(false), " title ");
  EXPECT_EQ(m.selected_block_copy_text(true), " title ");
  m.selected = 2;
  EXPECT_FALSE(m.selected_block_copy_text(false));
  m.selected = 9;
  EXPECT_FALSE(m.selected_block_copy_text(true));
  // The whole journal is trimmed block by block and joined with an empty line between; the blank
  // block c adds no separator.
  EXPECT_EQ(m.journal_copy_text(), "title\n\nbody");
  m.blocks = {system("c", "  ", "")};
  EXPECT_FALSE(m.journal_copy_text());
}

TEST(JournalSelection, PageFlipPinsTheTurnUntilThePageFills) {
  AppModel m = notices(2, 10);
  m.blocks.push_back(user("user:1", "question"));
  m.selected = 2;
  m.pin_selected_user_turn_to_top();
  ASSERT_TRUE(m.pinned_top);
  // Taken before more blocks arrive, so that the later comparison shows the pin has moved down.
  const std::size_t pinned_row = *m.pinned_top;
  EXPECT_FALSE(m.follow_tail);
  for (int i = 0; i < 20; ++i) m.blocks.push_back(system("n" + std::to_string(i), "line"));
  m.reapply_page_flip_pin();
  // Twenty more lines overfill the ten-row view, so the pin gives way to the first row of the last
  // full page, which is line_count - 10.
  EXPECT_EQ(*m.pinned_top, m.journal_viewport.line_count - 10);
  EXPECT_GT(*m.pinned_top, pinned_row);

  // Index 2 is the pinned user turn, behind the two notices. With its block gone the pin has
  // nothing to hold to, so it is dropped and the tail is followed again.
  m.blocks.erase(m.blocks.begin() + 2);
  m.reapply_page_flip_pin();
  EXPECT_FALSE(m.page_flip_pin || m.pinned_top);
  EXPECT_TRUE(m.follow_tail);
}

// The label depends on how many calls are live: two give a count, one gives its own title, and
// none gives the wait for the model as long as the run lasts.
TEST(JournalSelection, TitleActivity) {
  AppModel m = frozen_model();
  m.running = true;
  m.blocks = {user("u0", "go"), tool("t1", "", "", 2), tool("t2", "", "", 2)};
  EXPECT_EQ(m.title_activity_label(), "Running tools · 2");
  m.blocks.pop_back();
  m.blocks[1].title = "Read a.rs";
  EXPECT_EQ(m.title_activity_label(), "Read a.rs");
  m.blocks.pop_back();
  EXPECT_EQ(m.title_activity_label(), "Waiting for model…");
  m.running = false;
  EXPECT_EQ(m.title_activity_label(), "");
  // running is still false here, so a pending permission gets its label even without an active
  // run.
  m.pending_permission = permission::PendingPermission{};
  EXPECT_EQ(m.title_activity_label(), "Needs input…");
}

// The 100 characters split into 54 and 46. The first row is 3 + 54 + 1 = 58 columns; the second is
// indented by 5, the value continuation_col reports, and is not padded out to the full width. Rows
// that belong to no block, such as the spacer, carry NO_BLOCK, so code that maps a row back to a
// block must check for it before indexing.
TEST(JournalVisualLines, RowsCarryTheirBlockAndWrapAtTheContentWidth) {
  AppModel m = frozen_model();
  m.compact = false;
  m.show_timestamps = false;
  m.blocks = {system("s0", std::string(100, 'x')), user("u1", "hi")};
  const auto rows = m.journal_visual_lines(60);
  // Width 60, normal layout: a row of 58 columns, 54 of them content.
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0].text, "   " + std::string(54, 'x') + " ");
  EXPECT_EQ(rows[1].text, "     " + std::string(46, 'x') + " ");
  EXPECT_EQ(rows[1].continuation_col, 5u);
  EXPECT_EQ(rows[0].block_index, 0u);
  EXPECT_EQ(rows[2].block_index, scrollback::content::NO_BLOCK);      // the spacer
  EXPECT_EQ(rows[3].text.find_first_not_of(' '), std::string::npos);  // the user entry's frame
  EXPECT_EQ(rows[4].block_index, 1u);
}
