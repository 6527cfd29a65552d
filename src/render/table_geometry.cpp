/*
 * Reads box or pipe rows into a grid of trimmed cells, and draws such a grid as a box table whose
 * columns fit the text shown after inline styling. Both the public grid parser and the renderer go
 * through the same parse step. A grid also remembers which source line each row came from. Two
 * helpers serve cell selection: one copies a rectangle of a grid as tab-separated text, the other
 * maps a display column to a cell index straight from a line, without a grid.
 */
#include "render/table_geometry.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "render/markdown.hpp"

namespace table_geometry {

namespace {

constexpr std::string_view kBar = "│";

std::size_t count_of(std::string_view s, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = s.find(needle); at != std::string_view::npos; at = s.find(needle, at + needle.size())) ++n;
  return n;
}

// The cells of a box row: outer bars stripped, split at the inner ones.
std::vector<std::string> box_cells(std::string_view t) {
  while (t.starts_with(kBar)) t.remove_prefix(kBar.size());
  while (t.ends_with(kBar)) t.remove_suffix(kBar.size());
  // All outer bars are gone by now, however many there were; a row of bars alone yields one blank
  // cell, which parse then skips.
  std::vector<std::string> cells;
  for (std::size_t start = 0;;) {
    const std::size_t at = t.find(kBar, start);
    cells.emplace_back(utf8::trim(t.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) return cells;
    start = at + kBar.size();
  }
}

std::optional<TableGrid> parse(std::span<const std::string_view> lines, std::size_t first_line_index) {
  if (lines.size() < 2) return std::nullopt;
  TableGrid grid;
  grid.first_line = first_line_index;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view t = utf8::trim(lines[k]);
    // Borders are passed over wherever they stand and never end the grid.
    if (is_box_border_row(t)) continue;
    std::vector<std::string> cells;
    if (t.starts_with(kBar) && count_of(t, kBar) >= 2) {
      cells = box_cells(t);
    } else if (t.size() >= 3 && t[0] == '|' && t.find('|', 1) != std::string_view::npos) {
      if (markdown::is_table_separator(t)) continue;
      cells = markdown::split_table_cells(t);
    } else if (grid.rows.empty()) {
      continue;
    } else {
      break;  // the first table found is the grid
    }
    // Rows with no text are dropped here, and do not end the table either.
    if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); })) continue;
    // Rows keep their own number of cells, so a row can be shorter than col_widths and must be
    // checked before it is indexed.
    if (grid.col_widths.size() < cells.size()) grid.col_widths.resize(cells.size(), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      grid.col_widths[i] = std::max(grid.col_widths[i], selection::str_display_width(cells[i]));
    }
    grid.rows.push_back(std::move(cells));
    // Skipped lines leave gaps: with first_line_index 10 and a border, header, border and row,
    // row_lines is {11, 13}.
    grid.row_lines.push_back(first_line_index + k);
  }
  if (grid.rows.empty()) return std::nullopt;
  for (std::size_t& w : grid.col_widths) w = std::max<std::size_t>(w, 1);
  return grid;
}

std::vector<std::string> render(std::span<const std::string_view> lines) {
  const auto grid = parse(lines, 0);
  // With no grid to draw, the caller gets its own lines back, indentation included.
  if (!grid) return std::vector<std::string>(lines.begin(), lines.end());
  // Columns are as wide as their cells show once styled: "**b**" takes one
  // column, so its markers are paid for with padding.
  std::vector<std::size_t> widths(grid->col_widths.size(), 3);
  for (const auto& row : grid->rows) {
    for (std::size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], markdown::inline_display_width(row[i]));
  }

  std::vector<std::string> out;
  out.reserve(grid->rows.size() + 3);
  out.push_back(box_border_line(widths, Rule::Top));
  for (std::size_t r = 0; r < grid->rows.size(); ++r) {
    const std::vector<std::string>& row = grid->rows[r];
    std::string line(kBar);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      line += ' ';
      if (i < row.size()) {
        const std::size_t raw = selection::str_display_width(row[i]);
        // For "**b**" the raw width is 5 and the shown width 1, so 4 columns are markers; in a
        // column of 3 the cell is padded to 7 and shows as 3 once styled. The min keeps the
        // unsigned subtraction from wrapping.
        const std::size_t markers = raw - std::min(raw, markdown::inline_display_width(row[i]));
        line += selection::pad_to_display_width(row[i], widths[i] + markers);
      } else {
        // Missing cells are drawn blank so that the right border stays in line.
        line += std::string(widths[i], ' ');
      }
      line += ' ';
      line += kBar;
    }
    out.push_back(std::move(line));
    // The header is set apart wherever the source put its separator, or without one.
    if (r == 0 && grid->rows.size() >= 2) out.push_back(box_border_line(widths, Rule::Middle));
  }
  out.push_back(box_border_line(widths, Rule::Bottom));
  return out;
}

