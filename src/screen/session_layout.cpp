#include "screen/session_layout.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/auto_compact.hpp"
#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/interaction.hpp"
#include "input/request_focus.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "permission/permission_draw.hpp"
#include "screen/in_dock_picker.hpp"
#include "screen/journal_viewport.hpp"
#include "screen/plan_workbench_overlay.hpp"
#include "screen/prompt_dock.hpp"
#include "screen/prompt_history_popup.hpp"
#include "screen/session_chrome.hpp"
#include "slash/panel_overlay.hpp"
#include "tasks/dashboard_pane_paint.hpp"
#include "tasks/prompt_queue_strip_paint.hpp"
#include "tasks/side_pane_paint.hpp"
#include "tasks/tasks_strip_paint.hpp"
#include "tasks/todo_board_paint.hpp"
#include "tasks/todos_pane_paint.hpp"
#include "termui/block.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace session_layout {
namespace {

using layout_metrics::ShellLayout;
using termui::Constraint;
using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

// Saturates where a bare cast would wrap: 70000 becomes 65535, not 4464, so a huge list cannot end
// up asking for few rows.
std::uint16_t u16(std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xffff)); }

// The chrome's lines less a todo item that the board below lists anyway.
std::vector<std::string_view> shown_chrome_lines(const model::AppModel& m, std::uint16_t h) {
  const std::vector<std::string> board =
      todo_board_paint::board_has_place(m) ? todo_board_paint::board_lines(m, h) : std::vector<std::string>{};
  // The views point into m.chrome_lines, so the result holds only while those strings stay
  // unchanged.
  std::vector<std::string_view> out;
  for (const std::string& l : m.chrome_lines) {
    // The chrome line is put through the board's formatter first and then compared whole, so only
    // an exact match with a board line drops it.
    const std::string marked = journal_format::format_todo_board_line(l);
    if (std::find(board.begin(), board.end(), marked) == board.end()) out.push_back(l);
  }
  return out;
}

// `h` is the height of the whole frame, not of `area`. The board's lines depend on it, and another
// value could filter out other lines than compute_stack counted.
void paint_chrome_lines(termui::Frame& f, const model::AppModel& m, Rect area, std::uint16_t h) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  for (std::string_view l : shown_chrome_lines(m, h))
    lines.emplace_back(Span(" " + std::string(l), Style{}.with_fg(t.fg_secondary)));
  termui::Paragraph(std::move(lines)).with_style(Style{}.with_bg(t.bg)).render(area, f.buffer());
}

// The dashboard's side pane; the Todos pane takes the slot while it is open.
void paint_side_pane(termui::Frame& f, const model::AppModel& m, Rect area) {
  // draw_session calls this only while one of the two panes is open, so the else branch means the
  // dashboard.
  if (m.todos_pane_open)
    todos_pane_paint::paint(f, m, area);
  else
    dashboard_pane_paint::paint(f, m, area);
}

}  // namespace

std::uint32_t Stack::total() const {
  // The leading 1 is the header, which has no field because it is never given back. The sum is 32
  // bits wide so that eleven 16-bit heights cannot wrap before they are compared with the frame
  // height.
  return 1u + chrome + tasks + todo + journal + gap + picker + history + responding + queue + dock + footer;
}

