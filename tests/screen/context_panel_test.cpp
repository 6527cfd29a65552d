/*
 * Checks the context panel line by line: title, usage, a grid of cells, legend and totals.
 * Expected panels are written out as plain text and compared whole, so an added or moved line
 * shows up at once. Colours are checked separately by painting the same lines and reading single
 * cells. The last test lays a mouse selection over the panel and compares its cell styles with
 * those of an unselected paint.
 */
#include "screen/context_panel.hpp"

#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

namespace {

// Builds one expected grid row: a leading blank, then each cell as a glyph and a blank. A `filled`
// of `cols` or more gives a full row, 0 an empty one.
std::string grid_row(std::size_t cols, std::size_t filled) {
  std::string row = " ";
  for (std::size_t i = 0; i < cols; ++i) row += i < filled ? "◆ " : "◇ ";
  return row;
}

// Drops the styles, so that whole panels compare as strings and a failure prints readable text.
std::vector<std::string> texts(const std::vector<termui::Line>& lines) {
  std::vector<std::string> out;
  for (const termui::Line& l : lines) out.push_back(l.text());
  return out;
}

// With no usage the panel keeps its full shape: the grid is drawn empty, and unknown figures read
// "—" instead of 0.
TEST(ContextPanel, NothingReported) {
  model::AppModel m = frozen_model();
  const std::vector<std::string> expected = {
      " Context",
      " — / —  · no usage yet",
      "",
      grid_row(28, 0),
      grid_row(28, 0),
      grid_row(28, 0),
      grid_row(28, 0),
      "",
      " ◆ Current request          — tokens",
      " ◇ Context headroom         — tokens",
      " · Latest output            — tokens",
      " ? Breakdown unavailable · provider reported request totals",
      "",
      " Observed turns: 0 · Tool calls: 0",
      " click header tokens · Ctrl+X close",
  };
  EXPECT_EQ(texts(context_panel::context_panel_lines(m, 80, 40)), expected);
}

TEST(ContextPanel, UsageGridLegendAndTotals) {
  model::AppModel m = frozen_model();
  m.route.ctx_used = 50'000;
  m.route.ctx_window = 200'000;
  m.route.input_tokens = 48'000;
  m.route.output_tokens = 2'000;
  m.route.profile_name = "work";
  // Turns are counted from the User blocks and tool calls from the Tool blocks, so these three
  // give 1 and 2.
  m.blocks.resize(3);
  m.blocks[0].kind = model::BlockKind::User;
  m.blocks[1].kind = model::BlockKind::Tool;
  m.blocks[2].kind = model::BlockKind::Tool;
  const std::vector<std::string> lines = texts(context_panel::context_panel_lines(m, 80, 40));
  // The used share is 50'000 of 200'000, a quarter, and a quarter of the 4 × 28 = 112 cells is 28:
  // exactly the first row. Output is measured against the window as well, so 2'000 tokens are
  // 1.0%.
  const std::vector<std::string> expected = {
      " Context",
      " 50K / 200K  (25.00%)",
      " work",
      " last turn · 48K↑ 2.0K↓",
      "",
      grid_row(28, 28),
      grid_row(28, 0),
      grid_row(28, 0),
      grid_row(28, 0),
      "",
      " ◆ Current request        50K tokens (25.0%)",
      " ◇ Context headroom      150K tokens (75.0%)",
      " · Latest output         2.0K tokens (1.0%)",
      " ? Breakdown unavailable · provider reported request totals",
      "",
      " Context headroom · ~150K tokens",
      " Observed turns: 1 · Tool calls: 2",
      " click header tokens · Ctrl+X close",
  };
  EXPECT_EQ(lines, expected);

  // The painted legend: glyph, label and value colours.
  const PaintSnapshot s = paint_lines(context_panel::context_panel_lines(m, 80, 40), 60);
  // Row 12 is the "Latest output" line; the profile and last-turn lines push the legend two rows
  // further down than in the empty panel.
  EXPECT_EQ(s.style_at(1, 12), "fg=#a078dc");
  EXPECT_EQ(s.style_at(3, 12), "fg=#e4e4e4");
  EXPECT_EQ(s.style_at(30, 12), "fg=#767676");
  EXPECT_EQ(s.style_at(1, 5), "fg=#e4e4e4");
}

TEST(ContextPanel, NarrowShortAndPercentOnly) {
  model::AppModel m = frozen_model();
  std::vector<std::string> lines = texts(context_panel::context_panel_lines(m, 20, 40));
  EXPECT_EQ(lines[3], grid_row(12, 0));
  // A height of 3 still gets four lines, where the full panel has fifteen.
  EXPECT_EQ(context_panel::context_panel_lines(m, 20, 3).size(), 4u);

  m.route.ctx_pct = 40;
  lines = texts(context_panel::context_panel_lines(m, 80, 40));
  EXPECT_EQ(lines[1], " context 40%");
  // 40 % of 112 cells: 44, the first row full and 16 of the second.
  EXPECT_EQ(lines[3], grid_row(28, 28));
  EXPECT_EQ(lines[4], grid_row(28, 16));
  EXPECT_EQ(lines[5], grid_row(28, 0));
  // A percentage alone gives no token count for the headroom summary. The prefix includes the dot
  // so that the legend's own headroom row, which starts with "◇", is not meant.
  for (const std::string& l : lines) EXPECT_FALSE(l.starts_with(" Context headroom ·")) << l;
}

}  // namespace

