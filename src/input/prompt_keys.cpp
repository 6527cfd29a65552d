#include "input/prompt_keys.hpp"

#include <algorithm>
#include <chrono>

#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"
#include "input/interaction.hpp"
#include "input/image_preview.hpp"
#include "input/journal_keys.hpp"
#include "input/journal_scroll.hpp"
#include "input/key_match.hpp"
#include "input/key_table.hpp"
#include "input/plan_workbench_keys.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/image_attach.hpp"
#include "prompt/prompt_send.hpp"
#include "slash/completion_keys.hpp"
#include "slash/quick_open_keys.hpp"
#include "tasks/todo_board_paint.hpp"
#include "tasks/dashboard_keys.hpp"

#include <nlohmann/json.hpp>

namespace prompt_keys {
namespace {

using namespace std::chrono_literals;
using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

using namespace key_match;
bool blank(const std::string& s) { return utf8::trim(s).empty(); }

void newline(model::AppModel& m) {
  m.journal_focus = false;
  m.leave_history_browsing();
  m.prompt_selection = {};
  m.insert_str_at_cursor("\n");
  m.refresh_slash_or_at_completions();
}

// Ctrl+J and the line-feed and return characters with Ctrl, either focus.
bool newline_chord(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !char_in(k, U"\n\rJj")) return false;
  newline(m);
  return true;
}

void send_now_or_submit(model::AppModel& m) {
  if (m.running) {
    prompt_send::send_interject(m);
  } else {
    prompt_send::submit_prompt(m);
  }
}

// Ctrl+U and the prompt's Ctrl line-editing letters; false passes the key on.
bool line_editing(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k)) return false;
  if (char_in(k, U"Uu")) {
    m.clear_input_draft();
    m.status = "draft cleared · Ctrl+U";
    return true;
  }
  if (m.journal_focus) return false;
  if (char_in(k, U"Aa")) {
    m.cursor_home();
  } else if (char_in(k, U"Dd")) {
    m.delete_forward_at_cursor();
    m.refresh_slash_or_at_completions();
  } else if (char_in(k, U"Ee")) {
    m.cursor_end();
  } else if (char_in(k, U"Kk")) {
    m.kill_to_end();
    m.status = "kill → end (Ctrl+K)";
  } else if (char_in(k, U"Ww")) {
    m.kill_word_before();
    m.refresh_slash_or_at_completions();
    m.status = "word deleted (Ctrl+W)";
  } else {
    return false;
  }
  return true;
}

// Ctrl+e in the journal (with no panel to go back to) or Alt+t anywhere.
bool thinking_toggle(model::AppModel& m, const KeyEvent& k) {
  const bool journal_e = ctrl(k) && k.code.is_char('e') && m.journal_focus && m.panel_stack.empty();
  if (!journal_e && !(alt(k) && k.code.is_char('t'))) return false;
  m.set_show_thinking(!m.show_thinking);
  // The switch holds for this run even when the preference cannot be saved.
  if (!m.headless) (void)pager_config::persist_show_thinking(m.show_thinking);
  return true;
}

// Alt+o: the engine switches the fast model and reports the new route.
bool fast_model(model::AppModel& m, const KeyEvent& k) {
  if (!alt(k) || !k.code.is_char('o')) return false;
  send_p2a("prefs.toggle_fast", Json::object());
  m.status = "fast model…";
  return true;
}

// "?" on an empty draft opens the palette, from either focus and over the
// dashboard; typed into a draft, or into a field that has the keys (a
// search query, a dashboard filter or name, plan notes), it is text.
bool question_mark(model::AppModel& m, const KeyEvent& k) {
  if (!char_in(k, U"?") || !m.input.empty()) return false;
  const bool field = m.history_search_query || (m.search_active && m.search_typing) ||
                     (m.dashboard_open && (m.dashboard_search_active || m.dashboard_rename_active)) ||
                     (m.plan_workbench.open && (m.plan_workbench.focus == plan_workbench::PlanFocus::ReviseNotes ||
                                                m.plan_workbench.focus == plan_workbench::PlanFocus::Comment));
  if (field) return false;
  m.open_command_palette();
  return true;
}

