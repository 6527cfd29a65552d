/*
 * Builds small journals, asks the model for its content list and compares the entries with the
 * rows a reader should see. Block indexes tie the two together: a block may give one entry, share
 * a group head with its neighbours or give none, and spacers stand between. The result depends on
 * state set on the model before the call, mainly the density preset, selection, focus, expanded
 * groups and the running flag, so tests change one of these and ask again. The later tests also
 * check that each drawn chip agrees with what unfolding the block really shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"
#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;
using scrollback::content::JournalContent;
using scrollback::content::NO_BLOCK;
using scrollback::content::ToolFamily;
using Kind = JournalContent::Kind;
using namespace journal_fixture;

namespace {

// Selects the last block, and the selection can open a group or unfold a block. Tests that want
// the resting look of the last block move the selection away first. Clock stamps are off so that
// rows can be compared as whole strings.
AppModel journal(model::BlockList blocks) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.show_timestamps = false;
  m.blocks = std::move(blocks);
  m.selected = m.blocks.empty() ? 0 : m.blocks.size() - 1;
  return m;
}

// "S" spacer, "G3" group of 3, "U1" user entry of block 1, ...
std::string shape(const std::vector<JournalContent>& list) {
  std::string out;
  for (const JournalContent& e : list) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Kind::Spacer:
        out += "S";
        // Skips the block number added after the switch, since a spacer has no block to name.
        continue;
      case Kind::GroupHead:
        out += "G";
        break;
      case Kind::User:
        out += "U";
        break;
      case Kind::Assistant:
        out += "A";
        break;
      case Kind::Thinking:
        out += "K";
        break;
      case Kind::Tool:
        out += "T";
        break;
      case Kind::Outcome:
        out += "O";
        break;
      case Kind::Permission:
        out += "P";
        break;
      case Kind::Verify:
        out += "V";
        break;
      case Kind::System:
        out += "Y";
        break;
    }
    out += std::to_string(e.block);
  }
  return out;
}

// Returns the first match, so the kind is needed to tell a group head from the member row that has
// the same block index. When nothing matches, the test is marked as failed but goes on with an
// empty entry.
JournalContent entry_of(const std::vector<JournalContent>& list, std::size_t block, Kind kind) {
  for (const JournalContent& e : list) {
    if (e.block == block && e.kind == kind) return e;
  }
  ADD_FAILURE() << "no entry for block " << block;
  return {};
}

}  // namespace

TEST(JournalContent, EmptyJournalGivesEmptyList) { EXPECT_TRUE(journal({}).journal_content().empty()); }

TEST(JournalContent, VisibilityAndSpacers) {
  // The shapes show that a spacer depends on the block's place in the journal, not on whether
  // something is drawn above it: "S U1" opens with one although block 0 is hidden. An answer right
  // after its prompt gets none, while a change between answer and tool does.
  struct Case {
    const char* name;
    model::BlockList blocks;
    const char* preset;
    const char* shape;
  } cases[] = {
      {"tier-3 notice hidden at the balanced preset",
       {system("s0", "note", "", 3), user("u1", "hi")},
       "balanced",
       "S U1"},
      {"tier-3 notice shown at the verbose preset",
       {system("s0", "note", "", 3), user("u1", "hi")},
       "verbose",
       "Y0 S U1"},
      {"a failed tier-3 block is always shown",
       {block(BlockKind::System, "s0", "boom", "", 0, false, 3), user("u1", "hi")},
       "balanced",
       "Y0 S U1"},
      {"a user block after hidden blocks still gets its spacer",
       {system("a", "x", "", 3), system("b", "y", "", 3), system("c", "z", "", 3), user("u3", "hi")},
       "balanced",
       "S U3"},
      {"tool after an answer and answer after a tool are set apart",
       {user("u0", "go"), assistant("a1", "one"), tool("t2", "Run make", "", 1), assistant("a3", "two")},
       "balanced",
       "U0 A1 S T2 S A3"},
      {"thinking after a system notice gets a spacer, a verify entry none",
       {system("s0", "notice"), thinking("k1", "Thinking"), block(BlockKind::Verify, "v2", "Verify ok", "", 1)},
       "balanced",
       "Y0 S K1 V2"},
  };
  for (const Case& c : cases) {
    AppModel m = journal(c.blocks);
    m.apply_density_preset(c.preset);
    EXPECT_EQ(shape(m.journal_content()), c.shape) << c.name;
  }
}

TEST(JournalContent, SpacerCarriesNoBlock) {
  AppModel m = journal({user("u0", "a"), user("u1", "b")});
  const auto list = m.journal_content();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].kind, Kind::Spacer);
  // The marker value keeps a search by block index from landing on a spacer.
  EXPECT_EQ(list[1].block, NO_BLOCK);
}

// A failed command and its output stay in view after a failed turn, at
// every density and in the compact view a nested terminal turns on.
TEST(JournalContent, FailedCommandsStayInViewAfterAFailedTurn) {
  // The block is collapsed, so its output stays in view because it failed and not because it was
  // open. Two lines are also few enough to need no fold marker.
  const Block failed = block(BlockKind::Tool, "t1", "● Run make · Exit code 2 · make failed",
                             "a.c:3:1: error: expected ';'\nmake: *** [a.o] Error 1", 0, true, 0);
  for (const char* preset : {"balanced", "opencode", "verbose"}) {
    for (const bool compact : {true, false}) {
      AppModel m = journal({user("u0", "make"), failed, assistant("a2", "The build failed.")});
      m.apply_density_preset(preset);
      // Set after the preset, so that both values of the flag are really tested whatever the
      // preset does to it.
      m.compact = compact;
      // The outcome has to exist before its ok flag can be written through it.
      m.last_outcome = model_outcome::LastOutcomeChrome{};
      m.last_outcome->ok = false;
      m.journal_focus = false;
      const JournalContent t = entry_of(m.journal_content(), 1, Kind::Tool);
      EXPECT_TRUE(t.failed) << preset << compact;
      EXPECT_EQ(t.lines, (std::vector<std::string>{"a.c:3:1: error: expected ';'", "make: *** [a.o] Error 1"}))
          << preset << compact;
    }
  }
}

TEST(JournalContent, ToolGroups) {
  // Ids count on from the given start, but file names begin at 0, so each read in a batch names a
  // different file.
  auto reads = [](std::size_t n, std::size_t from) {
    model::BlockList out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(tool("r" + std::to_string(from + i), "Read src/f" + std::to_string(i) + ".rs"));
    return out;
  };
  {
    AppModel m = journal({user("u0", "go"), tool("t1", "Todos · 3/5")});
    const auto list = m.journal_content();
    const JournalContent g = entry_of(list, 1, Kind::GroupHead);
    EXPECT_EQ(g.member_count, 1u);
    EXPECT_EQ(g.head, "◆ Todos · 3/5");
  }
  {
    AppModel m = journal({user("u0", "go"), tool("t1", "Todos · 1/5"), tool("t2", "Todos · 2/5"),
                          tool("t3", "Todos · 2/5"), tool("t4", "Todos · 3/5"), assistant("a5", "ok")});
    const auto list = m.journal_content();
    EXPECT_EQ(shape(list), "U0 G1 S A5");
    // The head shows the newest board and counts all four blocks, including the one that repeats
    // 2/5.
    EXPECT_EQ(entry_of(list, 1, Kind::GroupHead).head, "◆ Todos · 3/5 · 4 updates");
  }
  for (const char* preset : {"opencode", "balanced"}) {
    model::BlockList blocks{user("u0", "go")};
    for (Block& b : reads(3, 1)) blocks.push_back(std::move(b));
    blocks.push_back(assistant("a4", "ok"));
    AppModel m = journal(blocks);
    m.apply_density_preset(preset);
    const auto list = m.journal_content();
    const JournalContent g = entry_of(list, 1, Kind::GroupHead);
    EXPECT_EQ(g.family, ToolFamily::Search);
    EXPECT_EQ(g.member_count, 3u);
    // Both presets fold the same three reads into one group with the same count; just the wording
    // of the head differs.
    EXPECT_EQ(g.head, std::string(preset) == "opencode" ? "◇ Read 3 files · +1 more" : "◇ Read 3 files") << preset;
  }
  {
    // A thinking block between two reads: swallowed at the focused preset,
    // a group breaker at the balanced one.
    model::BlockList blocks{user("u0", "go"),        tool("r1", "Read a.rs"),          thinking("k2", "Thinking"),
                            tool("r3", "Read b.rs"), thinking("k4", "Thought for 2s"), assistant("a5", "ok")};
    AppModel m = journal(blocks);
    m.apply_density_preset("opencode");
    EXPECT_EQ(shape(m.journal_content()), "U0 G1 S A5");
    // A group is opened by the id of its first member. The swallowed thinking block does not come
    // back when the group opens: T1 and T3 are listed, K2 is not.
    m.expanded_groups.insert("r1");
    EXPECT_EQ(shape(m.journal_content()), "U0 G1 T1 T3 S A5");
    m.apply_density_preset("balanced");
    // The key goes away before the next check, so that an opened group cannot be the reason why
    // rows show. At this preset K2 parts the reads, and each one alone forms no group.
    m.expanded_groups.clear();
    EXPECT_EQ(shape(m.journal_content()), "U0 T1 K2 T3 K4 S A5");
  }
}

TEST(JournalContent, GroupsOpenWithTheSelectionAtTheBalancedPresetOnly) {
  model::BlockList blocks{user("u0", "go"), tool("r1", "Read a.rs"), tool("r2", "Read b.rs"), assistant("a3", "ok")};
  AppModel m = journal(blocks);
  m.journal_focus = true;
  m.selected = 2;
  auto list = m.journal_content();
  EXPECT_EQ(shape(list), "U0 G1 T1 T2 S A3");
  // The head tells that the selection is among its members. list[2] is r1, the neighbour of the
  // selected r2, so it is muted and not selected itself.
  EXPECT_TRUE(list[1].selection_inside);
  EXPECT_TRUE(list[2].muted);
  EXPECT_FALSE(list[2].selected);
  m.selected = 3;
  // Moving the selection to the answer closes the group again; opening by selection leaves nothing
  // in expanded_groups.
  EXPECT_EQ(shape(m.journal_content()), "U0 G1 S A3");
  m.selected = 2;
  // The same selection that opened the group before leaves it closed at this preset.
  m.apply_density_preset("opencode");
  EXPECT_EQ(shape(m.journal_content()), "U0 G1 S A3");
}

TEST(JournalContent, LiveExploreGroupAtTheFocusedPresetAddsAHint) {
  // State 2 marks the reads as live, and it takes the running flag set below as well for the group
  // to be shown as live.
  model::BlockList blocks{user("u0", "go"), tool("r1", "Read a.rs", "", 2), tool("r2", "Read b.rs", "", 2),
                          tool("r3", "Read c.rs", "", 2)};
  AppModel m = journal(blocks);
  m.running = true;
  m.apply_density_preset("opencode");
  m.journal_focus = true;
  m.selected = 2;
  auto list = m.journal_content();
  EXPECT_EQ(shape(list), "U0 G1 Y1");
  EXPECT_TRUE(list[1].live);
  EXPECT_TRUE(list[1].head.ends_with("…"));
  // Three reads less one give the "+2 more". The hint is a System entry that carries the group's
  // own block index.
  EXPECT_EQ(list[2].lines, std::vector<std::string>{"+2 more · › expand"});

  // With two reads left the hint is gone, although one more than the first is still hidden.
  m.blocks.pop_back();
  EXPECT_EQ(shape(m.journal_content()), "U0 G1");

  m.apply_density_preset("balanced");
  list = m.journal_content();
  // Stops the test on a wrong shape, because the loop below reads positions 2 and 3, the two
  // member rows.
  ASSERT_EQ(shape(list), "U0 G1 T1 T2");
  for (std::size_t k : {2u, 3u}) {
    EXPECT_TRUE(list[k].live);
    EXPECT_TRUE(list[k].head.starts_with(model::spinner_glyph(m.anim_tick)));
  }
}

TEST(JournalContent, EditRollUpFoldsOnlyEarlierTurns) {
  model::BlockList blocks{user("u0", "go"), tool("e1", "Edit a.rs", "+x\n-y"), thinking("k2", "Thought for 1s"),
                          tool("b3", "Run make"), tool("e4", "Edit b.rs", "+z")};
  AppModel m = journal(blocks);
  // In the current turn each step keeps its own row, even the two edits that will be rolled up
  // later.
  EXPECT_EQ(shape(m.journal_content()), "U0 T1 K2 T3 T4");
  m.blocks.push_back(user("u5", "next"));
  const auto list = m.journal_content();
  EXPECT_EQ(shape(list), "U0 G1 S U5");
  // The counts come from the diff bodies: "+x" and "-y" from the first edit and "+z" from the
  // second make 2 added and 1 removed.
  EXPECT_EQ(list[1].head, "◆ Edited 2 files · −1 +2");
  EXPECT_EQ(list[1].family, ToolFamily::Edit);
  m.expanded_groups.insert("e1");
  // Opening the roll-up lists the edits alone; the thinking block and the make run it took in stay
  // hidden.
  EXPECT_EQ(shape(m.journal_content()), "U0 G1 T1 T4 S U5");
}

TEST(JournalContent, RunGroups) {
  AppModel m =
      journal({user("u0", "go"), tool("f1", "Exit code 2", "", 0), tool("f2", "Permission denied", "", 0),
               tool("f3", "Exit code 1", "", 0), tool("v4", "Run verify.sh"),
               block(BlockKind::Verify, "v5", "checks", "", 1), tool("p6", "MCP fetch"), tool("p7", "Run git status")});
  // Opens the failure group by its first member's id; the other two groups stay closed, which is
  // why G4 and G6 have no rows under them.
  m.expanded_groups = {"f1"};
  const auto list = m.journal_content();
  EXPECT_EQ(shape(list), "U0 G1 T1 T2 T3 G4 G6");
  // The denied tool is one of the three failures, not a fourth.
  EXPECT_EQ(list[1].head, "● 3 tools failed · 1 denied");
  for (std::size_t k : {2u, 3u, 4u}) EXPECT_TRUE(list[k].failed);
  // A Verify block and a tool that runs a verify script are counted together as checks.
  EXPECT_EQ(list[5].head, "◇ 2 checks passed");
  EXPECT_EQ(list[6].head, "◇ 1 MCP · 1 git check");
  EXPECT_EQ(list[6].family, ToolFamily::Integration);
}

TEST(JournalContent, UserEntries) {
  const std::string prompt = numbered_lines(500);
  model::BlockList blocks{user("u0", prompt)};
  // Twenty notices put distance between the prompt and the selection, so the prompt is shown at
  // its shorter length.
  for (int i = 1; i <= 20; ++i) blocks.push_back(system("s" + std::to_string(i), "notice " + std::to_string(i)));
  AppModel m = journal(blocks);
  m.selected = 20;
  auto list = m.journal_content();
  JournalContent u = entry_of(list, 0, Kind::User);
  // The first line, 80 more and the tip: 500 - 81 = 419 lines are left out.
  ASSERT_EQ(u.lines.size(), 1u + 80 + 1);
  EXPECT_EQ(u.lines[0], "❯ l0");
  EXPECT_EQ(u.lines.back(), m.more_lines_tip(419, true));

  m.journal_focus = true;
  m.selected = 0;
  list = m.journal_content();
  u = entry_of(list, 0, Kind::User);
  // Selected and in focus, the prompt shows 1 + 400 lines, and 500 - 401 = 99 remain. There is a
  // bound even here, so a huge paste cannot fill the list without end.
  ASSERT_EQ(u.lines.size(), 1u + 400 + 1);
  EXPECT_EQ(u.lines.back(), m.more_lines_tip(99, false));

  // The body holds nothing but a reminder block, so the entry falls back to the title.
  AppModel r = journal({block(BlockKind::User, "u0", "title", "<system-reminder>x</system-reminder>", 1)});
  EXPECT_EQ(r.journal_content()[0].lines, std::vector<std::string>{"title"});
}

TEST(JournalContent, AssistantEntries) {
  // Two restatements in one turn: the second is dropped, its spacer stays.
  {
    AppModel m = journal({user("u0", "go"), assistant("a1", "Understood: fix it\nplan"), tool("t2", "Run make"),
                          assistant("a3", "Scope: again\nmore")});
    EXPECT_EQ(shape(m.journal_content()), "U0 A1 S T2 S");
  }
  // The newest answer shows in full; an older one away from the focus one line.
  {
    model::BlockList blocks{user("u0", "go"), assistant("a1", "first\nsecond\nthird")};
    // Twelve tool rows put the first answer far enough from the selected last one to be cut to a
    // single line.
    for (int i = 2; i < 14; ++i) blocks.push_back(tool("t" + std::to_string(i), "Run make"));
    blocks.push_back(assistant("a14", "l0\nl1\nl2"));
    AppModel m = journal(blocks);
    const auto list = m.journal_content();
    EXPECT_EQ(entry_of(list, 1, Kind::Assistant).lines, std::vector<std::string>{"first ›"});
    const JournalContent latest = entry_of(list, 14, Kind::Assistant);
    EXPECT_TRUE(latest.latest);
    EXPECT_EQ(latest.lines, (std::vector<std::string>{"l0", "l1", "l2"}));
  }
  // Preparation merges a short shell fence into "$ " lines: nothing is
  // hidden, so no source line is appended again and no tip claims more.
  {
    const std::string body = "run:\n```bash\nnpm install\nnpm test\n```\ndone";
    const std::vector<std::string> shown{"run:", "$ npm install", "$ npm test", "done"};
    AppModel m = journal({user("u0", "go"), assistant("a1", body)});
    EXPECT_EQ(entry_of(m.journal_content(), 1, Kind::Assistant).lines, shown);
    // The first answer is no longer the newest, but it is selected on the next line and must still
    // show the prepared lines, with no tip added.
    m.blocks.push_back(assistant("a2", "newer"));
    m.selected = 1;
    EXPECT_EQ(entry_of(m.journal_content(), 1, Kind::Assistant).lines, shown);
  }
  // A newer prompt ends the latest answer.
  {
    // The answer is still the last one in the journal; the prompt after it is what takes the flag
    // away.
    AppModel m = journal({user("u0", "go"), assistant("a1", "x\ny"), user("u2", "more")});
    EXPECT_FALSE(entry_of(m.journal_content(), 1, Kind::Assistant).latest);
  }
}

TEST(JournalContent, ThinkingVisibilityAndPeek) {
  struct Case {
    // A title with a duration shows even with thinking switched off. One without it needs either
    // the switch or the selection.
    const char* title;
    bool show_thinking;
    bool selected;
    bool shown;
  } cases[] = {
      {"Thought for 3s", false, false, true},
      {"Thought", false, false, false},
      {"Thought", false, true, true},
      {"Thought", true, false, true},
  };
  for (const Case& c : cases) {
    AppModel m = journal({user("u0", "go"), thinking("k1", c.title, "why")});
    m.show_thinking = c.show_thinking;
    m.journal_focus = c.selected;
    m.selected = c.selected ? 1 : 0;
    // Compares two truth values: whether the block has a row at all, and whether it should.
    EXPECT_EQ(shape(m.journal_content()) == "U0 K1", c.shown) << c.title << c.show_thinking << c.selected;
  }

  // The fenced code and the import line come after the last sentence, so a peek that just took the
  // final line would show code. The one line kept has to be "reason 19".
  std::string text = numbered_lines(20, "reason ");
  text += "\n```\ncode();\n```\nimport x from 'y'\n";
  AppModel m = journal({user("u0", "go"), thinking("k1", "Thinking", text, 2)});
  m.running = true;
  const JournalContent k = entry_of(m.journal_content(), 1, Kind::Thinking);
  EXPECT_TRUE(k.live);
  EXPECT_EQ(k.head, std::string(model::spinner_glyph(0)) + " Thinking…");
  EXPECT_EQ(k.lines, std::vector<std::string>{"reason 19"});
}

TEST(JournalContent, ToolEntries) {
  const std::string body30 = numbered_lines(30);
  struct Case {
    const char* name;
    Block block;
    bool running;
    // Null stands for a live row, whose head holds a spinner glyph and is put together in the
    // loop.
    const char* head;
    std::vector<std::string> lines;
  } cases[] = {
      {"finished read: head and its detail",
       tool("t1", "Read src/a.rs · 12 lines", "fn main() {}"),
       false,
       "◇ Read(src/a.rs)",
       {"  └ Read 12 lines"}},
      {"finished shell command: its output folds under the row, with a chip",
       tool("t1", "Run make", body30, 1, false),
       false,
       "◆ Run make · 30 lines ›",
       {}},
      {"live tool while the agent is idle: its folded output's length",
       tool("t1", "Run make", body30, 2),
       false,
       "◆ Run make · 30 lines ›",
       {}},
      {"live tool while running", tool("t1", "Run make", "", 2), true, nullptr, {}},
      {"failed shell command, collapsed",
       tool("t1", "Run make", body30, 0, true),
       false,
       "● Run make",
       {"l0", "l1", "l2", "… +27 more ›"}},
      {"a label that counts the lines is not followed by the count again",
       tool("t1", "Run cat a.txt · 3 lines", "a\nb\nc", 1, true),
       false,
       "◆ Run cat a.txt · 3 lines ›",
       {}},
      {"nor is a label that says it read them",
       tool("t1", "Run cat a.txt · Read 3 lines", "a\nb\nc", 1, true),
       false,
       "◆ Run cat a.txt · Read 3 lines ›",
       {}},
  };
  for (const Case& c : cases) {
    AppModel m = journal({user("u0", "go"), c.block});
    m.locale = "en";
    // A block in state 2 counts as live just while this flag is set; with the flag off it is drawn
    // like a finished one.
    m.running = c.running;
    // Keeps the selection off the tool, so the rows show its folded form. For the collapsed
    // failure that is three lines and a marker for the other 30 - 3 = 27.
    m.selected = 0;
    const JournalContent t = entry_of(m.journal_content(), 1, Kind::Tool);
    if (c.head) {
      EXPECT_EQ(t.head, c.head) << c.name;
    } else {
      EXPECT_EQ(t.head, std::string(model::spinner_glyph(0)) + " Run make…") << c.name;
      EXPECT_TRUE(t.live) << c.name;
    }
    EXPECT_EQ(t.lines, c.lines) << c.name;
  }

  // The same failure with collapsed off shows all 30 lines, although the prompt text and the
  // output are unchanged.
  AppModel m = journal({user("u0", "go"), tool("t1", "Run make", body30, 0, false)});
  EXPECT_EQ(entry_of(m.journal_content(), 1, Kind::Tool).lines.size(), 30u);
}

TEST(JournalContent, ExpandingAFinishedToolShowsItsOutput) {
  AppModel m = journal({user("u0", "go"), tool("t1", "Read src/app.cpp", numbered_lines(14))});
  m.locale = "en";
  m.selected = 0;
  JournalContent t = entry_of(m.journal_content(), 1, Kind::Tool);
  EXPECT_TRUE(t.head.ends_with(" · 14 lines ›")) << t.head;
  EXPECT_TRUE(t.lines.empty());

  m.selected = 1;
  // Works on the selected block, so the selection has to be moved to the tool first.
  m.expand_selected();
  t = entry_of(m.journal_content(), 1, Kind::Tool);
  // The chip goes once the body is open, since there is nothing more to unfold.
  EXPECT_FALSE(t.head.ends_with("›")) << t.head;
  EXPECT_NE(std::find(t.lines.begin(), t.lines.end(), "l0"), t.lines.end());
  EXPECT_NE(std::find(t.lines.begin(), t.lines.end(), "l13"), t.lines.end());  // selected: all of it
}

// Wherever a row draws an expand chip, unfolding the block shows more, and
// the unfolded, selected block shows its whole body with no chip left; a
// block whose rows draw none has nothing folded away. Once the selection
// leaves, only a long command folds again, behind a marker that is a chip.
TEST(JournalContent, EveryDrawnChipUnfoldsTheRest) {
  std::string diff;
  for (int i = 0; i < 30; ++i) diff += "+ added line " + std::to_string(i) + "\n";
  const struct {
    const char* name;
    Block block;
    bool chip;
    // Says whether a chip comes back after the block was unfolded and the selection moved off; in
    // these rows that happens for the long finished command alone.
    bool chip_when_left = false;
  } cases[] = {
      {"finished command, long output", tool("t1", "Run seq 1 30", numbered_lines(30), 1, true), true, true},
      {"finished command, a short answer", tool("t1", "Run true", "ok", 1, true), false},
      {"finished command that counts its lines", tool("t1", "Run cat a · 3 lines", "a\nb\nc", 1, true), true},
      {"failed command, long output", tool("t1", "Run make · Exit code 2", numbered_lines(30), 0, true), true},
      {"failed command, short output", tool("t1", "Run make · Exit code 2", "one\ntwo", 0, true), false},
      {"failed command kept open, past the bound", tool("t1", "Run make", numbered_lines(450), 0, false), false},
      {"failed read", tool("t1", "Read src/a.rs", numbered_lines(10), 0, true), true},
      {"edit with a long diff", tool("t1", "Edit a.rs +30", diff, 1, false), true},
      {"long notice", system("s1", "Slash commands", "Slash commands\n" + numbered_lines(20)), true},
      {"short notice", system("s1", "note", numbered_lines(5)), false},
  };
  // Counts the head and the lines together, because a folded row may carry its chip in either
  // place.
  auto chips = [](const JournalContent& e) {
    std::size_t n = journal_format::line_has_expand_chip(e.head) ? 1 : 0;
    for (const std::string& l : e.lines) n += journal_format::line_has_expand_chip(l) ? 1 : 0;
    return n;
  };
  // Takes the entry of block 1 whatever its kind, since the cases mix tools and notices.
  auto entry = [](const AppModel& m) {
    for (const JournalContent& e : m.journal_content())
      if (e.block == 1 && e.kind != Kind::Spacer) return e;
    return JournalContent{};
  };
  for (const auto& c : cases) {
    AppModel m = journal({user("u0", "go"), c.block});
    m.locale = "en";
    m.selected = 0;
    m.journal_focus = false;
    EXPECT_EQ(chips(entry(m)) > 0, c.chip) << c.name;
    // The row and the model have to agree, or a chip would be drawn that unfolds nothing, or a
    // folded body would have no chip.
    EXPECT_EQ(m.block_has_expandable_body(1), c.chip) << c.name;
    if (!c.chip) continue;

    m.selected = 1;
    m.expand_selected();
    // A notice repeats its title as the first line of its body, so its lines come from the helper
    // that knows this. The views point into c.block, which outlives the model made for this pass.
    const std::vector<std::string_view> body = c.block.kind == BlockKind::System
                                                   ? journal_format::notice_body_lines(c.block)
                                                   : strings::split_lines(c.block.body);
    const auto shows_all = [&](const JournalContent& e) {
      for (const std::string_view line : body)
        EXPECT_NE(std::find(e.lines.begin(), e.lines.end(), line), e.lines.end()) << c.name << ": " << line;
    };
    const JournalContent open = entry(m);
    EXPECT_EQ(chips(open), 0u) << c.name;
    EXPECT_FALSE(m.block_has_expandable_body(1)) << c.name;
    shows_all(open);

    m.selected = 0;
    m.journal_focus = false;
    const JournalContent left = entry(m);
    EXPECT_EQ(chips(left) > 0, c.chip_when_left) << c.name;
    EXPECT_EQ(m.block_has_expandable_body(1), c.chip_when_left) << c.name;
    // With no chip left the rows promise that nothing is hidden, so the whole body must still be
    // there.
    if (!c.chip_when_left) shows_all(left);
  }
}

// An unfolded command the selection has left shows the ends of its output,
// where its result and its error are; selected again, or at the verbose
// density, every line. A failed command keeps all its lines.
TEST(JournalContent, AnUnfoldedCommandLeftBehindShowsItsHeadAndTail) {
  // Two lines from the start and three from the end leave 30 - 2 - 3 = 25 for the marker.
  const std::vector<std::string> ends = {"l0", "l1", "… +25 more ›", "l27", "l28", "l29"};
  std::vector<std::string> all30;
  for (int i = 0; i < 30; ++i) all30.push_back("l" + std::to_string(i));
  const struct {
    const char* name;
    Block block;
    std::vector<std::string> left;
  } cases[] = {
      {"finished command", tool("t1", "Run seq 0 29", numbered_lines(30), 1, true), ends},
      {"live command while the agent is idle", tool("t1", "Run seq 0 29", numbered_lines(30), 2, true), ends},
      {"five lines leave nothing out",
       tool("t1", "Run seq 0 4", numbered_lines(5), 1, true),
       {"l0", "l1", "l2", "l3", "l4"}},
      {"failed command", tool("t1", "Run make · Exit code 2", numbered_lines(30), 0, true), all30},
  };
  for (const auto& c : cases) {
    // The answer at the end gives the selection a later block to move to.
    AppModel m = journal({user("u0", "go"), c.block, assistant("a2", "done")});
    m.locale = "en";
    m.journal_focus = true;
    m.selected = 1;
    m.expand_selected();
    EXPECT_EQ(entry_of(m.journal_content(), 1, Kind::Tool).lines.size(), strings::line_count(c.block.body)) << c.name;

    m.selected = 2;  // the selection moves on
    JournalContent t = entry_of(m.journal_content(), 1, Kind::Tool);
    EXPECT_EQ(t.lines, c.left) << c.name;
    EXPECT_FALSE(t.head.ends_with("›")) << c.name << ": " << t.head;  // the marker is the one chip
    // The marker's › is true: unfolding from it (a click, →, Enter) shows the rest.
    EXPECT_EQ(m.block_has_expandable_body(1), c.left == ends) << c.name;

    // The verbose flag shows every line while the selection is still elsewhere, and is switched
    // back so that the last step starts from the folded view.
    m.density_verbose = true;
    EXPECT_EQ(entry_of(m.journal_content(), 1, Kind::Tool).lines.size(), strings::line_count(c.block.body)) << c.name;
    m.density_verbose = false;

    m.selected = 1;
    // The block is already unfolded here, so a second call must not fold it again.
    m.expand_selected();
    t = entry_of(m.journal_content(), 1, Kind::Tool);
    EXPECT_EQ(t.lines.size(), strings::line_count(c.block.body)) << c.name;
    EXPECT_EQ(t.lines.back(), "l" + std::to_string(strings::line_count(c.block.body) - 1)) << c.name;
  }
}

TEST(JournalContent, MutedRowsBelongToEarlierTurns) {
  // Both turns hold the same command, so the turn is all that can make the rows differ.
  AppModel m = journal({user("u0", "go"), tool("t1", "Run make"), user("u2", "again"), tool("t3", "Run make")});
  const auto list = m.journal_content();
  EXPECT_TRUE(entry_of(list, 1, Kind::Tool).muted);
  EXPECT_FALSE(entry_of(list, 3, Kind::Tool).muted);
}

TEST(JournalContent, AgentCardTakesTheBackgroundTaskClock) {
  AppModel m = journal({user("u0", "go"), tool("task-1", "Task started: explore repo · 3 tool uses", "", 2)});
  m.running = true;
  model_tasks::BgTaskChrome task;
  // Equal to the id of the tool block, which ties the task to its card.
  task.task_id = "task-1";
  // Taken from the model's own clock, so the age is 42 seconds however long the test takes.
  task.started_at = m.clock.now() - std::chrono::seconds(42);
  m.bg_tasks.push_back(task);
  m.locale = "en";
  const JournalContent t = entry_of(m.journal_content(), 1, Kind::Tool);
  EXPECT_EQ(t.family, ToolFamily::Task);
  EXPECT_TRUE(t.live);
  EXPECT_EQ(t.head, std::string(model::spinner_glyph(0)) + " Task(explore repo)");
  // The number of tool uses comes from the block's title and the time from the task.
  EXPECT_EQ(t.lines, std::vector<std::string>{"  └ Running (3 tool uses · 42s)"});
}

TEST(JournalContent, OutcomeAndSystemEntries) {
  Block outcome = block(BlockKind::Outcome, "o1", "● Outcome", numbered_lines(30), 0, false);
  AppModel m = journal({user("u0", "go"), outcome});
  auto lines = entry_of(m.journal_content(), 1, Kind::Outcome).lines;
  // An open failed outcome shows six lines and a marker for the other 30 - 6 = 24.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines.back(), "… +24");
  // Passed and collapsed, the outcome keeps its entry but has no lines at all.
  m.blocks[1].state = 1;
  m.blocks[1].collapsed = true;
  EXPECT_TRUE(entry_of(m.journal_content(), 1, Kind::Outcome).lines.empty());

  // A notice keeps its first line as its title; it is not shown twice.
  AppModel n = journal({});
  n.push_system("Heads up\nsecond line");
  EXPECT_EQ(n.journal_content()[0].lines, (std::vector<std::string>{"Heads up", "second line"}));
}

TEST(JournalContent, ClockStampFitsTheRow) {
  // With its glyph and blank the long prompt takes 72 columns. A five-column stamp would need 77
  // with no gap, so it fits none of the budgets below.
  AppModel m = journal({user("u0", std::string(20, 'x')), user("u1", std::string(70, 'y'))});
  m.show_timestamps = true;
  m.locale = "zh-CN";
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 21;
  t.tm_min = 5;
  // Lets mktime work out summer time. It reads the fields as local time, so the stamp says 21:05
  // in any time zone.
  t.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
  // First-seen times are kept by block id, not by index.
  m.block_first_seen["u0"] = when;
  m.block_first_seen["u1"] = when;
  struct Case {
    bool compact;
    const char* locale;
    std::size_t budget;
    const char* stamp;
  } cases[] = {{false, "zh-CN", 74, "21:05"}, {true, "zh-CN", 77, "21:05"}, {false, "en", 74, "9:05 PM"}};
  for (const Case& c : cases) {
    m.compact = c.compact;
    m.locale = c.locale;
    const auto list = m.journal_content();
    const std::string row = entry_of(list, 0, Kind::User).lines[0];
    EXPECT_TRUE(row.ends_with(c.stamp)) << row;
    // The row is filled up to the exact budget in columns, which puts the stamp at the right edge;
    // the compact view has three columns more.
    EXPECT_EQ(selection::str_display_width(row), c.budget) << row;
    // When the stamp does not fit it is left out, and the prompt is neither cut nor padded.
    EXPECT_EQ(entry_of(list, 1, Kind::User).lines[0], "❯ " + std::string(70, 'y'));
  }
}
