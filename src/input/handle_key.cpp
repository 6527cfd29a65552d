#include "input/handle_key.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "home/home_keys.hpp"
#include "home/project_pick_keys.hpp"
#include "input/key_match.hpp"
#include "input/mouse_capture.hpp"
#include "input/prompt_keys.hpp"
#include "input/request_focus.hpp"
#include "input/terminal_family.hpp"
#include "input/typing_guard.hpp"
#include "input/viewer_keys.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_editor.hpp"
#include "prompt/prompt_send.hpp"
#include "slash/panel_keys.hpp"
#include "tasks/dashboard_keys.hpp"

#include <nlohmann/json.hpp>

namespace input {
namespace {

using namespace std::chrono_literals;
using terminal_family::TerminalFamily;
using termui::Key;
using termui::KeyEvent;
using termui::KeyModifiers;

bool within(const std::optional<model::Instant>& first, model::Instant now, std::chrono::nanoseconds span) {
  return first && now - *first < span;
}

using key_match::has;
bool ctrl_char(const KeyEvent& k, std::u32string_view chars) {
  return has(k, KeyModifiers::Ctrl) && k.code.key == Key::Char && chars.find(k.code.ch) != std::u32string_view::npos;
}
bool is_f2(const KeyEvent& k) { return k.code == termui::KeyCode::F(2); }

// The quit chord: Ctrl+Q, and Ctrl+D in editor terminals.
bool quit_key(const KeyEvent& k, TerminalFamily family) {
  return ctrl_char(k, U"Qq") || (family == TerminalFamily::EditorTerminal && ctrl_char(k, U"Dd"));
}

// A Ctrl or Alt letter on the panel screen never types it (a filter or an
// edit would take it as text): Ctrl+J and Ctrl+K move, like the arrows.
void panel_letter_chord(model::AppModel& m, const KeyEvent& k) {
  if (ctrl_char(k, U"Jj")) {
    panel_keys::handle_panel_key(m, termui::KeyCode(Key::Down));
  } else if (ctrl_char(k, U"Kk")) {
    panel_keys::handle_panel_key(m, termui::KeyCode(Key::Up));
  } else {
    m.status = key_match::no_action_status(k);
  }
}

// Over the session screen the overlay keeps every key from the session
// behind it: of the chords only its close keys act. Quitting or Ctrl+C there
// would act on a turn and a draft the user cannot see, so they say how to
// get back to them instead (F2: a plain terminal sends no Ctrl+, or Ctrl+.).
void panel_overlay_key(model::AppModel& m, const KeyEvent& k, TerminalFamily family) {
  if (is_f2(k) || ctrl_char(k, U",.")) {
    panel_keys::close_panel(m);
  } else if (quit_key(k, family) || ctrl_char(k, U"c")) {
    m.status = key_match::chord_label(k) + " · panel open · F2 closes it first";
  } else if (key_match::letter_chord(k)) {
    m.status = key_match::no_action_status(k);
  } else if (!has(k, KeyModifiers::Ctrl) && !has(k, KeyModifiers::Alt) && !has(k, KeyModifiers::Super)) {
    panel_keys::handle_panel_key(m, k.code);
  }
}

void panel_screen_key(model::AppModel& m, const KeyEvent& k) {
  if (is_f2(k)) {
    panel_keys::close_panel(m);
  } else if (ctrl_char(k, U".") || (ctrl_char(k, U"Pp") && m.panel.id == "command-palette")) {
    // Ctrl+P, which opened the palette, closes it again.
    panel_keys::step_out_of_panel(m);
  } else if (key_match::letter_chord(k)) {
    panel_letter_chord(m, k);
  } else {
    panel_keys::handle_panel_key(m, k.code);
  }
}

void quit_chord(model::AppModel& m, bool editor, model::Instant now) {
  if (within(m.last_ctrl_q, now, model::kQuitArm)) {
    m.quit = true;
    return;
  }
  m.last_ctrl_q = now;
  m.status = editor ? model::kQuitAgainEditor : model::kQuitAgain;
}

void new_session_chord(model::AppModel& m, model::Instant now) {
  if (within(m.last_ctrl_n, now, 1s)) {
    m.last_ctrl_n.reset();
    m.enter_session();
    m.clear_input_draft();
    send_p2a("ui.action", Json{{"action", "new_session"}});
    m.status = "new session…";
    return;
  }
  m.last_ctrl_n = now;
  m.status = "Ctrl+N again to start a new session";
}

// Each press undoes one thing (draft, turn, awaited slash answer, journal
// focus); only a press with nothing left to undo, soon after the last one,
// quits. The draft and the focus count only where they are shown: a panel
// or the viewer never clears a draft the user cannot see.
void ctrl_c_ladder(model::AppModel& m, model::Instant now) {
  const bool again = within(m.last_ctrl_c, now, 2s);
  const bool draft_shown = m.screen == Screen::Session || m.screen == Screen::Home;
  if (draft_shown && (m.history_index || m.history_search_query)) {
    // A recalled entry is not the user's draft: bring that back, not clear it.
    m.history_close();
    m.journal_focus = false;
    set_mouse_capture_active();
    m.last_ctrl_c = now;
    m.status = "history closed · draft restored · Ctrl+C again to clear";
  } else if (draft_shown && !m.input.empty()) {
    m.clear_input_draft();
    m.journal_focus = false;
    set_mouse_capture_active();
    m.last_ctrl_c = now;
    m.status = m.running ? "draft cleared · Ctrl+C cancel turn · again quit" : "draft cleared · Ctrl+C again to quit";
  } else if (m.running) {
    send_p2a("session.cancel", Json{{"reason", "user_ctrl_c"}});
    m.awaiting_slash = false;
    m.journal_focus = false;
    m.stop_turn_locally();
    set_mouse_capture_active();
    m.journal_selection = {};
    m.clear_completions();
    m.last_ctrl_c = now;
    // A full-screen panel or the viewer stays open: only the session screen
    // is back at the dialogue.
    m.status = m.screen == Screen::Session ? "cancelled · back to dialogue · Ctrl+C again to quit"
                                           : "turn cancelled · Ctrl+C again to quit";
  } else if (m.awaiting_slash) {
    m.clear_awaiting_slash();
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = "slash dismissed · Ctrl+C again to quit";
  } else if (m.journal_focus && m.screen == Screen::Session) {
    m.journal_focus = false;
    set_mouse_capture_active();
    m.last_ctrl_c = now;
    m.status = "prompt · Ctrl+C again to quit";
  } else if (again) {
    m.quit = true;
  } else {
    m.last_ctrl_c = now;
    m.status = "Ctrl+C again to quit";
  }
}

// Quit, new session and Ctrl+C, on every screen; false passes the key on.
bool global_chord(model::AppModel& m, const KeyEvent& k, TerminalFamily family, model::Instant read_at) {
  const bool editor = family == TerminalFamily::EditorTerminal;
  if (quit_key(k, family)) {
    quit_chord(m, editor, read_at);
    return true;
  }
  if (ctrl_char(k, U"Gg") && m.screen == Screen::Session) {
    prompt_editor::ctrl_g(m);
    return true;
  }
  if (ctrl_char(k, U"Nn")) {
    new_session_chord(m, read_at);
    return true;
  }
  if (ctrl_char(k, U"c")) {
    ctrl_c_ladder(m, read_at);
    return true;
  }
  return false;
}

}  // namespace

void handle_key(model::AppModel& m, const KeyEvent& key) { handle_key(m, key, m.clock.now()); }

void handle_key(model::AppModel& m, const KeyEvent& key, model::Instant read_at) {
  if (key.kind == termui::KeyKind::Release) return;
  // A printable key is typing, which a request coming up now must not take
  // for an answer. The surfaces that answer (a request box turned to, the
  // open workbench) tell their typing from their own keys themselves.
  const bool workbench = m.plan_workbench.open && m.screen == Screen::Session && !(m.panel_overlay && m.panel_open());
  const bool box_keys = m.pending_permission && m.permission_has_keys;
  if (typing_guard::printable(key) && !box_keys && !workbench) typing_guard::note_typed(m);
  // A deletion or a stop waits for its one confirming key: whatever else
  // comes first withdraws it, so it never fires after its question is gone.
  if (home_keys::withdraw_unconfirmed_delete(m, key) || dashboard_keys::withdraw_unconfirmed_arm(m, key)) return;
  // Read afresh for every key: a changed TERM_PROGRAM counts at once.
  const TerminalFamily family = terminal_family::current();
  // Text typed on a request box is in the draft: an Enter typed with it
  // was meant for the box, and sends nothing, whether the box is still up.
  if (request_focus::take_typed_burst(m, key)) return;
  if (m.pending_permission) {
    // Quitting answers nothing, so the quit chord stays a way out of any
    // request, and withdraws an answer key still held.
    if (quit_key(key, family)) {
      request_focus::drop_hold(m);
      quit_chord(m, family == TerminalFamily::EditorTerminal, read_at);
      return;
    }
    // Until the user turns to the box every key is the prompt's, as if no
    // request were waiting.
    if (request_focus::take_key(m, key)) return;
  }
  if (m.panel_overlay && m.panel_open()) {
    panel_overlay_key(m, key, family);
    return;
  }
  // A running shell command takes Ctrl+C and Esc before anything else.
  if (m.shell_job && (ctrl_char(key, U"c") || key.code.key == Key::Esc)) {
    prompt_send::interrupt_shell_job(m);
    return;
  }
  if (global_chord(m, key, family, read_at)) return;
  switch (m.screen) {
    case Screen::Session:
      prompt_keys::handle_session_key(m, key);
      return;
    case Screen::Panel:
      panel_screen_key(m, key);
      return;
    case Screen::Viewer:
      viewer_keys::handle_viewer_key(m, key.code);
      return;
    // The screens before a session see the key code only: Ctrl or Alt with a letter acts as the letter.
    case Screen::Home:
      // A chord may pick a menu row by its letter, but never types it.
      if (key_match::letter_chord(key) && !home_keys::home_hotkey_row(m, key.code.ch)) {
        m.status = key_match::no_action_status(key);
        return;
      }
      home_keys::handle_home_key(m, key.code);
      return;
    case Screen::Language:
      home_keys::handle_language_key(m, key.code);
      return;
    case Screen::Changelog:
      home_keys::handle_changelog_key(m, key.code);
      return;
    case Screen::ResumePicker:
      home_keys::handle_resume_key(m, key.code, key.modifiers);
      return;
    case Screen::ProjectPick:
      project_pick_keys::handle_project_pick_key(m, key.code, key.modifiers);
      return;
    default:
      return;
  }
}

}  // namespace input
