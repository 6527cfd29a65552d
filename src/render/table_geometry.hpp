#pragma once
// Tables as grids of cells: parsing pipe and box-drawn rows, drawing a box
// table sized by display width, and the mouse copy of a rectangle of cells.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace table_geometry {

struct TableGrid {
  // Per column, the widest cell in display columns, at least 1.
  std::vector<std::size_t> col_widths;
  // Data rows; rows may have different lengths.
  std::vector<std::vector<std::string>> rows;
  // Per data row, its line index: the first line index plus its position
  // among the lines given (skipped lines count).
  std::vector<std::size_t> row_lines;
  std::size_t first_line = 0;

  friend bool operator==(const TableGrid&, const TableGrid&) = default;
};

// The first table among `lines` (borders and separators skipped, blank rows
// dropped); none for fewer than two lines or no data row.
std::optional<TableGrid> parse_table_grid(std::span<const std::string_view> lines, std::size_t first_line_index);
std::optional<TableGrid> parse_table_grid(std::span<const std::string> lines, std::size_t first_line_index);

// A rule of a box table ("┌", "├", "└", "┬", "┼", "┴" first).
bool is_box_border_row(std::string_view text);

// The table redrawn with box glyphs, every column at least 3 wide, a middle
// rule after the first row; the lines unchanged when they hold no table.
std::vector<std::string> render_box_drawing_table(std::span<const std::string_view> lines);
std::vector<std::string> render_box_drawing_table(std::span<const std::string> lines);

enum class Rule { Top = 0, Middle = 1, Bottom = 2 };
// A rule as wide as a row of cells `widths` wide.
std::string box_border_line(std::span<const std::size_t> widths, Rule kind);

// The cells of the rectangle between two (row, column) corners, in either
// order: tabs between cells, line breaks between rows; cells a row lacks are
// empty, rows past the grid are left out.
std::string cells_to_tsv(const TableGrid& grid, std::size_t row_a, std::size_t col_a, std::size_t row_b,
                         std::size_t col_b);

// The cell under display column `col` of a table line: a bar belongs to the
// cell on its right, a closing bar gives one past the last cell; none left of
// the indent or on a line without bars.
std::optional<std::size_t> col_at_display(std::string_view line, std::size_t col);

}  // namespace table_geometry