Stack compute_stack(const model::AppModel& m, std::uint16_t w, std::uint16_t h,
                    const layout_metrics::LayoutMetrics& metrics) {
  Stack s;
  const bool permission = m.pending_permission.has_value();
  // While a request waits for the user to turn to it the prompt is in use
  // and keeps its pickers, rows and queue.
  const bool box_keys = permission && m.permission_has_keys;

  // In-dock picker.
  if (!box_keys) {
    // At most one picker is shown. Rewind wins over quick open, and completions count only when
    // neither of those is open.
    if (m.esc_rewind_open) {
      s.picker_kind = Picker::EscRewind;
    } else if (m.file_quick_open) {
      s.picker_kind = Picker::QuickOpen;
    } else if (!m.completions.empty()) {
      s.picker_kind = Picker::Completion;
    }
  }
  s.picker_min = w < 40 ? 3 : 4;
  const std::size_t list_cap = w < 40 ? 5 : w < 60 ? 7 : 10;
  switch (s.picker_kind) {
    case Picker::None:
      break;
    case Picker::EscRewind:
      // The cap on listed items grows with the width, and two rows are added: 20 rewind items ask
      // for 8 rows below 40 columns, 12 below 60 and 16 from there on.
      s.picker = m.esc_rewind_confirm ? 8
                                      : u16(std::min<std::size_t>(w < 40   ? 6
                                                                  : w < 60 ? 10
                                                                           : 14,
                                                                  m.esc_rewind_items.size()) +
                                            2);
      break;
    case Picker::QuickOpen:
      s.picker = u16(std::min(list_cap, m.quick_open_hits.size()) + 3);
      break;
    case Picker::Completion:
      s.picker = u16(std::min(list_cap, m.completions.size()) + 2);
      break;
  }
  // Short or empty lists are raised to the floor: quick open without hits asks for 0 + 3 rows and
  // gets 4 at 40 columns or more.
  if (s.picker_kind != Picker::None) s.picker = std::max(s.picker, s.picker_min);

  // The history popup yields to a picker, so the two never ask for rows in the same frame.
  if (m.history_index && s.picker_kind == Picker::None && !m.prompt_history.empty()) {
    s.history = u16(std::min<std::size_t>(w < 40 ? 3 : 5, m.prompt_history.size()) + 1);
  }

  // Prompt dock.
  const bool collapsed = box_keys || m.journal_focus || m.esc_rewind_open || m.file_quick_open || m.context_panel_open;
  std::size_t max_rows = 6;
  if (collapsed) {
    max_rows = 1;
  } else if (m.minimal || w < 40 || m.shell_layout == ShellLayout::Minimal) {
    max_rows = 3;
  } else if (w < 60 || h < 18) {
    max_rows = 4;
  } else if (h < 24) {
    max_rows = 5;
  }
  const model_prompt::PromptViewport v = prompt_dock::prompt_viewport_for_content_rows(m, w, u16(max_rows));
  const std::size_t needed = v.rows.size() + (v.rows_above > 0 ? 1 : 0) + (v.rows_below > 0 ? 1 : 0);
  // One or two typed rows ask for the same three as an empty draft, so the dock keeps its height
  // while they are written. At 100 x 30, six rows with more above need 7, are capped at 6, and
  // make a dock of 8.
  const std::size_t draft = collapsed ? 1 : m.input.empty() ? 3 : std::min(max_rows, std::max<std::size_t>(3, needed));
  // The floor for the dock both here and in the loop below. At 100 x 30 a collapsed prompt asks
  // for 1 + 2 rows and is raised to 5.
  s.dock_min = h < 16 ? 3 : (w < 40 || h < 22) ? 4 : 5;
  s.dock = std::max(u16(draft + 2), s.dock_min);

  const bool queue_hidden =
      s.picker_kind == Picker::Completion || s.picker_kind == Picker::EscRewind || box_keys || m.prompt_queue.empty();
  // Completion and rewind hide the queue, but quick open leaves it in place.
  s.queue = queue_hidden ? 0 : u16(std::min<std::size_t>(m.prompt_queue.size(), 3));

  s.tasks = tasks_strip_paint::requested_rows(m, m.task_strip(0).total);
  s.responding = session_chrome::responding_strip_rows(m, w < 40, h);
  // The loop below never lowers this value, so it has to start small on short terminals.
  s.journal = h < 9 ? 1 : h < 13 ? 2 : h < 18 ? 4 : h < 24 ? 6 : 8;
  // The request box is drawn over the journal region: it keeps the rows the
  // box needs for its choices and key line, and the prompt keeps its least.
  if (permission) {
    const std::size_t least = permission::least_height(m, w, h);
    // The box's need is capped by what the header and the smallest dock leave. At 80 x 12 that is
    // 12 - 1 - 3 = 8 rows, however many the box asks for.
    s.journal = std::max(s.journal, u16(std::min<std::size_t>(least, h > 1u + s.dock_min ? h - 1u - s.dock_min : 0)));
  }
  if (todo_board_paint::board_has_place(m)) s.todo = u16(todo_board_paint::board_lines(m, h).size());
  s.footer = (m.minimal && !permission) ? 0 : 1;
  s.chrome = u16(std::min<std::size_t>(shown_chrome_lines(m, h).size(), 3));

  // Gap: the metrics' own when rows are spare, else one automatic row.
  if (metrics.gap > 0) s.gap = metrics.gap_rows_for_height(h, s.total());
  if (s.gap == 0 && !m.minimal && !m.layout_overrides.gap && !m.compact && h >= 18) {
    s.gap = s.total() + 1 <= h ? 1 : 0;
  }

  // Give rows back, one unit per pass, until the stack fits.
  if (s.total() > h) s.gap = 0;
  const bool card_due =
      (m.route.workers_needs_input.value_or(0) != 0 || permission || session_chrome::delivery_ribbon_is_loud(m)) &&
      !m.running && !m.session_starting_since;
  const bool protected_strip = session_chrome::session_is_busy(m) || card_due ||
                               session_chrome::incomplete_todos_attention(m) || m.context_panel_open ||
                               (m.flash_active() && (!m.toast.empty() || m.last_outcome));
  // Each pass takes from the first row kind that still has something to give, so one kind is used
  // up before the next is touched. With a total of 27 for 24 rows, chrome 2 and history 3, two
  // passes empty the chrome and the third takes one history row.
  while (s.total() > h) {
    if (s.chrome > 0) {
      --s.chrome;
    } else if (s.history > 0) {
      --s.history;
    } else if (s.queue > 1) {
      s.queue = 1;
    } else if (s.tasks > 1) {
      s.tasks = 1;
    } else if (s.responding > 0 && !protected_strip) {
      s.responding = 0;
    } else if (s.todo > 0) {
      --s.todo;
    } else if (s.queue == 1) {
      s.queue = 0;
    } else if (s.dock > s.dock_min) {
      --s.dock;
    } else if (s.footer == 1) {
      s.footer = 0;
    } else if (s.tasks == 1) {
      s.tasks = 0;
    } else if (s.responding > 0) {
      s.responding = 0;
    } else if (s.picker > s.picker_min) {
      --s.picker;
    } else {
      // Nothing is left to give: the header, the journal minimum, the picker and the smallest dock
      // remain, and their sum may still exceed `h`. Without the break the loop would then never
      // end.
      s.chrome = s.tasks = s.todo = s.history = s.footer = s.responding = s.queue = s.gap = 0;
      break;
    }
  }
  return s;
}