namespace {

TEST(ContextPanel, MouseSelectionShowsOverThePanelRows) {
  model::AppModel m = frozen_model();
  // Taken before the selection is set, as the baseline for both text and colours.
  const std::vector<termui::Line> plain = context_panel::context_panel_lines(m, 80, 40);
  // From the head at row 10, column 3 to the anchor at row 13, column 8: the
  // start is whichever end comes first.
  m.journal_selection = {13, 8, 10, 3, false, true};
  std::vector<termui::Line> lines = context_panel::context_panel_lines(m, 80, 40);
  EXPECT_EQ(texts(lines), texts(plain));  // the text never changes
  const PaintSnapshot s = paint_lines(lines, 80);
  const PaintSnapshot before = paint_lines(plain, 80);
  // The first selected cell supplies the reference style, so the test does not depend on a
  // particular highlight colour.
  const std::string selected = s.style_at(3, 10);
  EXPECT_NE(selected, before.style_at(3, 10));
  EXPECT_NE(s.style_at(2, 10), selected);  // before the start column
  EXPECT_EQ(s.style_at(1, 11), selected);  // a whole row in between
  EXPECT_EQ(s.style_at(50, 11), selected);
  EXPECT_EQ(s.style_at(7, 13), selected);
  EXPECT_NE(s.style_at(8, 13), selected);  // the end column is not part of it
  // Rows outside it, and the empty row inside it, keep their own colours.
  const auto row_styles = [](const PaintSnapshot& p, std::uint16_t row) {
    std::string out;
    for (std::uint16_t x = 0; x < 80; ++x) out += p.style_at(x, row) + ";";
    return out;
  };
  // Row 12 is the blank line inside the range: it has no text to highlight. Rows 9 and 14 lie just
  // outside either end.
  for (std::uint16_t row : {0, 9, 12, 14}) EXPECT_EQ(row_styles(s, row), row_styles(before, row)) << row;

  // A selection that covers nothing, or none at all, leaves the panel alone.
  m.journal_selection = {10, 4, 10, 4, true, false};
  EXPECT_EQ(paint_lines(context_panel::context_panel_lines(m, 80, 40), 80).styles, before.styles);
  m.journal_selection = {11, 0, 13, 9, false, false};
  EXPECT_EQ(paint_lines(context_panel::context_panel_lines(m, 80, 40), 80).styles, before.styles);
}

}  // namespace
