/*
 * Checks the grid read from table text, with its cells, line numbers and column widths, and the
 * tab-separated copy made from a range of its cells. Drawing a box table and finding the column
 * under a display position are tested apart, since they take text and need no parsed grid. The
 * shared pipe table has prose before and after it, so both skipping ahead and stopping are
 * exercised.
 */
#include "render/table_geometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using table_geometry::TableGrid;
using Lines = std::vector<std::string>;

namespace {

// first is the number given to the first input line, not a place to start reading; it is added to
// the line numbers in the result.
std::optional<TableGrid> parse(const Lines& lines, std::size_t first = 0) {
  return table_geometry::parse_table_grid(std::span<const std::string>(lines), first);
}

const Lines kPipeTable = {"text", "| a | b |", "|---|---|", "| c | d |", "more"};

}  // namespace

TEST(TableGrid, ParsesTheFirstTableAmongLines) {
  const auto grid = parse(kPipeTable, 10);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->rows, (std::vector<Lines>{{"a", "b"}, {"c", "d"}}));
  // The separator at 12 yields no row but still counts, hence 11 and 13. first_line below stays
  // 10, the number of the prose line, not of the table's first row.
  EXPECT_EQ(grid->row_lines, (std::vector<std::size_t>{11, 13}));
  EXPECT_EQ(grid->col_widths, (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(grid->first_line, 10u);

  // Box rows: borders skipped, blank rows dropped, the walk ends after the table.
  const auto box =
      parse({"┌──────┬────┐", "│ 漢字 │ x  │", "├──────┼────┤", "│      │    │", "│ ab │", "│ tail", "│ y │ z │"});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->rows, (std::vector<Lines>{{"漢字", "x"}, {"ab"}}));
  // The border at 2 and the blank row at 3 leave the gap between 1 and 4. "│ tail" has no closing
  // bar and ends the walk, so "│ y │ z │" is not reached.
  EXPECT_EQ(box->row_lines, (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(box->col_widths, (std::vector<std::size_t>{4, 1}));

  // A lone row is no table, and neither are separators or borders without a row that has text.
  EXPECT_FALSE(parse({"| a |"}));
  EXPECT_FALSE(parse({"|---|", "| |", "text"}));
  EXPECT_FALSE(parse({"┌───┐", "└───┘"}));
}

TEST(TableGrid, BoxDrawing) {
  EXPECT_EQ(table_geometry::render_box_drawing_table(std::span<const std::string>(Lines{"| a | b |", "| c |"})),
            (Lines{"┌─────┬─────┐", "│ a   │ b   │", "├─────┼─────┤", "│ c   │     │", "└─────┴─────┘"}));
  // A single data row has no middle rule.
  EXPECT_EQ(table_geometry::render_box_drawing_table(std::span<const std::string>(Lines{"| abcd |", "|---|"})),
            (Lines{"┌──────┐", "│ abcd │", "└──────┘"}));
  // Markers cost no column: the bars line up with the rules once styled.
  EXPECT_EQ(table_geometry::render_box_drawing_table(std::span<const std::string>(Lines{"| **b** |", "| `c` |"})),
            (Lines{"┌─────┐", "│ **b**   │", "├─────┤", "│ `c`   │", "└─────┘"}));
  const Lines plain = {"no", "table"};
  EXPECT_EQ(table_geometry::render_box_drawing_table(std::span<const std::string>(plain)), plain);

  // These are text widths, and the border adds two dashes for the blanks: 3 gives five, 1 gives
  // three. The minimum of three seen in whole tables is not applied here.
  const std::size_t widths[] = {3, 1};
  EXPECT_EQ(table_geometry::box_border_line(widths, table_geometry::Rule::Top), "┌─────┬───┐");
  EXPECT_EQ(table_geometry::box_border_line(widths, table_geometry::Rule::Middle), "├─────┼───┤");
  EXPECT_EQ(table_geometry::box_border_line(widths, table_geometry::Rule::Bottom), "└─────┴───┘");

  EXPECT_TRUE(table_geometry::is_box_border_row("  ┼──"));
  EXPECT_FALSE(table_geometry::is_box_border_row("│ a │"));
}

TEST(TableGrid, CellsToTsv) {
  const auto grid = parse(kPipeTable, 10);
  ASSERT_TRUE(grid);
  // Both corners are inclusive and may come in either order. Rows past the end are dropped, but
  // columns past it become empty fields, so columns 1 to 3 of a two-column row give "b" and two
  // tabs. A range that starts below the last row gives an empty string.
  struct Case {
    std::size_t ra, ca, rb, cb;
    const char* tsv;
  } cases[] = {
      {1, 1, 0, 0, "a\tb\nc\td"},
      {0, 1, 5, 3, "b\t\t\nd\t\t"},
      {1, 0, 1, 0, "c"},
      {2, 0, 9, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table_geometry::cells_to_tsv(*grid, c.ra, c.ca, c.rb, c.cb), c.tsv) << c.ra << "," << c.ca;
  }
}

TEST(TableGrid, ColumnUnderADisplayColumn) {
  struct Case {
    const char* line;
    // A column runs from its opening bar up to the next one: in "│ a   │ bb  │" positions 0 to 5
    // are column 0 and 6 to 11 column 1. From the closing bar on the answer is 2, one past the
    // last column, so callers must allow for it. Text before the first bar belongs to column 0, an
    // indent to none.
    std::vector<std::optional<std::size_t>> by_column;  // from column 0 on
  } cases[] = {
      {"│ a   │ bb  │", {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
      {"  | a | b", {std::nullopt, std::nullopt, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
      {"x | y |", {0, 0, 0, 0, 0, 0, 1, 1}},
      {"│ 漢字 │ c │", {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2}},
      {"no bars", {std::nullopt, std::nullopt}},
      {"   ", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    // The positions also run past the end of short lines, which must still give an answer.
    for (std::size_t col = 0; col < c.by_column.size(); ++col) {
      EXPECT_EQ(table_geometry::col_at_display(c.line, col), c.by_column[col]) << c.line << " @" << col;
    }
  }
}