// Ctrl+t walks the todo views: board, then board and side pane, then none.
// Without todos, or where the layout has no board, only the side pane
// toggles: the status never names a board the screen does not show.
bool todos_cycle(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !k.code.is_char('t')) return false;
  if (m.minimal) {  // minimal chrome has neither the board nor the side pane
    m.status = "todos · not shown in minimal chrome";
    return true;
  }
  if ((m.todo_total == 0 && m.todo_lines.empty()) || !todo_board_paint::board_has_place(m)) {
    m.todos_pane_open = !m.todos_pane_open;
    if (m.todos_pane_open) m.dashboard_open = false;
    m.status = m.todos_pane_open ? "todos pane · Ctrl+T close" : "todos pane closed";
  } else if (!m.todo_board_visible) {
    m.todo_board_visible = true;
    m.todos_pane_open = false;
    m.status = "todos board · Ctrl+T again for side pane";
  } else if (!m.todos_pane_open) {
    m.todos_pane_open = true;
    m.dashboard_open = false;
    m.status = "todos side pane · Ctrl+T close";
  } else {
    m.todo_board_visible = false;
    m.todos_pane_open = false;
    m.status = "todos collapsed";
  }
  return true;
}

// Ctrl+; : the queue panel, and the engine is told it is looked at.
bool queue_panel(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !k.code.is_char(';')) return false;
  m.open_prompt_queue_panel();
  send_p2a("prompt.queue.open", Json::object());
  return true;
}

// Ctrl/Alt+I and Ctrl+Tab send now from the prompt; the journal lets them by.
bool send_now_chord(model::AppModel& m, const KeyEvent& k) {
  const bool chord = ((ctrl(k) || alt(k)) && char_in(k, U"Ii")) || (ctrl(k) && k.code.key == Key::Tab);
  if (!chord || m.journal_focus) return false;
  send_now_or_submit(m);
  return true;
}

// Up/Down: rows of a multi-row draft first, then the history.
bool up_down(model::AppModel& m, const KeyEvent& k) {
  if ((k.code.key != Key::Up && k.code.key != Key::Down) || shift(k) || ctrl(k) || alt(k)) return false;
  const bool up = k.code.key == Key::Up;
  if (!m.journal_focus && !m.history_index && m.completions.empty() && !m.input.empty()) {
    if (m.cursor_move_display_rows(up ? -1 : 1, 1, prompt_wrap_width(m))) {
      m.prompt_selection = {};
      return true;
    }
    if (!up) return true;
  }
  if (m.wants_prompt_history_keys()) {
    if (up) {
      m.history_prev();
    } else {
      m.history_next();
    }
    return true;
  }
  return false;
}

bool history_search_start(model::AppModel& m, const KeyEvent& k) {
  if (!ctrl(k) || !char_in(k, U"Rr") || m.journal_focus) return false;
  m.history_search_backward();
  return true;
}

bool history_search_typing(model::AppModel& m, const KeyEvent& k) {
  if (m.journal_focus || !m.history_search_query || ctrl(k) || alt(k)) return false;
  if (k.code.key == Key::Char && !is_control(k.code.ch)) {
    m.history_search_type(k.code.ch);
    return true;
  }
  if (k.code.key == Key::Backspace) {
    m.history_search_backspace();
    return true;
  }
  return false;
}

// One press undoes one thing: a running turn, an awaited slash answer, a
// history browse, a selection, the journal focus; only then does a double
// press clear the draft (which keeps it in the history).
void esc_ladder(model::AppModel& m) {
  const auto now = m.clock.now();
  if (m.running) {
    m.esc_pressed_at.reset();
    if (m.journal_selection.finished || m.journal_selection.dragging) {
      m.journal_selection = {};
      m.status = "selection cleared · Esc again cancel · draft kept";
    } else if (m.journal_focus) {
      m.journal_focus = false;
      m.status = "prompt · Esc cancel (keeps draft) · Ctrl+C clear then cancel";
    } else {
      send_p2a("session.cancel", Json{{"reason", "user_esc"}});
      m.journal_focus = false;
      m.stop_turn_locally();
      m.esc_cancel_grace_until = now + 1s;
      m.status = blank(m.input) ? "cancelled · back to dialogue" : "cancelled · draft kept · Enter to re-send or edit";
    }
    return;
  }
  if (m.awaiting_slash) {
    m.esc_pressed_at.reset();
    m.clear_awaiting_slash();
    m.status = "slash dismissed";
  } else if (m.history_search_query || m.history_index) {
    m.esc_pressed_at.reset();
    m.history_close();
  } else if (m.journal_selection.finished || m.journal_selection.dragging) {
    m.esc_pressed_at.reset();
    m.journal_selection = {};
    m.status = "selection cleared";
  } else if (m.journal_focus) {
    m.esc_pressed_at.reset();
    m.journal_focus = false;
    m.status = "prompt";
  } else if (m.prompt_selection.finished || m.prompt_selection.dragging) {
    m.esc_pressed_at.reset();
    m.prompt_selection = {};
    m.status = "prompt selection cleared";
  } else if (!m.input.empty()) {
    if (m.consume_esc_double()) {
      if (!utf8::trim_start(m.input).starts_with('/')) m.push_prompt_history(m.input);
      m.clear_input_draft();
      m.status = "prompt cleared · Esc×2 restore prior turn";
    } else {
      m.status = "Esc again to clear prompt";
    }
  } else if (m.shell_mode) {
    m.esc_pressed_at.reset();
    m.shell_mode = false;
    m.status = "shell mode off";
  } else if (m.esc_cancel_grace_until && now < *m.esc_cancel_grace_until) {
    m.esc_pressed_at.reset();
  } else if (m.consume_esc_double()) {
    m.open_esc_rewind();
  } else {
    m.status = "Esc again: rewind message · /home menu · /exit quit";
  }
}

