// The history popup: the entries ending at the browsed one.

#include "screen/prompt_history_popup.hpp"

#include <gtest/gtest.h>

#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

TEST(PromptHistoryPopup, ListsTheEntriesEndingAtTheBrowsedOne) {
  const auto t = theme::theme();
  auto m = frozen_model();
  // The second line is there to be dropped: the rows checked below hold only an entry's first
  // line.
  for (int i = 1; i <= 20; ++i) m.prompt_history.push_back("prompt " + std::to_string(i) + "\nsecond line");
  // The index counts from zero, so 19 is the twentieth entry and the title reads 20/20.
  m.history_index = 19;
  const auto p = paint_frame(60, 6, [&](termui::Frame& f) { prompt_history_popup::paint(f, m, {0, 0, 60, 6}); });
  EXPECT_NE(p.rows[0].find(" history  20/20  ·  ↑↓ enter  esc ─"), std::string::npos) << p.rows[0];
  // The title takes row 0 of the six, which leaves five rows for prompts 16 to 20.
  EXPECT_EQ(trimmed_row(p, 1), "   prompt 16");
  EXPECT_EQ(trimmed_row(p, 4), "   prompt 19");
  EXPECT_EQ(trimmed_row(p, 5), " ▸ prompt 20");
  EXPECT_EQ(p.buffer.at(1, 5).bg, t.slot(12));

  // A smaller band, browsing further back.
  m.history_index = 4;
  // The height counts the title row too: 4 leaves three lines, here prompts 3 to 5.
  const auto lines = prompt_history_popup::lines(m, 4);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].text(), " ▸ prompt 5");
  EXPECT_EQ(prompt_history_popup::title(m), " history  5/20  ·  ↑↓ enter  esc ");
}

TEST(PromptHistoryPopup, LongFirstLinesAndAnEmptyHistory) {
  auto m = frozen_model();
  m.prompt_history = {std::string(100, 'a')};
  m.history_index = 0;
  const auto lines = prompt_history_popup::lines(m, 3);
  ASSERT_EQ(lines.size(), 1u);
  // The marker stays whole; the 100 letters are cut to 88 and an ellipsis.
  EXPECT_EQ(lines[0].text(), " ▸ " + std::string(88, 'a') + "…");
  m.prompt_history.clear();
  m.history_index.reset();
  EXPECT_EQ(prompt_history_popup::lines(m, 3)[0].text(), "  (no history yet)");
  EXPECT_EQ(prompt_history_popup::title(m), " history  0/0  ·  ↑↓ enter  esc ");
}
