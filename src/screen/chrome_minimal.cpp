/*
 * Paints two surfaces straight into the frame buffer: a list of choices in the dock, and a
 * permission box over the bottom rows of the journal. Both read the model without changing it and
 * fetch the theme anew on each call.
 */
#include "screen/chrome_minimal.hpp"

#include <algorithm>
#include <array>

#include "base/strings.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/paragraph.hpp"

namespace chrome_minimal {
namespace {

using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

Style on_bg(const theme::Theme& t, termui::Color fg) { return Style{}.with_fg(fg).with_bg(t.bg); }

void paint_lines(termui::Frame& f, Rect area, std::vector<Line> lines, Style style) {
  termui::Paragraph(std::move(lines)).with_style(style).render(area, f.buffer());
}

}  // namespace

void paint_in_dock_picker(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<std::string> rows;
  std::size_t chosen = 0;
  // An open rewind list takes precedence, so completions are not shown while it is up.
  if (m.esc_rewind_open) {
    for (const auto& item : m.esc_rewind_items) rows.push_back(item.label);
    chosen = m.esc_rewind_cursor;
  } else {
    // Labels are matched to completions by index, so they are used only when the counts agree;
    // otherwise the raw completions are listed.
    rows = m.completion_labels.size() == m.completions.size() ? m.completion_labels : m.completions;
    chosen = m.completion_index;
  }
  std::vector<Line> lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool on = i == chosen;
    // Both prefixes are three columns wide, so labels stay put as the marker moves.
    lines.emplace_back(Span((on ? " ▶ " : "   ") + rows[i], on ? on_bg(t, t.accent).bold() : on_bg(t, t.fg)));
  }
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
  termui::Block::bordered().with_border_style(Style{}.with_fg(t.border)).render(area, f.buffer());
}

void paint_permission_surface(termui::Frame& f, const model::AppModel& m, Rect journal_area) {
  // Three rows are the least that hold two border rows and one line of text.
  if (!m.pending_permission || journal_area.height < 3) return;
  const auto t = theme::theme();
  // The box is anchored to the bottom edge: a journal of 20 rows gives it the last 5, one of 4
  // rows is covered whole.
  const auto h = std::min<std::uint16_t>(journal_area.height, 5);
  const Rect box{journal_area.x, static_cast<std::uint16_t>(journal_area.bottom() - h), journal_area.width, h};
  termui::Clear{}.render(box, f.buffer());
  const auto& p = *m.pending_permission;
  termui::Paragraph({Line(Span(" " + p.tool, Style{}.with_fg(t.warn).bold())), Line(Span(" " + p.summary))})
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.warn)).title(" permission "))
      .with_style(Style{}.with_bg(t.surface).with_fg(t.fg))
      .render(box, f.buffer());
}

}  // namespace chrome_minimal
