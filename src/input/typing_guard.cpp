/*
 * Keeps one time stamp in the model: note_typed sets it and holds compares it with the model's
 * clock. type_into_draft edits the draft and then stamps it, so each key it accepts, Backspace
 * included, restarts the pause.
 */
#include "input/typing_guard.hpp"

#include <chrono>

#include "input/key_match.hpp"
#include "model/model.hpp"

namespace typing_guard {
namespace {

using namespace std::chrono_literals;
using termui::Key;

// Longer than the gap between two keys of someone typing, shorter than
// reading a box and choosing.
constexpr auto kTypingPause = 1000ms;

}  // namespace

bool printable(const termui::KeyEvent& k) {
  return k.code.key == Key::Char && !key_match::ctrl(k) && !key_match::alt(k) &&
         !key_match::has(k, termui::KeyModifiers::Super) && !key_match::is_control(k.code.ch);
}

void note_typed(model::AppModel& m) { m.last_typed_at = m.clock.now(); }

// False before the first typed key, and false again once exactly 1000 ms have passed.
bool holds(const model::AppModel& m) { return m.last_typed_at && m.clock.now() - *m.last_typed_at < kTypingPause; }

bool type_into_draft(model::AppModel& m, const termui::KeyEvent& k) {
  const bool backspace = k.code.key == Key::Backspace && k.modifiers == termui::KeyModifiers::None;
  if (!backspace && !printable(k)) return false;
  // Reached only by accepted keys, so a refused key leaves the focus and history browsing as they
  // were.
  m.journal_focus = false;
  m.leave_history_browsing();
  if (backspace) {
    m.backspace_at_cursor();
  } else {
    m.insert_char_at_cursor(k.code.ch);
  }
  note_typed(m);
  return true;
}

}  // namespace typing_guard
