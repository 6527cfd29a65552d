#include "input/handle_key.hpp"

#include <chrono>

#include "base/json_value.hpp"
#include "input/journal_scroll.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

#include <nlohmann/json.hpp>

namespace input {
namespace {

using namespace std::chrono_literals;
using termui::Key;
using termui::KeyModifiers;

bool within(const std::optional<model::Instant>& first, model::Instant now, std::chrono::nanoseconds span) {
  return first && now - *first < span;
}

void quit_chord(model::AppModel& m) {
  const auto now = m.clock.now();
  if (within(m.last_ctrl_q, now, 1s)) {
    m.quit = true;
    return;
  }
  m.last_ctrl_q = now;
  m.status = "Ctrl+Q again to quit";
}

// Each press undoes one thing (draft, turn, awaited slash answer, journal
// focus); only a press with nothing left to undo, soon after the last one,
// quits.
void ctrl_c_ladder(model::AppModel& m) {
  const auto now = m.clock.now();
  const bool again = within(m.last_ctrl_c, now, 2s);
  if (m.history_index || !m.input.empty()) {
    m.input.clear();
    m.cursor = 0;
    m.history_index.reset();
    m.prompt_selection = {};
    m.journal_focus = false;
    m.last_ctrl_c = now;
    m.status = m.running ? "draft cleared · Ctrl+C cancel turn · again quit" : "draft cleared · Ctrl+C again to quit";
  } else if (m.running) {
    send_p2a("session.cancel", Json{{"reason", "user_ctrl_c"}});
    m.awaiting_slash = false;
    m.journal_focus = false;
    m.running = false;
    m.journal_selection = {};
    m.completions.clear();
    m.completion_labels.clear();
    m.completion_index = 0;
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
  if (ctrl && (key.code.is_char('q') || key.code.is_char('Q'))) {
    quit_chord(m);
  } else if (ctrl && key.code.is_char('c')) {
    ctrl_c_ladder(m);
  } else if (m.screen == Screen::Session && key.code.key == Key::PageUp) {
    journal_scroll::scroll_journal_page(m, 1);
  } else if (m.screen == Screen::Session && key.code.key == Key::PageDown) {
    journal_scroll::scroll_journal_page(m, -1);
  }
}

}  // namespace input
