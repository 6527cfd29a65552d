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

void paint_todo_board(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  for (const std::string& l : m.todo_lines) lines.emplace_back(Span("  " + l, on_bg(t, t.fg)));
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
}

void paint_in_dock_picker(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<std::string> rows;
  std::size_t chosen = 0;
  if (m.esc_rewind_open) {
    for (const auto& item : m.esc_rewind_items) rows.push_back(item.label);
    chosen = m.esc_rewind_cursor;
  } else if (m.file_quick_open) {
    for (const auto& hit : m.quick_open_hits) rows.push_back(hit.label);
    chosen = m.quick_open_index;
  } else {
    rows = m.completion_labels.size() == m.completions.size() ? m.completion_labels : m.completions;
    chosen = m.completion_index;
  }
  std::vector<Line> lines;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool on = i == chosen;
    lines.emplace_back(Span((on ? " ▶ " : "   ") + rows[i], on ? on_bg(t, t.accent).bold() : on_bg(t, t.fg)));
  }
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
  termui::Block::bordered().with_border_style(Style{}.with_fg(t.border)).render(area, f.buffer());
}

void paint_permission_surface(termui::Frame& f, const model::AppModel& m, Rect journal_area) {
  if (!m.pending_permission || journal_area.height < 3) return;
  const auto t = theme::theme();
  const auto h = std::min<std::uint16_t>(journal_area.height, 5);
  const Rect box{journal_area.x, static_cast<std::uint16_t>(journal_area.bottom() - h), journal_area.width, h};
  termui::Clear{}.render(box, f.buffer());
  const auto& p = *m.pending_permission;
  termui::Paragraph({Line(Span(" " + p.tool, Style{}.with_fg(t.warn).bold())), Line(Span(" " + p.summary))})
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.warn)).title(" permission "))
      .with_style(Style{}.with_bg(t.surface).with_fg(t.fg))
      .render(box, f.buffer());
}

void paint_panel_overlay(termui::Frame& f, model::AppModel& m) {
  const Rect area = f.area();
  if (area.width < 10 || area.height < 5) return;
  const auto t = theme::theme();
  const Rect box{static_cast<std::uint16_t>(area.x + 2), static_cast<std::uint16_t>(area.y + 1),
                 static_cast<std::uint16_t>(area.width - 4), static_cast<std::uint16_t>(area.height - 2)};
  termui::Clear{}.render(box, f.buffer());
  std::vector<Line> lines;
  m.panel_row_targets.clear();
  for (std::size_t i = 0; i < m.panel.rows.size() && i + 2 < box.height; ++i) {
    const auto& r = m.panel.rows[i];
    const bool on = i == m.panel.selected;
    lines.emplace_back(Span((on ? " ▶ " : "   ") + r.label + (r.value.empty() ? "" : " · " + r.value),
                            Style{}.with_fg(on ? t.accent : t.fg)));
    m.panel_row_targets.emplace_back(Rect{box.x, static_cast<std::uint16_t>(box.y + 1 + i), box.width, 1}, i);
  }
  termui::Paragraph(std::move(lines))
      .with_block(
          termui::Block::bordered().with_border_style(Style{}.with_fg(t.border_focus)).title(" " + m.panel.title + " "))
      .with_style(Style{}.with_bg(t.surface))
      .render(box, f.buffer());
  const std::string close = "[x]";
  const auto cx = static_cast<std::uint16_t>(box.right() - close.size() - 2);
  f.buffer().set_string(cx, box.y, close, Style{}.with_fg(t.warn).with_bg(t.surface));
  m.panel_close_rect = Rect{cx, box.y, static_cast<std::uint16_t>(close.size() + 2), 1};
}

void draw_other_screen(termui::Frame& f, model::AppModel& m) {
  const auto t = theme::theme();
  const Rect area = f.area();
  std::vector<Line> lines{Line{}};
  const auto title = [&](std::string text) { lines.emplace_back(Span("  " + text, on_bg(t, t.heading).bold())); };
  const auto row = [&](std::string text, bool on) {
    lines.emplace_back(Span((on ? "  ▶ " : "    ") + text, on_bg(t, on ? t.accent : t.fg)));
  };
  switch (m.screen) {
    case Screen::Panel:
      title(m.panel.title);
      for (std::size_t i = 0; i < m.panel.rows.size(); ++i) row(m.panel.rows[i].label, i == m.panel.selected);
      break;
    case Screen::Viewer:
      if (const model::Block* b = m.block_at(m.viewer_block)) {
        title(b->title);
        const auto body = strings::split_lines(b->body);
        for (std::size_t i = m.viewer_scroll; i < body.size(); ++i) row(std::string(body[i]), false);
      }
      break;
    case Screen::Home:
    case Screen::Language:
    case Screen::Changelog:
    case Screen::ResumePicker:
    case Screen::ProjectPick:
    case Screen::Session:
      break;  // these have their own painters
  }
  lines.emplace_back(Line{});
  lines.emplace_back(Span("  " + m.status, on_bg(t, t.muted)));
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
}

}  // namespace chrome_minimal
