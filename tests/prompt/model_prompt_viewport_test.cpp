#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

namespace {

using model_prompt::PromptDisplayRow;

std::string describe(const std::vector<PromptDisplayRow>& rows) {
  std::string out;
  for (const PromptDisplayRow& r : rows)
    out += "[" + r.text + "]" + std::to_string(r.start) + "-" + std::to_string(r.end) + " ";
  return out;
}

TEST(PromptDisplayRows, WrapsAtTheWidthAndBreaksAtNewlines) {
  struct Case {
    const char* draft;
    std::size_t wrap;
    const char* rows;
  } cases[] = {
      {"", 10, "[]0-0 "},
      {"abcdefghij", 4, "[abcd]0-4 [efgh]4-8 [ij]8-10 "},
      {"ab\ncd", 10, "[ab]0-2 [cd]3-5 "},
      {"ab\n", 10, "[ab]0-2 []3-3 "},
      {"\n\n", 10, "[]0-0 []1-1 []2-2 "},
      // Below 4 counts as 4; a wide character moves whole to the next row.
      {"abc漢字", 1, "[abc]0-3 [漢字]3-5 "},
      {"abcd漢", 5, "[abcd]0-4 [漢]4-5 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(model::AppModel::prompt_display_rows(c.draft, c.wrap)), c.rows) << c.draft;
}

TEST(ComputePromptViewport, KeepsTheCaretRowInTheWindow) {
  model::AppModel m = frozen_model();
  m.input = "abcdefghij";  // rows 0-4, 4-8, 8-10 at width 4
  struct Case {
    std::size_t cursor, rows;
    std::size_t caret_line, col, above, below;
  } cases[] = {
      {0, 1, 0, 0, 0, 2},
      // At a soft wrap the caret belongs to the next row.
      {4, 1, 1, 0, 1, 1},
      {10, 1, 2, 2, 2, 0},
      {99, 2, 2, 2, 1, 0},
      {5, 5, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    m.cursor = c.cursor;
    const model_prompt::PromptViewport v = m.compute_prompt_viewport(4, c.rows);
    EXPECT_EQ(v.cursor_line, c.caret_line) << c.cursor;
    EXPECT_EQ(v.cursor_col, c.col) << c.cursor;
    EXPECT_EQ(v.rows_above, c.above) << c.cursor;
    EXPECT_EQ(v.rows_below, c.below) << c.cursor;
    EXPECT_EQ(v.cursor_row, c.caret_line - c.above);
    EXPECT_EQ(v.total_rows, 3u);
    EXPECT_EQ(v.rows.size(), v.row_ranges.size());
  }

  // Before a line break the caret stays on its row; the column counts wide characters twice.
  m.input = "漢字\nxy";
  m.cursor = 2;
  const model_prompt::PromptViewport v = m.compute_prompt_viewport(10, 5);
  EXPECT_EQ(v.cursor_line, 0u);
  EXPECT_EQ(v.cursor_col, 4u);
}

}  // namespace
