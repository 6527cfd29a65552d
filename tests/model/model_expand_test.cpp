/*
 * Checks which blocks offer an expand chip and which assistant answer counts as the primary or the
 * nth one. A chip depends on the block's kind and body, on whether its peek already shows
 * everything, on the density preset, on the expanded sets and on the distance from the selection.
 * The tests therefore build a block list, place the selection, and then change one condition at a
 * time on the same model.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::BlockKind;
using namespace journal_fixture;

TEST(ExpandChips, BodyWorthAChip) {
  struct Case {
    std::string body;
    bool worth;
  } cases[] = {
      {std::string(71, 'x'), false},
      {std::string(72, 'x'), true},
      {"ab\ncd", true},
      {"  DONE  ", false},
      {"{" + std::string(40, 'j'), false},
      {"{" + std::string(50, 'j'), false},
      {"{" + std::string(71, 'j'), true},
      {"Todos have been modified\nmore", false},
      {"   \n  ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AppModel::body_worth_expand_chip(c.body), c.worth) << c.body;
}

TEST(ExpandChips, ByKind) {
  AppModel m = frozen_model();
  const std::string long_body(80, 'x');
  std::string diff;
  // Thirty lines exceed the 22-line peek of an edit, so something stays hidden and a chip makes
  // sense.
  for (int i = 0; i < 30; ++i) diff += "+ line " + std::to_string(i) + "\n";
  m.blocks = {
      tool("edit", "Edit a.rs", diff, 1, true),                 // 0 edit past its 22-line peek: chip
      tool("run", "Run make", long_body, 1, true),              // 1 folded output: chip
      tool("fail", "Run make", long_body, 0, true),             // 2 failed run, its peek shows all: none
      block(BlockKind::Outcome, "o", "x", long_body, 0, true),  // 3 failed outcome: chip
      system("absorb-1", "h", numbered_lines(4)),               // 4 four lines: none
      system("absorb-2", "h", numbered_lines(5)),               // 5 five lines: chip
      block(BlockKind::System, "s", "n", "body", 0, false),     // 6 failed notice: chip
      thinking("k", "Thought", long_body),                      // 7 thinking: none
      tool("edit2", "Edit b.rs", long_body, 1, true),           // 8 edit whose peek shows it all: none
  };
  m.selected = 7;
  const bool expected[] = {true, true, false, true, false, true, true, false, false};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(m.block_has_expandable_body(i), expected[i]) << i;
  // An index past the end answers false and must not read the list.
  EXPECT_FALSE(m.block_has_expandable_body(99));
  // Once a block is expanded there is nothing left to open, so its chip goes.
  m.expanded_blocks.insert("edit");
  EXPECT_FALSE(m.block_has_expandable_body(0));
  m.apply_density_preset("verbose");
  EXPECT_FALSE(m.block_has_expandable_body(3));
}

// Two neighbouring reads form a group known by the id of its first block. The anchor's chip opens
// the group, not a body, so verbose does not remove it; expanding "r1" does.
TEST(ExpandChips, VerbGroupAnchorKeepsItsChipAtVerbose) {
  AppModel m = frozen_model();
  m.blocks = {tool("r1", "Read a.rs"), tool("r2", "Read b.rs")};
  m.selected = 0;
  m.apply_density_preset("verbose");
  EXPECT_TRUE(m.block_has_expandable_body(0));
  m.expanded_groups.insert("r1");
  EXPECT_FALSE(m.block_has_expandable_body(0));
}

TEST(ExpandChips, AssistantAnswersAwayFromTheFocus) {
  AppModel m = frozen_model();
  m.blocks = {user("u0", "go"), assistant("a1", "one\ntwo")};
  // The twelve runs occupy indexes 2 to 13, which puts the old answer at 1 far from both the
  // selection and the end of the list.
  for (int i = 0; i < 12; ++i) m.blocks.push_back(tool("t" + std::to_string(i), "Run make"));
  m.blocks.push_back(assistant("a14", "new\nanswer"));
  m.selected = 14;
  EXPECT_TRUE(m.block_has_expandable_body(1));
  EXPECT_TRUE(m.is_primary_assistant(14));
  EXPECT_FALSE(m.block_has_expandable_body(14));  // the primary answer
  m.selected = 5;                                 // near the focus
  EXPECT_FALSE(m.block_has_expandable_body(1));
  // A later user message ends the answer's primary status. It is nine blocks from the selection,
  // but with 16 blocks the last eight are 8 to 15, so it still counts as near.
  m.blocks.push_back(user("u15", "next"));
  EXPECT_FALSE(m.is_primary_assistant(14));
  EXPECT_TRUE(m.block_near_focus(14));  // among the last 8
}

// Counting starts at 1 from the newest answer and skips the user's block. An empty body falls back
// to the title, and the text is trimmed. Zero or a number past the oldest answer gives no value.
TEST(ExpandChips, NthAssistantText) {
  AppModel m = frozen_model();
  m.blocks = {assistant("a0", "  older  "), user("u1", "go"), block(BlockKind::Assistant, "a2", " title ", "", 1)};
  EXPECT_EQ(m.nth_assistant_text(1), "title");
  EXPECT_EQ(m.nth_assistant_text(2), "older");
  EXPECT_FALSE(m.nth_assistant_text(3));
  EXPECT_FALSE(m.nth_assistant_text(0));
}