// The views point into the caller's strings. That holds because they are used only during the
// call, and grids and drawn lines own their text.
std::vector<std::string_view> views(std::span<const std::string> lines) { return {lines.begin(), lines.end()}; }

}  // namespace

std::optional<TableGrid> parse_table_grid(std::span<const std::string_view> lines, std::size_t first_line_index) {
  return parse(lines, first_line_index);
}

std::optional<TableGrid> parse_table_grid(std::span<const std::string> lines, std::size_t first_line_index) {
  return parse(views(lines), first_line_index);
}

bool is_box_border_row(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  // The size is in bytes and a box character takes three, so a lone corner already counts as a
  // border.
  return t.size() >= 3 && strings::starts_with_any(t, {"┌", "├", "└", "┬", "┼", "┴"});
}

std::vector<std::string> render_box_drawing_table(std::span<const std::string_view> lines) { return render(lines); }

std::vector<std::string> render_box_drawing_table(std::span<const std::string> lines) { return render(views(lines)); }

std::string box_border_line(std::span<const std::size_t> widths, Rule kind) {
  static constexpr std::string_view kLeft[] = {"┌", "├", "└"};
  static constexpr std::string_view kJunction[] = {"┬", "┼", "┴"};
  static constexpr std::string_view kRight[] = {"┐", "┤", "┘"};
  // The kind indexes the tables above, so Rule must number Top, Middle and Bottom as 0, 1 and 2.
  const auto k = static_cast<std::size_t>(kind);
  std::string line(kLeft[k]);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) line += kJunction[k];
    // The extra 2 covers the blank on each side of a cell: widths 3 and 1 give "┌─────┬───┐" for
    // the top.
    for (std::size_t n = 0; n < widths[i] + 2; ++n) line += "─";
  }
  line += kRight[k];
  return line;
}

// The two corners may come in any order and both are included. Rows past the grid are left out,
// but cells missing from a short row still get their tab: "a", "b" over columns 0 to 2 gives
// "a\tb\t".
std::string cells_to_tsv(const TableGrid& grid, std::size_t row_a, std::size_t col_a, std::size_t row_b,
                         std::size_t col_b) {
  const std::size_t r0 = std::min(row_a, row_b);
  const std::size_t r1 = std::max(row_a, row_b);
  const std::size_t c0 = std::min(col_a, col_b);
  const std::size_t c1 = std::max(col_a, col_b);
  std::string out;
  for (std::size_t r = r0; r <= r1 && r < grid.rows.size(); ++r) {
    if (r > r0) out += '\n';
    const std::vector<std::string>& row = grid.rows[r];
    for (std::size_t c = c0; c <= c1; ++c) {
      if (c > c0) out += '\t';
      if (c < row.size()) out += row[c];
      if (c == c1) break;  // c1 may be the largest index
    }
  }
  return out;
}

std::optional<std::size_t> col_at_display(std::string_view line, std::size_t col) {
  const std::string_view t = utf8::trim_start(line);
  const std::size_t indent = selection::str_display_width(line.substr(0, line.size() - t.size()));
  if (col < indent || t.empty()) return std::nullopt;
  const std::size_t r = col - indent;
  // One box bar anywhere makes "│" the separator, and a "|" is then plain cell text.
  const std::string_view sep = strings::contains(t, kBar) ? kBar : "|";

  std::size_t x = 0;
  std::size_t seps = 0;
  for (std::size_t i = 0; i < t.size();) {
    const bool is_sep = t.substr(i).starts_with(sep);
    std::size_t next = i;
    // Decoding moves `next` past the whole character, and its width counts in columns, so either
    // column of a wide character finds the same cell.
    const std::size_t w = selection::char_display_width(utf8::decode(t, next));
    // Only what follows the first bar decides: a cell's text or padding gives
    // that cell, a bar the cell on its right.
    if (seps > 0 && (is_sep ? x > r : x + w > r)) return seps - 1;
    if (is_sep) ++seps;
    x += w;
    i = next;
  }
  if (seps == 0) return std::nullopt;
  // Columns from the closing bar on end up here: in "│ a │ b │", column 8 gives 2, one past the
  // last cell, so the index needs checking against the row.
  return seps - 1;
}

}  // namespace table_geometry