termui::Rect plan_overlay_rect(termui::Rect area) {
  // Adding 50 rounds to the nearest row: 24 rows give 1922 / 100 = 19. In an area of 8 rows the
  // result 6 is raised to 10 and then cut back to 8.
  const std::uint32_t scaled = (std::uint32_t{area.height} * 78 + 50) / 100;
  const auto height =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(scaled, 10), area.height));
  const auto width =
      std::min<std::uint16_t>(std::max<std::uint16_t>(area.width > 4 ? area.width - 4 : 0, 20), area.width);
  // An odd row or column left over falls below or to the right: 19 rows in 24 start at offset 2
  // and leave 3 beneath.
  return {static_cast<std::uint16_t>(area.x + (area.width - width) / 2),
          static_cast<std::uint16_t>(area.y + (area.height - height) / 2), width, height};
}

void draw_session(termui::Frame& frame, model::AppModel& m) {
  const Rect area = frame.area();
  // A new size re-runs the auto-compact rule before the layout reads the flags.
  if (area.width != m.width || area.height != m.height) {
    // The two calls below receive only the model, so the new size must be stored in it first.
    m.width = area.width;
    m.height = area.height;
    app::apply_auto_compact_for_width(m);
    m.rebuild_battlefield_chrome();
  }
  m.refresh_git_branch();
  const auto metrics =
      layout_metrics::LayoutMetrics::resolve_with_overrides(m.width, m.compact, m.minimal, m.layout_overrides);
  const Stack s = compute_stack(m, area.width, area.height, metrics);

  // The split, rows of height 0 left out.
  enum Row { Header, Chrome, Tasks, Todo, Journal, Gap, PickerRow, History, Responding, Queue, Dock, Footer, Count };
  // The order must match Row, since the loop below uses the row's number as the index.
  const std::uint16_t heights[Count] = {1,        s.chrome,  s.tasks,      s.todo,  s.journal, s.gap,
                                        s.picker, s.history, s.responding, s.queue, s.dock,    s.footer};
  std::vector<Constraint> constraints;
  std::vector<int> which;
  for (int r = 0; r < Count; ++r) {
    // Header, journal and dock always get a constraint, which the unchecked uses of their
    // rectangles below rely on.
    if (heights[r] == 0 && r != Journal) continue;
    constraints.push_back(r == Journal ? Constraint::Min(heights[r]) : Constraint::Length(heights[r]));
    which.push_back(r);
  }
  const std::vector<Rect> rects = termui::split(area, termui::Direction::Vertical, constraints);
  std::optional<Rect> rect[Count];
  for (std::size_t i = 0; i < which.size() && i < rects.size(); ++i) rect[which[i]] = rects[i];

  const auto t = theme::theme();
  // The time is stamped only when the text changes, so a status that stays up over many frames
  // keeps its first time.
  if (m.status != m.status_shown) {
    m.status_shown = m.status;
    m.status_shown_at = m.clock.now();
  }
  session_chrome::paint_session_header(frame, m, *rect[Header]);
  m.header_combo_hit = interaction::header_combo_hitbox(m, *rect[Header]);
  if (rect[Chrome]) paint_chrome_lines(frame, m, *rect[Chrome], area.height);
  if (rect[Tasks]) {
    tasks_strip_paint::paint(frame, m, *rect[Tasks]);
  } else {
    // Without a strip, the rectangles of an earlier frame must go, or a hit test could still find
    // a target that is no longer drawn. The responding, queue and panel branches below clear
    // theirs for the same reason.
    m.tasks_strip_toggle_rect.reset();
    m.tasks_strip_close_rect.reset();
    m.tasks_strip_text_rect.reset();
    m.tasks_strip_close_item.clear();
  }
  if (rect[Todo]) todo_board_paint::paint(frame, *rect[Todo], todo_board_paint::board_lines(m, area.height), metrics);

  Rect journal = *rect[Journal];
  if (journal.width >= 48 && !m.minimal && (m.todos_pane_open || m.dashboard_open)) {
    const auto cols = termui::split_columns(
        journal, {Constraint::Min(20), Constraint::Length(side_pane_paint::pane_width(journal.width))});
    // From here on `journal` is the narrowed column, so both the viewport and the request box stay
    // clear of the side pane.
    journal = cols[0];
    paint_side_pane(frame, m, cols[1]);
  }
  journal_viewport::paint_journal_viewport(frame, m, journal, metrics);

  if (rect[PickerRow]) {
    switch (s.picker_kind) {
      case Picker::EscRewind:
        in_dock_picker::paint_esc_rewind(frame, m, *rect[PickerRow]);
        break;
      case Picker::QuickOpen:
        in_dock_picker::paint_quick_open(frame, m, *rect[PickerRow]);
        break;
      case Picker::Completion:
        in_dock_picker::paint_completion_popup(frame, m, *rect[PickerRow]);
        break;
      case Picker::None:
        break;
    }
  }
  if (rect[Gap]) termui::Paragraph{}.with_style(Style{}.with_bg(t.bg)).render(*rect[Gap], frame.buffer());
  // Has to come after the journal viewport, because the box covers the same cells.
  const permission::Painted box = permission::draw(frame, m, journal);
  m.permission_url_rows = box.url_rows;
  m.permission_text_view = box.text;
  // A box drawn under a panel or the workbench is no target, and arms only
  // from the first frame that shows it.
  if (box.box && !request_focus::covered(m)) {
    m.permission_box_rect = box.box;
    m.permission_choice_rows = box.choices;
  } else {
    // Also runs when no box was drawn, so the time of one request does not carry over to the next.
    m.permission_shown_at.reset();
  }
  if (rect[History]) prompt_history_popup::paint(frame, m, *rect[History]);
  if (rect[Responding]) {
    session_chrome::paint_responding_row(frame, m, *rect[Responding], metrics.hpad_left);
  } else {
    m.responding_down_rect.reset();
    m.responding_bg_rect.reset();
    m.responding_stop_rect.reset();
    m.responding_card_rect.reset();
  }
  if (rect[Queue]) {
    prompt_queue_strip_paint::paint(frame, m, *rect[Queue]);
  } else {
    m.queue_send_now_rect.reset();
    m.queue_cancel_rect.reset();
  }
  prompt_dock::paint_prompt_dock(frame, m, *rect[Dock], area.width < 60);
  if (rect[Footer]) {
    termui::Paragraph({Line(session_chrome::footer_spans(m))})
        .with_style(Style{}.with_bg(t.bg))
        .render(*rect[Footer], frame.buffer());
  }
  // Overlays follow the rows because later painting covers earlier cells. The workbench comes last
  // and so lies over an open panel.
  if (m.panel_open() && m.panel_overlay) {
    panel_overlay::draw_panel_overlay(frame, m);
  } else {
    m.panel_close_rect.reset();
  }
  if (m.plan_workbench.open) plan_workbench_overlay::paint_plan_workbench(frame, m, plan_overlay_rect(area));
}

}  // namespace session_layout
