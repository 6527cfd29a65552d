// Journal text rows styled, and the selection painted over them.

#include "render/render.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/scroll_input.hpp"
#include "render_blocks/render_blocks.hpp"

namespace render {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

Style selected_row_style(const theme::Theme& th) { return Style{}.with_fg(th.fg).with_bg(th.selection_bg).bold(); }
Style flash_style(const theme::Theme& th) { return Style{}.with_fg(th.fg_bright).with_bg(th.surface_hover).bold(); }
Style range_style(const theme::Theme& th) { return Style{}.with_fg(th.fg_bright).with_bg(th.selection_bg).bold(); }

}  // namespace

Line style_journal_line(std::string_view text, bool selected, std::optional<SelRange> range) {
  const std::string row = selection::expand_tabs(text);
  if (range && range->first >= range->second) range.reset();
  const theme::Theme th = theme::theme();
  if (!range) {
    if (selected) return Line(Span(row, selected_row_style(th)));
    return render_blocks::render_journal_line(row);
  }
  const std::size_t n = utf8::char_count(row);
  const std::size_t a = std::min(range->first, n);
  const std::size_t b = std::max(std::min(range->second, n), a);
  if (a == 0 && b == n) return Line(Span(row, range_style(th)));
  if (a == b) {
    if (selected) return Line(Span(row, selected_row_style(th)));
    return render_blocks::render_journal_line(row);
  }
  const std::size_t ba = utf8::byte_offset(row, a);
  const std::size_t bb = utf8::byte_offset(row, b);
  const Style before = selected ? selected_row_style(th) : Style{}.with_fg(th.fg);
  const Style after = selected ? selected_row_style(th) : Style{}.with_fg(th.muted);
  Line line;
  if (ba > 0) line.spans.emplace_back(row.substr(0, ba), before);
  line.spans.emplace_back(row.substr(ba, bb - ba), range_style(th));
  if (bb < row.size()) line.spans.emplace_back(row.substr(bb), after);
  return line;
}

Line overlay_journal_selection(const Line& line, bool selected, std::optional<SelRange> range, bool flash) {
  if (range && range->first >= range->second) range.reset();
  const theme::Theme th = theme::theme();
  const std::optional<Style> row_style =
      selected ? std::optional<Style>(flash ? flash_style(th) : selected_row_style(th)) : std::nullopt;
  if (!range) {
    if (!selected) return line;
    return Line(Span(line.text(), *row_style));
  }
  // Rebuilt character by character, equal neighbours merged back.
  Line out;
  std::size_t index = 0;
  for (const Span& s : line.spans) {
    for (std::size_t i = 0; i < s.content.size();) {
      const std::size_t from = i;
      utf8::decode(s.content, i);
      const bool in = index >= range->first && index < range->second;
      ++index;
      const Style style = in ? range_style(th) : row_style ? *row_style : s.style;
      const std::string_view ch = std::string_view(s.content).substr(from, i - from);
      const std::string& link = in || row_style ? std::string() : s.link;
      if (!out.spans.empty() && out.spans.back().style == style && out.spans.back().link == link) {
        out.spans.back().content += ch;
      } else {
        Span piece(std::string(ch), style);
        piece.link = link;
        out.spans.push_back(std::move(piece));
      }
    }
  }
  return out;
}

std::optional<SelRange> journal_row_selection(std::string_view text, std::size_t content_col, std::size_t row,
                                              std::pair<std::size_t, std::size_t> anchor,
                                              std::pair<std::size_t, std::size_t> head) {
  const auto [start, end] = std::minmax(anchor, head);
  if (row < start.first || row > end.first) return std::nullopt;
  const std::size_t n = utf8::char_count(text);
  if (n == 0) return std::nullopt;
  std::size_t s = 0;
  std::size_t e = n;
  if (start.first == end.first) {
    if (start.second == end.second) return std::nullopt;
    s = std::min(n, start.second);
    e = std::min(n, end.second);
  } else if (row == start.first) {
    s = start.second;
  } else if (row == end.first) {
    e = std::min(n, end.second);
  }
  const std::size_t c = std::min(n, content_col);
  const std::size_t last = std::max(scroll_input::content_col_end(text), c);
  s = std::min({n, last, std::max(s, c)});
  e = std::min({std::max(e, c), n, last});
  if (s >= e) return std::nullopt;
  return SelRange{s, e};
}

}  // namespace render
