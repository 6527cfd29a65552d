// Journal text rows styled, in the selection's colours where selected.

#include "render/render.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render_blocks/render_blocks.hpp"

namespace render {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

Style selected_row_style(const theme::Theme& th) { return Style{}.with_fg(th.fg).with_bg(th.selection_bg).bold(); }
Style range_style(const theme::Theme& th) { return Style{}.with_fg(th.fg_bright).with_bg(th.selection_bg).bold(); }

}  // namespace

// The range counts characters of the row after its tabs are expanded, not of `text` as passed in.
Line style_journal_line(std::string_view text, bool selected, std::optional<SelRange> range) {
  const std::string row = selection::expand_tabs(text);
  // An empty or reversed range counts as none, which leaves the choice of colours to `selected`.
  if (range && range->first >= range->second) range.reset();
  const theme::Theme th = theme::theme();
  if (!range) {
    if (selected) return Line(Span(row, selected_row_style(th)));
    return render_blocks::render_journal_line(row);
  }
  const std::size_t n = utf8::char_count(row);
  const std::size_t a = std::min(range->first, n);
  // Both ends are held within the row: on five characters, [7, 9) becomes a = b = 5 and the row is
  // styled as if there were no range.
  const std::size_t b = std::max(std::min(range->second, n), a);
  // Tested before a == b, so an empty row with a range takes this branch.
  if (a == 0 && b == n) return Line(Span(row, range_style(th)));
  if (a == b) {
    if (selected) return Line(Span(row, selected_row_style(th)));
    return render_blocks::render_journal_line(row);
  }
  const std::size_t ba = utf8::byte_offset(row, a);
  const std::size_t bb = utf8::byte_offset(row, b);
  // A partly covered row skips the row style dispatch: outside the range it has one flat style on
  // each side.
  const Style before = selected ? selected_row_style(th) : Style{}.with_fg(th.fg);
  const Style after = selected ? selected_row_style(th) : Style{}.with_fg(th.muted);
  Line line;
  if (ba > 0) line.spans.emplace_back(row.substr(0, ba), before);
  line.spans.emplace_back(row.substr(ba, bb - ba), range_style(th));
  if (bb < row.size()) line.spans.emplace_back(row.substr(bb), after);
  return line;
}

}  // namespace render