void enter(model::AppModel& m, const KeyEvent& k) {
  if (ctrl(k)) {
    if (!m.running) {
      // Named by the keys every terminal sends, not the chord just pressed.
      m.status = key_table::fill("send now: {send-now} mid-turn · new line: {newline} / {alt-enter}");
    } else if (!blank(m.input)) {
      prompt_send::send_interject(m);
    } else if (!m.prompt_queue.empty()) {
      prompt_send::flush_queue_head_now(m);
    } else {
      m.status = "send now · type a message or queue with Enter first";
    }
  } else if (shift(k) || alt(k)) {
    if (m.multiline) {
      prompt_send::submit_prompt(m);
    } else {
      newline(m);
    }
  } else if (image_preview::try_composer_image_preview(m)) {
    // The caret was on an image chip: Enter opened it.
  } else if (!m.multiline || (m.running && blank(m.input) && !m.prompt_queue.empty())) {
    prompt_send::submit_prompt(m);
  } else {
    m.insert_str_at_cursor("\n");
    m.refresh_slash_or_at_completions();
  }
}

// Ctrl+V (or Super+V) in the prompt attaches the desktop clipboard's image;
// without one the key goes on and types its letter.
bool clipboard_image_key(model::AppModel& m, const KeyEvent& k) {
  if (!(ctrl(k) || has(k, KeyModifiers::Super)) || !char_in(k, U"Vv")) return false;
  if (m.journal_focus || m.panel_open()) return false;
  return image_attach::try_attach_os_clipboard_image(m);
}

// Alt+Up/Down hand the journal the focus and step its selection; while the
// history is browsed only the step back (older) stays open.
void journal_step(model::AppModel& m, const KeyEvent& k) {
  const bool up = k.code.key == Key::Up;
  if (shift(k) || !alt(k) || (!up && m.history_index)) return;
  m.journal_focus = true;
  if (up) {
    m.select_prev();
  } else {
    m.select_next();
  }
  m.status = "scrollback · type or Enter → prompt";
}

void prompt_focus_table(model::AppModel& m, const KeyEvent& k) {
  switch (k.code.key) {
    case Key::Backspace:
      if (ctrl(k) && blank(m.input) && !m.prompt_queue.empty()) {
        prompt_send::cancel_prompt_queue(m);
      } else {
        m.leave_history_browsing();
        m.backspace_at_cursor();
        m.refresh_slash_or_at_completions();
      }
      return;
    case Key::Enter:
      enter(m, k);
      return;
    case Key::Left:
      m.cursor_left();
      return;
    case Key::Right:
      m.cursor_right();
      return;
    case Key::Home:
      m.cursor_home();
      return;
    case Key::End:
      m.cursor_end();
      return;
    case Key::Up:
    case Key::Down:
      journal_step(m, k);
      return;
    case Key::PageUp:
    case Key::PageDown: {
      if (m.history_index || !m.completions.empty()) return;
      const bool up = k.code.key == Key::PageUp;
      if (!scroll_prompt_page(m, up ? -1 : 1)) journal_scroll::scroll_journal_page(m, up ? 1 : -1);
      return;
    }
    case Key::Delete:
      m.delete_forward_at_cursor();
      m.refresh_slash_or_at_completions();
      return;
    case Key::Char:
      if (is_control(k.code.ch)) return;
      if (key_match::letter_chord(k)) {
        m.status = key_match::no_action_status(k);
        return;
      }
      m.leave_history_browsing();
      if (k.code.ch == U'!' && !m.shell_mode && m.cursor == 0 && m.input.empty() && m.completions.empty()) {
        m.shell_mode = true;
        m.status = "shell mode · type a command · Enter run · Esc exit";
        return;
      }
      m.insert_char_at_cursor(k.code.ch);
      m.refresh_slash_or_at_completions();
      return;
    default:
      return;
  }
}

}  // namespace

