#include "input/handle_key.hpp"

#include <chrono>

#include "base/json_value.hpp"
#include "input/prompt_keys.hpp"
#include "input/terminal_family.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_editor.hpp"

#include <nlohmann/json.hpp>

namespace input {
namespace {

using namespace std::chrono_literals;
using termui::Key;
using termui::KeyModifiers;

bool within(const std::optional<model::Instant>& first, model::Instant now, std::chrono::nanoseconds span) {
  return first && now - *first < span;
}

void quit_chord(model::AppModel& m, bool editor) {
  const auto now = m.clock.now();
  if (within(m.last_ctrl_q, now, 1s)) {
    m.quit = true;
    return;
  }
  m.last_ctrl_q = now;
  m.status = editor ? "Ctrl+D again to quit" : "Ctrl+Q again to quit";
}

// Each press undoes one thing (draft, turn, awaited slash answer, journal
// focus); only a press with nothing left to undo, soon after the last one,
// quits.
void ctrl_c_ladder(model::AppModel& m) {
  const auto now = m.clock.now();
  const bool again = within(m.last_ctrl_c, now, 2s);
  if (m.history_index || m.history_search_query) {
    // A recalled entry is not the user's draft: bring that back, not clear it.
    m.history_close();
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = "history closed · draft restored · Ctrl+C again to clear";
  } else if (!m.input.empty()) {
    m.clear_input_draft();
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = m.running ? "draft cleared · Ctrl+C cancel turn · again quit" : "draft cleared · Ctrl+C again to quit";
  } else if (m.running) {
    send_p2a("session.cancel", Json{{"reason", "user_ctrl_c"}});
    m.awaiting_slash = false;
    m.journal_focus = false;
    m.running = false;
    m.journal_selection = {};
    m.clear_completions();
    m.last_ctrl_c = now;
    m.status = "cancelled · back to dialogue · Ctrl+C again to quit";
  } else if (m.awaiting_slash) {
    m.clear_awaiting_slash();
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = "slash dismissed · Ctrl+C again to quit";
  } else if (m.journal_focus) {
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = "prompt · Ctrl+C again to quit";
  } else if (again) {
    m.quit = true;
  } else {
    m.last_ctrl_c = now;
    m.status = "Ctrl+C again to quit";
  }
}

}  // namespace

void handle_key(model::AppModel& m, const termui::KeyEvent& key) {
  if (key.kind == termui::KeyKind::Release) return;
  const bool ctrl = termui::has(key.modifiers, KeyModifiers::Ctrl);
  const bool editor = terminal_family::current() == terminal_family::TerminalFamily::EditorTerminal;
  const auto& c = key.code;
  if (ctrl && (c.is_char('q') || c.is_char('Q') || (editor && (c.is_char('d') || c.is_char('D'))))) {
    quit_chord(m, editor);
  } else if (ctrl && (c.is_char('g') || c.is_char('G')) && m.screen == Screen::Session) {
    prompt_editor::ctrl_g(m);
  } else if (ctrl && c.is_char('c')) {
    ctrl_c_ladder(m);
  } else if (m.screen == Screen::Session) {
    prompt_keys::handle_session_key(m, key);
  }
}

}  // namespace input
