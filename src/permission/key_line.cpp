#include "permission/key_line.hpp"

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"

namespace permission {
namespace {

std::string key_name(const termui::KeyEvent& k) {
  if (k.code.is_char(U' ')) return "Space";
  std::string name;
  utf8::append(name, k.code.ch);
  return name;
}

// A held answer key: alone it answers in a moment (an allow-all answers
// every request waiting, and Enter after it only the one shown); a word of
// "yes" or "no" waits for its Enter.
std::string held_text(const model::AppModel& m) {
  const std::vector<termui::KeyEvent>& keys = m.permission_held_keys;
  const std::string first = key_name(keys.front());
  if (keys.size() == 1 && m.permission_held_as == request_focus::Held::One)
    return " " + first + ": answering in a moment · Enter: now · Esc: withdraw ";
  if (keys.size() == 1 && m.permission_held_as == request_focus::Held::All)
    return " " + first + ": answering all waiting in a moment · " +
           (first == "!" ? "" : "Enter: only this one · ") + "Esc: withdraw ";
  std::string word;
  for (const termui::KeyEvent& k : keys) word += key_name(k);
  const bool yes = keys.front().code.is_char(U'y') || keys.front().code.is_char(U'Y');
  return " " + word + " · Enter: answer " + (yes ? "yes" : "no") + " · Esc: withdraw ";
}

std::string turn_text(const model::AppModel& m) {
  using request_focus::Keys;
  switch (request_focus::keys_now(m)) {
    case Keys::Box:
      break;
    case Keys::Elsewhere:
      return " close what is open, then Tab: answer here ";
    case Keys::Journal:
      return " keys go to the journal · Tab: the prompt ";
    case Keys::Arming:
      return " typing goes to the prompt · a moment, then Tab ";
    case Keys::Completion:
      return m.completions.empty() ? " Tab completes first · then Tab: answer here "
                                   : " Tab picks the completion · then Tab: answer here ";
    case Keys::Prompt:
      return " typing goes to the prompt · Tab: answer here ";
  }
  return held_text(m);
}

}  // namespace

termui::Line key_line(const model::AppModel& m, termui::Line box_keys) {
  // A key no row takes shows the box's keys while it waits.
  if (m.permission_has_keys && (m.permission_held_keys.empty() || m.permission_held_as == request_focus::Held::Stray))
    return box_keys;
  return termui::Line(termui::Span(turn_text(m), termui::Style{}.with_fg(theme::theme().slot(13))));
}

}  // namespace permission
