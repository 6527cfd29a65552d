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

void paint_plan_workbench(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  const auto content = strings::split_lines(m.plan_workbench.content);
  for (std::size_t i = m.plan_workbench.scroll; i < content.size(); ++i) lines.emplace_back(std::string(content[i]));
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.accent)).title(" plan review "))
      .with_style(Style{}.with_bg(t.surface).with_fg(t.fg))
      .render(area, f.buffer());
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
    case Screen::Viewer:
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
