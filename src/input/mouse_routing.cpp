/*
 * Turns one mouse event into changes of the app model by testing its cell against rectangles kept
 * in that model. Outside the session screen a left press goes to the home screen. Inside it, a
 * pointer move updates the hover state and a held journal drag, while other events pass down an
 * ordered chain, from overlay panel to journal, until one handler takes them. Press, drag and
 * release arrive as separate events, tied together by the dragging flags of the prompt and journal
 * selections. After a resize the stored geometry has to be dropped before the next press is
 * tested.
 */
#include "input/mouse_routing.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "base/display_width.hpp"
#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "home/home_keys.hpp"
#include "input/clickable.hpp"
#include "input/image_preview.hpp"
#include "input/interaction.hpp"
#include "input/journal_scroll.hpp"
#include "input/mouse_selection.hpp"
#include "input/plan_workbench_keys.hpp"
#include "input/request_focus.hpp"
#include "input/scroll_input.hpp"
#include "journal/journal_format.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/url_request.hpp"
#include "prompt/needs_input.hpp"
#include "prompt/prompt_send.hpp"
#include "screen/header_format.hpp"
#include "screen/prompt_dock.hpp"
#include "slash/panel_keys.hpp"
#include "tasks/dashboard_keys.hpp"
#include "tasks/tasks_strip.hpp"
#include "tasks/todo_board_paint.hpp"

