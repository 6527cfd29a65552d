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
// Faster than anyone reads a box that just came up.
constexpr auto kReaction = 500ms;

bool within(const std::optional<time_source::Instant>& at, time_source::Instant now, std::chrono::nanoseconds span) {
  return at && now - *at < span;
}

}  // namespace

bool printable(const termui::KeyEvent& k) {
  return k.code.key == Key::Char && !key_match::ctrl(k) && !key_match::alt(k) &&
         !key_match::has(k, termui::KeyModifiers::Super) && !key_match::is_control(k.code.ch);
}

void note_typed(model::AppModel& m) { m.last_typed_at = m.clock.now(); }

bool holds(const model::AppModel& m, std::optional<time_source::Instant> shown) {
  const auto now = m.clock.now();
  return within(m.last_typed_at, now, kTypingPause) || within(shown, now, kReaction);
}

bool navigation(const termui::KeyEvent& k) {
  switch (k.code.key) {
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
    case Key::Tab:
    case Key::BackTab:
    case Key::PageUp:
    case Key::PageDown:
    case Key::Home:
    case Key::End:
      return true;
    default:
      return false;
  }
}

std::string held_status(const termui::KeyEvent& k) {
  std::string name = k.code.key == Key::Enter     ? "Enter"
                     : k.code.key == Key::Esc     ? "Esc"
                     : key_match::letter_chord(k) ? key_match::chord_label(k)
                                                  : "The key";
  return name + " not taken as an answer · pause, then press it again";
}

bool type_into_draft(model::AppModel& m, const termui::KeyEvent& k) {
  const bool backspace = k.code.key == Key::Backspace && k.modifiers == termui::KeyModifiers::None;
  if (!backspace && !printable(k)) return false;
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
