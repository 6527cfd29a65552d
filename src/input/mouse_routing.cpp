#include "input/mouse_routing.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "base/display_width.hpp"
#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "home/home_keys.hpp"
#include "input/clickable.hpp"
#include "input/journal_scroll.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "screen/journal_rows.hpp"

namespace input {
namespace {

using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

bool left(const MouseEvent& e, MouseKind kind) { return e.kind == kind && e.button == MouseButton::Left; }

bool hit(const MouseEvent& e, const std::optional<termui::Rect>& r) {
  return clickable::point_in_rect(e.column, e.row, r);
}

void hover(model::AppModel& m, const MouseEvent& e) {
  auto target = clickable::target_at(m, e.column, e.row);
  if (target != m.hovered_target) m.hovered_target = std::move(target);
  m.context_meter_hovered = m.hovered_target && m.hovered_target->kind == clickable::ClickTargetKind::HeaderContext;
}

// Plan review: drag the text or wheel it by three lines.
void route_plan(model::AppModel& m, const MouseEvent& e) {
  auto& p = m.plan_workbench;
  const std::size_t visible = m.height >= 13 ? m.height - 8u : 4u;
  std::size_t lines = static_cast<std::size_t>(std::count(p.content.begin(), p.content.end(), '\n'));
  if (p.content.empty() || p.content.back() != '\n') ++lines;
  const std::size_t most = lines > visible ? lines - visible : 0;
  if (left(e, MouseKind::Down)) {
    p.dragging = true;
    p.drag_row_origin = e.row;
    p.drag_scroll_origin = p.scroll;
  } else if (left(e, MouseKind::Up)) {
    p.dragging = false;
  } else if (left(e, MouseKind::Drag) && p.dragging) {
    const std::int64_t moved = static_cast<std::int64_t>(p.drag_scroll_origin) + e.row - p.drag_row_origin;
    p.scroll = static_cast<std::size_t>(std::clamp<std::int64_t>(moved, 0, static_cast<std::int64_t>(most)));
  } else if (e.kind == MouseKind::ScrollDown) {
    p.scroll = std::min(p.scroll + 3, most);
  } else if (e.kind == MouseKind::ScrollUp) {
    p.scroll = p.scroll > 3 ? std::min(p.scroll - 3, most) : 0;
  }
}

// Left presses on the chrome's chips; true when one took the press.
bool press_chrome(model::AppModel& m, const MouseEvent& e) {
  if (hit(e, m.sticky_header_rect) && m.sticky_header_block && *m.sticky_header_block < m.blocks.size()) {
    m.selected = *m.sticky_header_block;
    m.follow_tail = false;
    m.selection_flash_until = m.clock.now() + std::chrono::milliseconds(220);
    m.status = "sticky · selected turn · Tab for journal keys";
    return true;
  }
  if (hit(e, m.tasks_strip_toggle_rect) || hit(e, m.tasks_strip_text_rect)) {
    m.tasks_expanded = !m.tasks_expanded;
    m.dashboard_open = m.tasks_expanded;
    if (m.tasks_expanded) m.todos_pane_open = false;
    m.status = m.tasks_expanded ? model::t3(m.locale, "任务面板 · 再点条/↗ 或 Ctrl+B 关闭",
                                            "tasks pane · click strip/↗ or Ctrl+B to close",
                                            "タスクパネル · 帯/↗ または Ctrl+B で閉じる")
                                : model::t3(m.locale, "任务条已折叠", "tasks strip collapsed", "タスク帯を折りたたみ");
    return true;
  }
  if (hit(e, m.responding_stop_rect)) {
    if (m.running) {
      send_p2a("session.cancel", Json{{"reason", "strip_stop"}});
      m.awaiting_slash = false;
      m.journal_focus = false;
      m.running = false;
      m.journal_selection = {};
      m.completions.clear();
      m.completion_labels.clear();
      m.status = "cancelled · [stop]";
    } else {
      m.status = "not running";
    }
    return true;
  }
  if (hit(e, m.responding_bg_rect)) {
    if (m.pending_permission) {
      m.status = "resolve permission before backgrounding";
    } else if (!m.running) {
      m.status = "not running";
    } else {
      send_p2a("session.background", Json::object());
      m.status = "backgrounding… · switcher open · Enter restore";
    }
    return true;
  }
  if (hit(e, m.responding_down_rect)) {
    m.follow_tail = true;
    m.journal_scroll = 0;
    m.status = "follow tail · [↓]";
    return true;
  }
  if (hit(e, m.header_todo_chip_rect)) {
    m.context_panel_open = false;
    m.todo_board_visible = !m.todo_board_visible;
    if (!m.todo_board_visible) {
      m.status = "todos collapsed · click 0/N to expand";
    } else if (m.todo_total > 0) {
      m.status = "todos " + std::to_string(m.todo_done) + "/" + std::to_string(m.todo_total) +
                 " · expanded · click fraction or Ctrl+T";
    } else {
      m.status = "todos expanded";
    }
    return true;
  }
  if (hit(e, m.header_context_chip_rect)) {
    send_p2a("ui.action", Json{{"action", "context_settings"}});
    m.status = "context settings…";
    return true;
  }
  if (hit(e, m.header_combo_hit)) {
    send_p2a("slash.command", Json{{"command", "model"}, {"raw", "/model"}, {"source", "header-combo"}});
    m.awaiting_slash = true;
    m.status = "组合模型 · click";
    return true;
  }
  const bool on_chip = hit(e, m.header_dashboard_chip_rect) || hit(e, m.header_workers_chip_rect);
  if (hit(e, m.header_rect) && !on_chip) {
    m.context_panel_open = true;
    const bool figures = m.route.ctx_used || m.route.ctx_pct;
    m.status = figures ? "context · inspect" : "session information";
    return true;
  }
  return false;
}

// Counts a left press on `line`: within 450 ms on the same line the count
// grows up to 3.
std::uint8_t count_click(model::AppModel& m, std::uint64_t line, std::uint64_t col) {
  const auto now = m.clock.now();
  const bool repeat = m.last_click_at && now - *m.last_click_at < std::chrono::milliseconds(450) &&
                      m.last_click_line == line && m.click_count > 0;
  m.click_count = repeat ? static_cast<std::uint8_t>(std::min(m.click_count + 1, 3)) : 1;
  m.last_click_at = now;
  m.last_click_line = line;
  m.last_click_col = col;
  return m.click_count;
}

// The journal row under a cell, clamped into the viewport when `clamp`.
std::optional<std::pair<std::uint64_t, std::uint16_t>> journal_hit(const model::AppModel& m, const MouseEvent& e,
                                                                   bool clamp) {
  const auto& v = m.journal_viewport;
  if (v.width == 0 || v.height == 0 || v.line_count == 0) return std::nullopt;
  const termui::Rect r{v.x, v.y, v.width, v.height};
  std::uint16_t col = e.column;
  std::uint16_t row = e.row;
  if (!r.contains({col, row})) {
    if (!clamp) return std::nullopt;
    col = std::clamp<std::uint16_t>(col, r.x, static_cast<std::uint16_t>(r.right() - 1));
    row = std::clamp<std::uint16_t>(row, r.y, static_cast<std::uint16_t>(r.bottom() - 1));
  }
  const std::uint64_t line = std::min<std::uint64_t>(v.first_line + (row - r.y), v.line_count - 1);
  return std::pair{line, static_cast<std::uint16_t>(col - r.x)};
}

// The character under a column of a journal row, kept off its gutter.
std::uint64_t char_at(const std::vector<journal_rows::JournalRow>& rows, std::uint64_t line, std::uint16_t col,
                      bool keep_off_gutter) {
  if (line >= rows.size()) return 0;
  const auto& row = rows[line];
  const std::size_t n = utf8::char_count(row.text);
  std::size_t c = selection::display_col_to_char_index(row.text, col);
  if (keep_off_gutter) c = std::clamp(c, std::min(n, row.prefix_width), n);
  return std::min(c, n);
}

bool route_journal(model::AppModel& m, const MouseEvent& e) {
  auto& sel = m.journal_selection;
  if (m.prompt_rect && hit(e, m.prompt_rect)) {
    if (e.kind == MouseKind::Down) {
      m.journal_focus = false;
      sel = {};
    }
    return true;
  }
  const auto rows = journal_rows::journal_rows(m, m.journal_viewport.width);
  const bool inside = journal_hit(m, e, false).has_value();
  if (!inside && sel.dragging && (left(e, MouseKind::Drag) || left(e, MouseKind::Up))) {
    journal_scroll::apply_journal_drag_autoscroll(m, e.row);
  }
  const auto pos = journal_hit(m, e, sel.dragging);
  if (!pos) {
    if (left(e, MouseKind::Up) && sel.dragging) {
      m.drag_autoscroll = false;
      sel.dragging = false;
      sel.finished = sel.head_line != sel.anchor_line || sel.head_col != sel.anchor_col;
    }
    return false;
  }
  const auto [line, col] = *pos;
  if (left(e, MouseKind::Up)) {
    m.drag_autoscroll = false;
    if (!sel.dragging) return false;
    sel.head_line = line;
    sel.head_col = char_at(rows, line, col, true);
    sel.dragging = false;
    sel.finished = sel.head_line != sel.anchor_line || sel.head_col != sel.anchor_col;
    if (!sel.finished) sel = {};
    return true;
  }
  if (left(e, MouseKind::Drag) && sel.dragging) {
    if (inside) journal_scroll::apply_journal_drag_autoscroll(m, e.row);
    m.drag_autoscroll = true;
    m.drag_autoscroll_row = e.row;
    sel.head_line = line;
    sel.head_col = char_at(rows, line, col, true);
    sel.finished = sel.head_line != sel.anchor_line || sel.head_col != sel.anchor_col;
    return true;
  }
  if (left(e, MouseKind::Down)) {
    m.follow_tail = false;
    m.prompt_selection = {};
    const std::uint64_t c = char_at(rows, line, col, true);
    count_click(m, line, c);
    if (line < rows.size() && rows[line].block) m.selected = *rows[line].block;
    sel = {line, c, line, c, true, false};
    m.drag_autoscroll = true;
    m.drag_autoscroll_row = e.row;
    return true;
  }
  return false;
}

// A pointer move while a journal drag is held extends the selection.
void extend_on_move(model::AppModel& m, const MouseEvent& e) {
  m.drag_autoscroll_row = e.row;
  journal_scroll::apply_journal_drag_autoscroll(m, e.row);
  const auto pos = journal_hit(m, e, true);
  if (!pos) return;
  const auto rows = journal_rows::journal_rows(m, m.journal_viewport.width);
  auto& sel = m.journal_selection;
  sel.head_line = pos->first;
  sel.head_col = char_at(rows, pos->first, pos->second, false);
  sel.finished = sel.head_line != sel.anchor_line || sel.head_col != sel.anchor_col;
}

}  // namespace

bool route_mouse(model::AppModel& m, const MouseEvent& e) {
  if (m.screen != Screen::Session) {
    if (left(e, MouseKind::Down)) home_keys::click(m, e.column, e.row);
    return e.kind != MouseKind::Moved;
  }
  // What a pointer move may change, for the redraw rule.
  const auto hovered = m.hovered_target;
  const bool meter = m.context_meter_hovered;
  const auto sel = m.journal_selection;
  const auto prompt_sel = m.prompt_selection;
  const auto scroll = m.journal_scroll;

  if (e.kind == MouseKind::Moved) {
    hover(m, e);
    if (m.journal_selection.dragging) extend_on_move(m, e);
    return m.hovered_target != hovered || m.context_meter_hovered != meter || sel.dragging || sel.finished ||
           prompt_sel.dragging || prompt_sel.finished || m.journal_selection != sel || m.journal_scroll != scroll;
  }
  if (m.plan_workbench.open) {
    route_plan(m, e);
  } else if (e.kind == MouseKind::ScrollUp || e.kind == MouseKind::ScrollDown) {
    journal_scroll::apply_journal_wheel(m, e.kind == MouseKind::ScrollUp, 1);
  } else if (!(left(e, MouseKind::Down) && press_chrome(m, e))) {
    route_journal(m, e);
  }
  return true;
}

}  // namespace input
