// Resume picker rows: their text, previews and the first visible row.

#include "home/resume_rows.hpp"

#include <gtest/gtest.h>

#include "base/display_width.hpp"

namespace {

// Left text, gap and right text always fill the width: in the first case 13 + 8 + 19 = 40. Wide
// characters count as two columns, so the last title is cut after five of them: 15 + 1 + 14 = 30.
TEST(ResumeRows, RowTextDropsContextBeforeTimeAndKeepsOneBlank) {
  struct Case {
    const char* title;
    const char* source;
    const char* ctx;
    const char* when;
    std::size_t width;
    const char* left;
    const char* right;
    std::size_t gap;
  } cases[] = {
      {"> fix login", "quorle", "12k", "2h ago", 40, "▸ > fix login", "Quorle  12k  2h ago", 8},
      // The right side has 40 − 13 = 27 columns: the context goes first.
      {"> fix", "claude", "a long context text", "3d ago", 40, "▸ > fix", "Claude  3d ago", 19},
      // Below 16 the width is 16.
      {"> a very long title", "codex", "", "", 4, "▸ > a ver…", "Codex", 1},
      {"> 修复登录问题的很长标题", "quorle", "", "1h ago", 30, "▸ > 修复登录问…", "Quorle  1h ago", 1},
  };
  for (const Case& c : cases) {
    const auto row = selection::format_resume_list_row_with_ctx("▸ ", c.title, c.source, c.ctx, c.when, c.width);
    EXPECT_EQ(row.left, c.left) << c.title;
    EXPECT_EQ(row.right, c.right) << c.title;
    EXPECT_EQ(row.gap, c.gap) << c.title;
  }
}

// Runs of white space shrink to one blank, and text of white space alone gives no line. A width of
// 4 still yields 8 columns, indent and ellipsis included.
TEST(ResumeRows, PreviewOnOneLine) {
  EXPECT_FALSE(selection::format_resume_preview_line(" \n\t ", 40));
  EXPECT_EQ(selection::format_resume_preview_line("fix\n  the   login\n", 40), "  fix the login");
  EXPECT_EQ(selection::format_resume_preview_line("abcdefghijkl", 4), "  abcde…");
}

// The start moves up from the selected row while whole rows still fit: with heights of 2 and a
// viewport of 5, rows 2 and 3 use 4. A selection past the end means the last row, and a height of
// 0 counts as 1.
TEST(ResumeRows, ScrollStartKeepsTheSelectedRowWholeAndLow) {
  struct Case {
    std::vector<std::uint16_t> heights;
    std::size_t selected;
    std::uint16_t viewport;
    std::size_t start;
  } cases[] = {
      {{2, 2, 2, 2}, 3, 5, 2}, {{2, 2, 2, 2}, 0, 5, 0}, {{1, 1}, 1, 5, 0},
      {{1, 6, 1}, 1, 4, 1},    {{}, 0, 5, 0},           {{1, 1, 1}, 9, 2, 1},
      {{0, 0, 0, 0}, 3, 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(selection::resume_list_scroll_start(c.heights, c.selected, c.viewport), c.start) << c.selected;
}

}  // namespace
