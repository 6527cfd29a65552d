// The Esc-Esc rewind picker's items, and its opening by the engine.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/model_fixture.hpp"

using model::Block;
using model::BlockKind;

namespace {

// The id takes the block count before the push, so each prompt in a list that just grows has its
// own id even when its text repeats.
void user(model::AppModel& m, std::string text) {
  m.push_block(Block{"user:" + std::to_string(m.blocks.size()), text, text, false, 1, BlockKind::User, 0});
}

void tool(model::AppModel& m, std::string title) {
  m.push_block(Block{"t" + std::to_string(m.blocks.size()), std::move(title), "", true, 1, BlockKind::Tool, 0});
}

}  // namespace

// Of the six prompts, the slash command and the bare "继续" are left out, which leaves four items.
TEST(EscRewind, ItemsNewestFirstWithOccurrencesAndEditedFiles) {
  auto m = frozen_model();
  // A locale with no text of its own gets the English status.
  m.locale = "fr-FR";
  user(m, "fix the parser");
  tool(m, "◆ Edit src/a.rs · −2 +3");
  tool(m, "◆ Read src/b.rs");
  user(m, "/model gpt");
  user(m, "继续");
  user(m, "fix the parser");
  user(m, "fix the parser");
  user(m, "[context]\nrename " + std::string(100, 'x'));

  ASSERT_TRUE(m.open_esc_rewind());
  EXPECT_EQ(m.status, "Esc×2 timeline · ↑↓ pick · Enter (default: conversation only) · Esc close");
  const auto& items = m.esc_rewind_items;
  ASSERT_EQ(items.size(), 4u);
  // The "[context]" line is skipped, and the label is cut to 70 characters: 7 for "rename ", 62
  // and the ellipsis.
  EXPECT_EQ(items[0].label, "rename " + std::string(62, 'x') + "…");
  // Equal prompts are numbered from the newest, so the oldest of three has occurrence 2.
  EXPECT_EQ(items[1].occurrence, 0u);
  EXPECT_EQ(items[2].occurrence, 1u);
  EXPECT_EQ(items[3].occurrence, 2u);
  EXPECT_EQ(items[3].block_index, 0u);
  // The Edit is counted and the Read after it is not.
  EXPECT_EQ(items[3].display_label(), "fix the parser · 1 files");
}

// With nothing to list, the picker stays closed and the status says why.
TEST(EscRewind, EngineOpenReportsNoTurns) {
  auto m = frozen_model();
  user(m, "/help");
  user(m, "继续");
  m.apply_a2p("session.rewind.open", nlohmann::json::object());
  EXPECT_FALSE(m.esc_rewind_open);
  EXPECT_EQ(m.status, "No turns to rewind yet");

  user(m, "a real prompt");
  m.locale = "ja";
  m.apply_a2p("session.rewind.open", nlohmann::json::object());
  EXPECT_TRUE(m.esc_rewind_open);
  EXPECT_EQ(m.status, "/rewind · ↑↓ 選択 · Enter · 既定は会話のみ");
}

// Several glyphs in a row are stripped, with the blanks between them.
TEST(EscRewind, PromptGlyphsAndPollution) {
  EXPECT_EQ(model_esc_rewind::strip_user_prompt_glyph("  ❯  hi "), "hi");
  EXPECT_EQ(model_esc_rewind::strip_user_prompt_glyph("> ）x"), "x");
  EXPECT_TRUE(model_esc_rewind::is_esc_rewind_pollution("", "[auto-continue] go"));
  EXPECT_TRUE(model_esc_rewind::is_esc_rewind_pollution("❯ ...", "anything"));
  EXPECT_FALSE(model_esc_rewind::is_esc_rewind_pollution("continue", "continue"));
}