namespace input {
namespace {

using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

bool left(const MouseEvent& e, MouseKind kind) { return e.kind == kind && e.button == MouseButton::Left; }

bool hit(const MouseEvent& e, const std::optional<termui::Rect>& r) {
  return clickable::point_in_rect(e.column, e.row, r);
}

// Compares the target under the pointer with the stored one, so the status is written once on
// entering a chip and not again for each move inside it. The meter flag is worked out afresh from
// the stored target on each call.
void hover(model::AppModel& m, const MouseEvent& e) {
  auto target = clickable::target_at(m, e.column, e.row);
  if (target != m.hovered_target) {
    // A route chip looks like a label: the status says a click acts on it.
    if (target && target->kind == clickable::ClickTargetKind::TextChip)
      m.status = interaction::composer_chip_hint(m, target->action);
    // The move comes after the hint, which still reads the target's action.
    m.hovered_target = std::move(target);
  }
  m.context_meter_hovered = m.hovered_target && m.hovered_target->kind == clickable::ClickTargetKind::HeaderContext;
}

// Left presses on the chrome's chips; true when one took the press.
bool press_chrome(model::AppModel& m, const MouseEvent& e) {
  // A stored block index past the end of the block list does not count as a hit; the press then
  // goes on to the tests below.
  if (hit(e, m.sticky_header_rect) && m.sticky_header_block && *m.sticky_header_block < m.blocks.size()) {
    m.selected = *m.sticky_header_block;
    m.follow_tail = false;
    m.note_selection_flash();
    m.scroll_selected_into_view();
    m.status = "sticky · selected turn · Tab for journal keys";
    return true;
  }
  if (hit(e, m.queue_send_now_rect)) {
    m.journal_focus = false;
    prompt_send::flush_queue_head_now(m);
    return true;
  }
  if (hit(e, m.queue_cancel_rect)) {
    m.journal_focus = false;
    prompt_send::cancel_prompt_queue(m);
    return true;
  }
  if (hit(e, m.tasks_strip_toggle_rect)) {
    tasks_strip::toggle_tasks_pane(m);
    return true;
  }
  // Tested before the strip's text, so a cell that lies in both closes the head item instead of
  // toggling the pane.
  if (hit(e, m.tasks_strip_close_rect)) {
    tasks_strip::close_tasks_strip_head(m, m.tasks_strip_close_item);
    return true;
  }
  if (hit(e, m.tasks_strip_text_rect)) {
    tasks_strip::toggle_tasks_pane(m);
    return true;
  }
  if (hit(e, m.responding_stop_rect)) {
    // The cancel message goes out first, then the local state is wound down at once without
    // waiting for an answer. With no turn running nothing is sent and only the status changes.
    if (m.running) {
      send_p2a("session.cancel", Json{{"reason", "strip_stop"}});
      m.awaiting_slash = false;
      m.journal_focus = false;
      m.stop_turn_locally();
      m.journal_selection = {};
      m.clear_completions();
      m.status = "cancelled · [stop]";
    } else {
      m.status = "not running";
    }
    return true;
  }
  if (hit(e, m.responding_bg_rect)) {
    // A pending permission is tested before the running state, so it blocks backgrounding whether
    // or not a turn runs. The request is sent, and the switcher opened, only when neither test
    // objects.
    if (m.pending_permission) {
      m.status = "resolve permission before backgrounding";
    } else if (!m.running) {
      m.status = "not running";
    } else {
      send_p2a("session.background", Json::object());
      m.open_task_switcher();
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
    // Without a place for the board the click toggles the side pane and returns before the board's
    // own visibility flag is touched, so that choice is kept for a layout with room.
    if (!todo_board_paint::board_has_place(m)) {
      // No board in this layout: the fraction opens the side pane instead.
      m.todos_pane_open = !m.todos_pane_open;
      // The dashboard is closed only when the pane opens; closing the pane does not bring it back.
      if (m.todos_pane_open) m.dashboard_open = false;
      m.status = m.todos_pane_open ? "todos pane · Ctrl+T close" : "todos pane closed";
      return true;
    }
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
    interaction::open_slash(m, "model", "header-combo",
                            model::t3(m.locale, "组合模型 · click", "model combo · click", "モデル構成 · click"));
    return true;
  }
  // After the strip's chips, so a chip inside the card wins.
  if (hit(e, m.responding_card_rect)) {
    // An absent count is read as 0. A count of 2 opens the needs-input panel; 0 or no count
    // toggles the dashboard.
    if (m.route.workers_needs_input.value_or(0) != 0) {
      needs_input::open_needs_input_panel(m, std::nullopt);
    } else {
      dashboard_keys::toggle_dashboard_pane(m);
    }
    return true;
  }
  if (hit(e, m.header_dashboard_chip_rect) || hit(e, m.header_workers_chip_rect)) {
    dashboard_keys::toggle_dashboard_pane(m);
    return true;
  }
  // The header as a whole is tested after its chips, otherwise it would swallow their presses. The
  // status speaks of context if either usage figure is present, else of the combo label if that is
  // not empty, else of the session in general.
  if (hit(e, m.header_rect)) {
    m.context_panel_open = true;
    const bool figures = m.route.ctx_used || m.route.ctx_pct;
    const std::string combo = header_format::display_combo_label(m.route, 40);
    m.status = figures ? "context · inspect" : !combo.empty() ? "route · " + combo : "session information";
    return true;
  }
  return false;
}

// A press in the prompt counts on this line of its own.
constexpr std::uint64_t kPromptLine = UINT64_MAX;

// Counts a left press on `line`: within 450 ms on the same line the count
// grows up to 3.
std::uint8_t count_click(model::AppModel& m, std::uint64_t line, std::uint64_t col) {
  // Only the line has to match, so the pointer may shift sideways between clicks. Each click is
  // timed from the one before: presses at 0, 300 and 600 ms on one line count 1, 2 and 3. A fourth
  // in time stays at 3, and a pause of 450 ms or more starts again at 1.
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
  // The result is a line of the whole journal and a column counted from the viewport's left edge.
  // A viewport without width, height or lines gives no position even when clamping, which is how
  // the zero width set by forget_click_geometry keeps stale positions out.
  const auto& v = m.journal_viewport;
  if (v.width == 0 || v.height == 0 || v.line_count == 0) return std::nullopt;
  const termui::Rect r{v.x, v.y, v.width, v.height};
  std::uint16_t col = e.column;
  std::uint16_t row = e.row;
  if (!r.contains({col, row})) {
    if (!clamp) return std::nullopt;
    // The right and bottom edges are exclusive, hence the minus one: with x 2 and width 80, column
    // 200 becomes 81.
    col = std::clamp<std::uint16_t>(col, r.x, static_cast<std::uint16_t>(r.right() - 1));
    row = std::clamp<std::uint16_t>(row, r.y, static_cast<std::uint16_t>(r.bottom() - 1));
  }
  const std::uint64_t line = std::min<std::uint64_t>(v.first_line + (row - r.y), v.line_count - 1);
  return std::pair{line, static_cast<std::uint16_t>(col - r.x)};
}

// The character under a column of a journal row, kept off its gutter.
std::uint64_t char_at(const std::vector<MouseRow>& rows, std::uint64_t line, std::uint16_t col, bool keep_off_gutter) {
  // The result counts characters, not display columns, and may equal n, the place after the last
  // character. The lower bound is capped at n so that the clamp's bounds cannot cross on a row
  // shorter than its gutter: with content_col 4, column 1 gives 4 on a long ASCII row but 3 on a
  // row of three characters.
  if (line >= rows.size()) return 0;
  const auto& row = rows[line];
  const std::size_t n = utf8::char_count(row.text);
  std::size_t c = selection::display_col_to_char_index(row.text, col);
  if (keep_off_gutter) c = std::clamp(c, std::min(n, row.content_col), n);
  return std::min(c, n);
}

// The prompt dock: place the caret, drag a selection, double and triple
// click. True when the event stops here.
bool route_prompt(model::AppModel& m, const MouseEvent& e) {
  auto& ps = m.prompt_selection;
  const auto index = [&] {
    return m.prompt_rect ? prompt_dock::prompt_hit_char_index(m, *m.prompt_rect, e.column, e.row) : std::nullopt;
  };
  // The prompt is treated as one line numbered 0, so only the column moves, and the caret goes
  // with it. The range counts as finished during the drag as soon as it is not empty.
  const auto move_head = [&](std::size_t i) {
    ps.head_line = 0;
    ps.head_col = i;
    ps.finished = !ps.empty();
    m.cursor = i;
  };
  // A journal drag held into the dock stays the journal's.
  if (hit(e, m.prompt_rect) && !(m.journal_selection.dragging && e.kind != MouseKind::Down)) {
    // An event that gets here drops the journal's focus, selection and autoscroll, even if no
    // character index is found for its cell.
    m.journal_focus = false;
    m.journal_selection = {};
    m.drag_autoscroll = false;
    const auto i = index();
    if (!i) return true;
    if (left(e, MouseKind::Drag) && ps.dragging) {
      move_head(*i);
    } else if (left(e, MouseKind::Up) && ps.dragging) {
      // The head has to reach the release cell before the drag is finalised, because finalising
      // copies the range as it stands.
      move_head(*i);
      finalize_prompt_drag(m);
    } else if (left(e, MouseKind::Down)) {
      const std::uint8_t count = count_click(m, kPromptLine, *i);
      m.history_index.reset();
      if (count == 1) {
        // Anchor and head start on the same character with dragging set; without that flag the
        // later drag and release events would be ignored.
        ps = {0, *i, 0, *i, true, false};
        m.cursor = *i;
      } else {
        apply_prompt_multi_click(m, *i, count);
      }
    }
    return true;
  }
  // A drag that has left the dock still belongs to the prompt. The head moves only when the cell
  // gives a character index, but the release finalises in either case, so the drag cannot stay
  // held.
  if (m.prompt_rect && ps.dragging && (left(e, MouseKind::Drag) || left(e, MouseKind::Up))) {
    if (const auto i = index()) move_head(*i);
    if (left(e, MouseKind::Up)) finalize_prompt_drag(m);
    return true;
  }
  return false;
}

// A plain click on a row whose block can unfold: unfold it.
bool click_expands(model::AppModel& m, const MouseRow& row, std::uint64_t col, bool row_chip_counts) {
  // The last argument sets how exact the click must be. A press passes false and has to land on
  // the chip itself; a release in place passes true, and the whole row counts if it holds a chip.
  // Unfolding clears the journal selection, which also ends a drag begun by the press.
  if (!row.block || !m.block_has_expandable_body(*row.block)) return false;
  if (!journal_format::expand_chip_hit(row.text, col) &&
      !(row_chip_counts && journal_format::line_has_expand_chip(row.text)))
    return false;
  m.selected = *row.block;
  m.expand_selected();
  m.journal_selection = {};
  return true;
}

// Acts by click count: three copies the line; two puts a user turn back into the prompt, unfolds a
// block or copies a word; one selects the block and starts a drag. The counts arrive one after
// another, so the actions for one and two have already run when the third press comes.
void press_journal(model::AppModel& m, const MouseEvent& e, const std::vector<MouseRow>& rows, std::uint64_t line,
                   std::uint64_t col) {
  auto& sel = m.journal_selection;
  m.follow_tail = false;
  m.prompt_selection = {};
  const std::uint8_t count = count_click(m, line, col);
  const MouseRow* row = line < rows.size() ? &rows[line] : nullptr;
  if (count == 3 && row) {
    const std::size_t n = utf8::char_count(row->text);
    // Skips the gutter or the continuation indent, whichever reaches further, but never past the
    // row's end: content_col 2 and continuation_col 4 start the copy at character 4.
    const std::size_t from = std::min(n, std::max(row->content_col, row->continuation_col));
    copy_line_range(m, line, row->text, from, scroll_input::content_col_end(row->text), "line copied");
    return;
  }
  if (count == 2 && row) {
    // A user turn goes back into the prompt; the draft it replaces stays
    // one ↑ away in the history.
    if (row->block && m.block_at(*row->block) && m.block_at(*row->block)->kind == model::BlockKind::User) {
      // Copied before the restore, which replaces the input. If the restore fails, the double
      // click goes on to unfolding or copying below.
      const std::string draft = m.input;
      if (m.restore_user_block_to_prompt_ex(*row->block, true)) {
        if (!utf8::trim(draft).empty() && draft != m.input) m.push_prompt_history(draft);
        m.journal_focus = false;
        return;
      }
    }
    // Unfolding comes before the word copy, so a double click copies a word only where the block
    // has no expandable body.
    if (row->block && m.block_has_expandable_body(*row->block)) {
      m.selected = *row->block;
      m.expand_selected();
      return;
    }
    const auto [from, to] = selection::word_bounds_at(row->text, col);
    copy_line_range(m, line, row->text, from, to, "word copied");
    return;
  }
  if (row && row->block) {
    // The block is selected before the chip test, so a single click marks it even when nothing
    // unfolds.
    m.selected = *row->block;
    if (click_expands(m, *row, col, false)) return;
  }
  // Equal ends are what route_journal later uses to tell a click from a drag, so both are set to
  // the pressed character.
  sel = {line, col, line, col, true, false};
  m.drag_autoscroll = true;
  m.drag_autoscroll_row = e.row;
}

// Handles what the chips and the prompt left over. Outside the viewport an event matters only
// while a journal drag is held, and then its position is clamped to the nearest edge; inside,
// releases, drags and presses are told apart after the position is known.
void route_journal(model::AppModel& m, const MouseEvent& e) {
  auto& sel = m.journal_selection;
  const bool inside = journal_hit(m, e, false).has_value();
  const bool button = left(e, MouseKind::Drag) || left(e, MouseKind::Up);
  if (!inside) {
    if (!sel.dragging) {
      // The last frame had no dock to take this release.
      if (left(e, MouseKind::Up)) finalize_prompt_drag(m);
      return;
    }
    if (!button) return;
    journal_scroll::apply_journal_drag_autoscroll(m, e.row);
    // Even clamping finds no position in an empty viewport. A release must still finish the
    // selection there, with the head where it was last set, or the drag would stay held.
    if (!journal_hit(m, e, true)) {
      if (left(e, MouseKind::Up)) finish_journal_selection(m, journal_entries_for_mouse(m));
      return;
    }
  } else if (sel.dragging && left(e, MouseKind::Drag)) {
    journal_scroll::apply_journal_drag_autoscroll(m, e.row);
  }
  const auto pos = journal_hit(m, e, true);
  if (!pos) return;
  const auto rows = journal_entries_for_mouse(m);
  const auto [line, c] = *pos;
  const std::uint64_t col = char_at(rows, line, c, true);
  if (left(e, MouseKind::Up)) {
    m.drag_autoscroll = false;
    if (!sel.dragging) return;
    // A release on the anchor with nothing selected is a click. The image chip gets it first, then
    // the expand chip; if neither takes it, finish_journal_selection discards the empty range.
    if (sel.anchor_line == line && sel.anchor_col == col && sel.empty() && line < rows.size()) {
      if (image_preview::handle_image_chip_click(m, rows[line].text, col)) {
        sel = {};
        return;
      }
      if (click_expands(m, rows[line], col, true)) return;
    }
    sel.head_line = line;
    sel.head_col = col;
    finish_journal_selection(m, rows);
  } else if (left(e, MouseKind::Drag) && sel.dragging) {
    m.drag_autoscroll = true;
    m.drag_autoscroll_row = e.row;
    sel.head_line = line;
    sel.head_col = col;
    sel.finished = !sel.empty();
  } else if (left(e, MouseKind::Down)) {
    press_journal(m, e, rows, line, col);
  }
}

// A pointer move while a journal drag is held extends the selection.
void extend_on_move(model::AppModel& m, const MouseEvent& e) {
  m.drag_autoscroll_row = e.row;
  journal_scroll::apply_journal_drag_autoscroll(m, e.row);
  const auto pos = journal_hit(m, e, true);
  if (!pos) return;
  const auto rows = journal_entries_for_mouse(m);
  auto& sel = m.journal_selection;
  sel.head_line = pos->first;
  // Passes false, unlike route_journal, so during a plain move the head may enter the gutter. The
  // copy functions cut the gutter off again for ordinary text.
  sel.head_col = char_at(rows, pos->first, pos->second, false);
  sel.finished = !sel.empty();
}

// With the context panel open each wheel event comes here: over a prompt
// taller than its dock it moves the prompt's caret, else one journal notch.
// Over the panel overlay: the wheel steps through the shown rows, a press
// closes it or acts on a row as Enter does; nothing else reaches below.
void route_panel(model::AppModel& m, const MouseEvent& e) {
  if (e.kind == MouseKind::ScrollUp || e.kind == MouseKind::ScrollDown) {
    // The wheel steps through the visible indices, not the full row list: with rows 1, 4 and 7
    // visible and 4 selected, down gives 7 and up gives 1. At either end, or when the selected row
    // is not visible, nothing changes.
    const std::vector<std::size_t> visible = m.panel_visible_indices();
    const auto at = std::find(visible.begin(), visible.end(), m.panel.selected);
    if (at == visible.end()) return;
    if (e.kind == MouseKind::ScrollDown && at + 1 != visible.end()) m.panel.selected = *(at + 1);
    if (e.kind == MouseKind::ScrollUp && at != visible.begin()) m.panel.selected = *(at - 1);
    return;
  }
  if (!left(e, MouseKind::Down)) return;
  if (hit(e, m.panel_close_rect)) {
    panel_keys::close_panel(m);
    return;
  }
  for (const auto& [rect, index] : m.panel_row_targets) {
    if (!clickable::point_in_rect(e.column, e.row, rect)) continue;
    // The target's index comes from stored geometry, so it is checked against the present rows.
    // The selection is set before Enter is passed on, since Enter is to act on the pressed row.
    if (index < m.panel.rows.size()) {
      m.panel.selected = index;
      panel_keys::handle_panel_key(m, termui::KeyCode(termui::Key::Enter));
    }
    return;
  }
}

void route_wheel(model::AppModel& m, const MouseEvent& e) {
  const bool up = e.kind == MouseKind::ScrollUp;
  if (hit(e, m.prompt_rect) && !m.input.empty()) {
    const auto& r = *m.prompt_rect;
    // Sets 8 columns aside and never wraps below 8: width 80 gives 72, width 10 gives 8. Comparing
    // before subtracting keeps the unsigned value from wrapping around on a narrow dock.
    const std::size_t wrap = std::max<std::size_t>(r.width > 8 ? r.width - 8u : 0u, 8);
    const std::size_t rows = m.draft_display_rows(wrap).size();
    // Two rows of the dock's height are not counted: height 5 leaves 3, so a draft of four display
    // rows moves the caret and one of three leaves the wheel to the journal.
    if (rows > std::max<std::size_t>(r.height > 2 ? r.height - 2u : 0u, 1)) {
      m.journal_focus = false;
      const std::size_t per_notch = std::clamp<std::size_t>(m.scroll_lines.value_or(1), 1, 10);
      // A notch up moves the caret up unless scrolling is inverted. The return below applies even
      // if the caret could not move, so a wheel at the draft's end does not spill into the
      // journal.
      if (m.cursor_move_display_rows(up != m.invert_scroll ? -1 : 1, per_notch, wrap)) {
        m.prompt_selection = {};
        m.status = "prompt scroll · wheel / PgUp PgDn · Alt+↑↓ journal";
      }
      return;
    }
  }
  journal_scroll::apply_journal_wheel(m, up, 1);
}

}  // namespace

bool route_mouse(model::AppModel& m, const MouseEvent& e) {
  if (m.screen != Screen::Session) {
    if (left(e, MouseKind::Down)) home_keys::click(m, e.column, e.row);
    // On other screens a move asks for no redraw, while other events do, whether or not they hit
    // something.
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
    // Compares with the copies taken before the move. Moving within one target, with no selection
    // held or finished and no scrolling, returns false and saves a redraw.
    return m.hovered_target != hovered || m.context_meter_hovered != meter || sel.dragging || sel.finished ||
           m.journal_selection.dragging || prompt_sel.dragging || prompt_sel.finished || m.prompt_selection.dragging ||
           m.journal_selection != sel || m.prompt_selection != prompt_sel || m.journal_scroll != scroll;
  }
  // A press withdraws an answer key held on the request box.
  if (e.kind == MouseKind::Down) request_focus::drop_hold(m);
  // The first condition that holds ends the chain, so the order decides who wins. The branches
  // with empty bodies have done their work in the condition itself.
  if (m.panel_open() && m.panel_overlay) {
    route_panel(m, e);
  } else if (m.plan_workbench.open) {
    plan_workbench_keys::handle_mouse(m, e);
  } else if (permission::route_url_mouse(m, e)) {
    // a press, drag or release on the URL of a URL request
  } else if (request_focus::take_click(m, e)) {
    // a click on the box turned to it
  } else if (e.kind == MouseKind::ScrollUp || e.kind == MouseKind::ScrollDown) {
    route_wheel(m, e);
  } else if (!(left(e, MouseKind::Down) && press_chrome(m, e)) && !interaction::handle_composer_chip_mouse(m, e) &&
             !route_prompt(m, e)) {
    // Reached only when the chrome, the composer chips and the prompt have all declined. The
    // chrome is asked about left presses alone; drags and releases start at the composer chips.
    route_journal(m, e);
  }
  return true;
}

void forget_click_geometry(model::AppModel& m) {
  // A rectangle tested for presses belongs in this list; one left out would match clicks against
  // the old layout until the next frame.
  for (auto* r :
       {&m.header_rect, &m.header_dashboard_chip_rect, &m.header_workers_chip_rect, &m.header_context_chip_rect,
        &m.header_todo_chip_rect, &m.header_combo_hit, &m.sticky_header_rect, &m.responding_stop_rect,
        &m.responding_bg_rect, &m.responding_down_rect, &m.responding_card_rect, &m.tasks_strip_toggle_rect,
        &m.tasks_strip_close_rect, &m.tasks_strip_text_rect, &m.queue_send_now_rect, &m.queue_cancel_rect,
        &m.prompt_rect, &m.route_title_rect, &m.panel_close_rect}) {
    r->reset();
  }
  m.composer_chip_hits.clear();
  m.panel_row_targets.clear();
  m.permission_url_rows.reset();
  m.permission_box_rect.reset();
  m.home_item_rects.clear();
  // The journal keeps its rows and scroll; only positions on it are stale.
  m.journal_viewport.width = 0;
}

}  // namespace input
