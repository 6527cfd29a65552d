/*
 * Builds and paints the prompt-history popup from the model, which it only reads. The window is
 * anchored at its bottom: the browsed entry is the last line listed, and older entries fill the
 * rows above it as far as the band allows. Title and list take their position from the same
 * clamped index, and painting joins them in one block whose top border carries the title.
 */
#include "screen/prompt_history_popup.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "config/theme.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace prompt_history_popup {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

// The browsed entry, clamped to the history's end.
std::size_t browsed(const model::AppModel& m) {
  // An empty history gives 0, because n - 1 would wrap around; callers must check for emptiness
  // before they index with the result. Without a history_index the last entry counts as browsed.
  const std::size_t n = m.prompt_history.size();
  if (n == 0) return 0;
  return std::min(m.history_index.value_or(n - 1), n - 1);
}

// The first line; past 90 characters, its first 88 and "…".
std::string entry_text(std::string_view prompt) { return strings::cut_chars(journal_format::first_line(prompt), 90, 88); }

}  // namespace

std::string title(const model::AppModel& m) {
  const std::size_t n = m.prompt_history.size();
  // Positions count from 1, so index 2 of 20 shows 3/20; with no index set, the total stands on
  // both sides.
  const std::size_t at = m.history_index ? browsed(m) + 1 : n;
  return " history  " + std::to_string(at) + "/" + std::to_string(n) + "  ·  ↑↓ enter  esc ";
}

std::vector<Line> lines(const model::AppModel& m, std::uint16_t rows) {
  const auto t = theme::theme();
  const std::size_t n = m.prompt_history.size();
  if (n == 0) return {Line(Span("  (no history yet)", Style{}.with_fg(t.slot(8))))};
  const std::size_t c = browsed(m);
  const std::size_t end = std::min(c + 1, n);
  // The title's border takes one row of the band. Testing for zero first keeps the unsigned
  // subtraction from wrapping.
  const std::size_t listed = rows > 0 ? rows - 1u : 0u;
  std::vector<Line> out;
  // With c = 9 and rows = 6, end is 10 and listed is 5, so entries 5 to 9 are shown.
  for (std::size_t i = end > listed ? end - listed : 0; i < end; ++i) {
    const std::string text = entry_text(m.prompt_history[i]);
    if (i == c)
      out.emplace_back(Span(" ▸ " + text, Style{}.with_fg(termui::colors::Black).with_bg(t.slot(12)).bold()));
    else
      out.emplace_back(Span("   " + text, Style{}.with_fg(t.slot(7))));
  }
  return out;
}

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const auto t = theme::theme();
  termui::Paragraph(lines(m, area.height))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Top)
                      .with_border_style(Style{}.with_fg(t.slot(4)))
                      .title(Line(Span(title(m), Style{}.with_fg(t.slot(8))))))
      .with_style(Style{}.with_bg(t.slot(1)))
      .render(area, f.buffer());
}

}  // namespace prompt_history_popup
