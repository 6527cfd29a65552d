#include "screen/chrome_minimal.hpp"

#include <algorithm>
#include <array>

#include "base/display_width.hpp"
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

std::string cut(std::string_view s, std::size_t w) { return selection::truncate_to_display_width(s, w); }

}  // namespace

std::vector<std::string> task_strip_items(const model::AppModel& m) {
  std::vector<std::string> items;
  for (const auto& task : m.bg_tasks)
    if (!task.dismissed && task.state != "dismissed") items.push_back(task.title + " · " + task.state);
  for (const auto& w : m.worker_rows) items.push_back(w.name + " · " + w.phase);
  return items;
}

void paint_tasks_strip(termui::Frame& f, model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  for (const std::string& item : task_strip_items(m)) lines.emplace_back(Span(" ◇ " + item, on_bg(t, t.fg)));
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
  m.tasks_strip_text_rect = area.row(0);
}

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

void paint_history_popup(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines{Line(Span(" history", on_bg(t, t.muted)))};
  for (auto it = m.prompt_history.rbegin(); it != m.prompt_history.rend(); ++it) {
    lines.emplace_back(Span("  " + cut(strings::collapse_white_space(*it), area.width), on_bg(t, t.fg)));
  }
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
}

void paint_queue_strip(termui::Frame& f, model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  for (const auto& item : m.prompt_queue) {
    lines.emplace_back(
        Span(" ◇ queued · " + cut(strings::collapse_white_space(item.text), area.width / 2), on_bg(t, t.muted)));
  }
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
  const std::string send = "[Send now]";
  const std::string cancel = "[cancel]";
  const auto sw = static_cast<std::uint16_t>(send.size());
  const auto cw = static_cast<std::uint16_t>(cancel.size());
  if (area.width > sw + cw + 2) {
    const auto cx = static_cast<std::uint16_t>(area.right() - cw - 1);
    const auto sx = static_cast<std::uint16_t>(cx - sw - 1);
    f.buffer().set_string(sx, area.y, send, on_bg(t, t.accent));
    f.buffer().set_string(cx, area.y, cancel, on_bg(t, t.warn));
    m.queue_send_now_rect = Rect{sx, area.y, sw, 1};
    m.queue_cancel_rect = Rect{cx, area.y, cw, 1};
  }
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
    case Screen::ResumePicker: {
      title("Resume");
      const auto shown = m.filtered_resume_item_indices();
      for (std::size_t i = 0; i < shown.size(); ++i) row(m.resume_items[shown[i]].title, i == m.resume_selected);
      break;
    }
    case Screen::ProjectPick:
      title("Open project");
      for (std::size_t i = 0; i < m.project_pick.rows.size(); ++i) {
        row(m.project_pick.rows[i].label, i == m.project_pick.selected);
      }
      break;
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
    case Screen::Session:
      break;  // these have their own painters
  }
  lines.emplace_back(Line{});
  lines.emplace_back(Span("  " + m.status, on_bg(t, t.muted)));
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
}

}  // namespace chrome_minimal