std::size_t prompt_wrap_width(const model::AppModel& m) {
  const std::size_t w = m.prompt_rect ? m.prompt_rect->width : m.width;
  return std::max<std::size_t>(w > 8 ? w - 8 : 0, 8);
}

bool scroll_prompt_page(model::AppModel& m, std::int32_t dir) {
  if (m.input.empty() || dir == 0) return false;
  const std::size_t w = prompt_wrap_width(m);
  std::size_t g = 8;
  if (m.prompt_rect) {
    g = std::max<std::size_t>(m.prompt_rect->height > 2 ? m.prompt_rect->height - 2 : 0, 1);
  } else if (m.width != 0 && m.width < 40) {
    g = 3;
  } else if (m.width != 0 && m.width < 60) {
    g = 5;
  }
  const std::size_t n = m.draft_display_rows(w).size();
  if (g >= n) return false;
  const std::size_t step = std::min<std::size_t>(std::max<std::size_t>(g - 1, 1), 12);
  if (!m.cursor_move_display_rows(dir, step, w)) return false;
  m.prompt_selection = {};
  const auto v = m.compute_prompt_viewport(w, g);
  m.status = "prompt · row " + std::to_string(v.cursor_line + 1) + "/" + std::to_string(std::max<std::size_t>(n, 1)) +
             " · ↑↓ line · PgUp/PgDn page · Alt+↑↓ journal";
  return true;
}

void handle_session_key(model::AppModel& m, const KeyEvent& k) {
  // One step per line, in this order; a step that takes the key ends it.
  // First: draft clearing and line editing, the rewind picker and the file
  // quick-open (each takes every key while open), Ctrl+o, the palette keys,
  // the thinking and fast-model toggles, the plan workbench, the todo views,
  // the dashboard toggle and the dashboard's own keys. Over an open plan its
  // Ctrl keys come first: the draft they would edit lies under it.
  if (!m.esc_rewind_open && !m.file_quick_open && plan_workbench_keys::handle_chord(m, k)) return;
  if (line_editing(m, k)) return;
  if (m.esc_rewind_open) {
    journal_keys::handle_esc_rewind_key(m, k);
    return;
  }
  if (m.file_quick_open) {
    quick_open_keys::handle_file_quick_open_key(m, k);
    return;
  }
  if (ctrl(k) && shift(k) && char_in(k, U"Pp")) {
    m.open_file_quick_open();
    return;
  }
  if (question_mark(m, k)) return;
  if (journal_keys::handle_ctrl_o(m, k)) return;
  if (thinking_toggle(m, k)) return;
  if (fast_model(m, k)) return;
  if (plan_workbench_keys::handle_key(m, k)) return;
  if (todos_cycle(m, k)) return;
  if (dashboard_keys::handle_toggle_key(m, k)) return;
  if (dashboard_keys::handle_key(m, k)) return;
  // Then the tail: Ctrl+m, Ctrl+. and Ctrl+X, Ctrl+;, send-now, Space,
  // Ctrl+, , Ctrl+l, Shift+Tab, F2, Alt+V, Up and Down, Ctrl+R, the journal
  // search and side-question keys, history-search typing, Ctrl+S, the
  // completion popup, Tab, Ctrl+V, the copy keys, the newline chords, Esc,
  // and last the focus tables.
  if (journal_keys::handle_mode_chords(m, k)) return;
  if (queue_panel(m, k)) return;
  if (send_now_chord(m, k)) return;
  if (journal_keys::handle_focus_and_settings_keys(m, k)) return;
  if (interaction::handle_tempo_key(m, k.code, k.modifiers)) return;
  if (up_down(m, k)) return;
  if (history_search_start(m, k)) return;
  if (journal_keys::handle_search_keys(m, k)) return;
  if (history_search_typing(m, k)) return;
  if (journal_keys::handle_ctrl_s(m, k)) return;
  if (completion_keys::handle_completion_popup_key(m, k)) return;
  if (journal_keys::handle_tab(m, k)) return;
  if (clipboard_image_key(m, k)) return;
  if (journal_keys::handle_copy_keys(m, k)) return;
  if (newline_chord(m, k)) return;
  if (k.code.key == Key::Esc) {
    esc_ladder(m);
    return;
  }
  // Every ordinary key breaks an Esc double press.
  m.esc_pressed_at.reset();
  // Over an open plan no chord's letter lands in the draft either.
  if (m.plan_workbench.open && k.code.key == Key::Char) return;
  if (m.journal_focus) {
    journal_keys::handle_journal_focus_key(m, k);
  } else {
    prompt_focus_table(m, k);
  }
}

}  // namespace prompt_keys
