/*
 * Redraws runs of pipe rows in body text as box tables and, as a separate job, styles one table
 * line at a time. The first job walks the lines once, passing fenced code through, then measures
 * each run, relays it with even columns and hands it to table_geometry, whose parser calls back
 * into the separator test and cell splitter here. Styling takes pipe rows as well as the box rows
 * that the first job makes. Nothing is kept between calls.
 */
#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "render/markdown.hpp"
#include "render/table_geometry.hpp"

namespace markdown {

namespace {

using termui::Line;
using termui::Span;
using termui::Style;

constexpr std::string_view kBar = "│";

// "|" first and another "|" after it: a pipe row once trimmed.
bool pipe_row(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  return t.size() >= 3 && t[0] == '|' && t.find('|', 1) != std::string_view::npos;
}

std::string_view content_of(std::string_view line) { return utf8::trim_end(split_indent(line).second); }

// Empty pieces are kept, so n separators give n + 1 pieces: "|a|" split at "|" gives "", "a", "".
// `sep` must not be empty, or the search would never advance.
std::vector<std::string_view> split_at(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(s.substr(start));
      return pieces;
    }
    pieces.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
}

void append(std::vector<Span>& out, std::vector<Span> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Rewrites one run of pipe rows (two or more) as a box table.
void align_run(std::span<const std::string_view> run, std::vector<std::string>& out) {
  struct Row {
    std::string indent;
    std::vector<std::string> cells;
    bool separator = false;
  };
  std::vector<Row> rows;
  std::vector<std::size_t> widths;
  for (std::string_view line : run) {
    auto [indent, rest] = split_indent(line);
    const std::string_view content = utf8::trim_end(rest);
    Row row{std::move(indent), split_table_cells(content), is_table_separator(content)};
    // Separator rows do not count towards the widths, so a long run of dashes in the source cannot
    // widen a column.
    if (!row.separator) {
      if (widths.size() < row.cells.size()) widths.resize(row.cells.size(), 0);
      for (std::size_t i = 0; i < row.cells.size(); ++i) {
        widths[i] = std::max(widths[i], selection::str_display_width(row.cells[i]));
      }
    }
    rows.push_back(std::move(row));
  }
  const std::string first_indent = rows.front().indent;

  std::vector<std::string> relaid;
  // A pipe row that is no separator has at least one cell, so this means a run of separators
  // alone, which is left as it came.
  if (widths.empty()) {
    relaid.assign(run.begin(), run.end());
  } else {
    for (std::size_t& w : widths) w = std::max<std::size_t>(w, 3);
    for (const Row& row : rows) {
      // A row with no indentation of its own takes that of the first row.
      std::string line = row.indent.empty() ? first_indent : row.indent;
      line += '|';
      // The loop runs over the columns, not the row's own cells, so short rows gain blank cells:
      // with widths 3 and 5, "|a|" becomes "| a   |       |".
      for (std::size_t i = 0; i < widths.size(); ++i) {
        line += ' ';
        if (row.separator) {
          line += std::string(widths[i], '-');
        } else {
          line += pad_right(i < row.cells.size() ? std::string_view(row.cells[i]) : std::string_view(), widths[i]);
        }
        line += " |";
      }
      relaid.push_back(std::move(line));
    }
  }

  // The box renderer drops indentation; a run it cannot draw comes back as given.
  if (!table_geometry::parse_table_grid(std::span<const std::string>(relaid), 0)) {
    // Reached when the run has no cell with text. Asking the parser first matters: the renderer
    // would hand these lines back with their indentation, and the loop below would add it again.
    std::move(relaid.begin(), relaid.end(), std::back_inserter(out));
    return;
  }
  for (std::string& line : table_geometry::render_box_drawing_table(std::span<const std::string>(relaid))) {
    out.push_back(first_indent + line);
  }
}

// The result can have more lines than the input, so indexes do not carry over: a header, separator
// and one row become five lines, with borders above, between and below.
std::vector<std::string> align_lines(std::span<const std::string_view> lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  bool in_fence = false;
  for (std::size_t i = 0; i < lines.size();) {
    const std::string_view content = content_of(lines[i]);
    if (in_fence || is_fence_delimiter(content)) {
      // A delimiter flips the state and other lines keep it, so a fence that is never closed
      // leaves the rest of the text untouched.
      in_fence = in_fence ? !is_fence_delimiter(content) : true;
      out.emplace_back(lines[i++]);
      continue;
    }
    if (!pipe_row(content)) {
      out.emplace_back(lines[i++]);
      continue;
    }
    std::size_t end = i + 1;
    // The fence test keeps a delimiter out of the run, so the outer loop sees it and in_fence
    // stays right.
    while (end < lines.size() && pipe_row(content_of(lines[end])) && !is_fence_delimiter(content_of(lines[end]))) {
      ++end;
    }
    // One pipe row alone is not taken for a table, so a line such as "|x| = 3" stays as written.
    if (end - i == 1) {
      out.emplace_back(lines[i]);
    } else {
      align_run(lines.subspan(i, end - i), out);
    }
    i = end;
  }
  return out;
}

}  // namespace

bool is_table_row(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  // Tree lines go first because they can begin with the same "├" or "│" as a box row.
  if (is_directory_tree_line(t)) return false;
  if (t.size() >= 3) {
    if (strings::starts_with_any(t, {"┌", "├", "└"})) return true;
    if (t.starts_with(kBar) && t.find(kBar, kBar.size()) != std::string_view::npos) return true;
  }
  return pipe_row(t);
}

bool is_table_separator(std::string_view text) {
  if (!is_table_row(text)) return false;
  std::string_view t = utf8::trim(text);
  const std::size_t first = t.find_first_not_of('|');
  if (first == std::string_view::npos) return false;
  t = t.substr(first, t.find_last_not_of('|') - first + 1);
  // Each piece needs a dash and may hold only dashes, colons and spaces: "| :-- | --: |" passes,
  // while "| -- | |" fails on its blank second piece.
  for (std::string_view piece : split_at(t, "|")) {
    const std::string_view p = utf8::trim(piece);
    if (p.empty() || p.find_first_not_of("-: ") != std::string_view::npos || p.find('-') == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> split_table_cells(std::string_view text) {
  std::vector<std::string_view> pieces = split_at(utf8::trim(text), "|");
  // Just one blank piece goes from each end, the one outside the outer bar, so "|a||" still has
  // two cells, "a" and a blank one.
  if (!pieces.empty() && utf8::trim(pieces.front()).empty()) pieces.erase(pieces.begin());
  if (!pieces.empty() && utf8::trim(pieces.back()).empty()) pieces.pop_back();
  std::vector<std::string> cells;
  cells.reserve(pieces.size());
  for (std::string_view p : pieces) cells.emplace_back(utf8::trim(p));
  return cells;
}

std::vector<std::string> align_table_lines(std::span<const std::string_view> lines) { return align_lines(lines); }

std::vector<std::string> align_table_lines(std::span<const std::string> lines) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  return align_lines(views);
}

Line style_table_line(std::string_view indent, std::string_view content, const theme::Theme& theme) {
  if (is_directory_tree_line(content)) return style_directory_tree_line(indent, content, theme);
  std::vector<Span> spans = indent_spans(indent, theme);
  const Style dim = Style{}.with_fg(theme.dim);
  const Style text = Style{}.with_fg(theme.fg);

  if (content.size() >= 3 && strings::starts_with_any(content, {"┌", "├", "└"})) {
    spans.emplace_back(std::string(content), dim);
    return Line(std::move(spans));
  }

  const bool box = content.size() >= 3 && content.starts_with(kBar);
  const std::string_view bar = box ? kBar : "|";
  const bool separator = !box && is_table_separator(content);
  // Splitting before the inline styling keeps markers within their cell: a "**" in one cell cannot
  // pair with one in the next. The bars lost in the split are put back, dim, between pieces.
  const std::vector<std::string_view> pieces = split_at(content, bar);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) spans.emplace_back(std::string(bar), dim);
    const std::string_view piece = pieces[i];
    if (piece.empty()) continue;
    const bool last = i + 1 == pieces.size();
    // Blank cells of a box row stay dim; text after its last bar is styled all the same.
    if (separator || (box && !last && utf8::trim(piece).empty())) {
      spans.emplace_back(std::string(piece), dim);
    } else {
      // Inline styling drops the markers it uses. Box rows still line up afterwards, because the
      // box renderer pads each cell by the width of its markers.
      append(spans, style_inline(piece, text, theme));
    }
  }
  return Line(std::move(spans));
}

std::string pad_right(std::string_view text, std::size_t width) { return selection::pad_to_display_width(text, width); }

}  // namespace markdown
