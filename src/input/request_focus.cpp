#include "input/request_focus.hpp"

#include <string>
#include <utility>

#include "input/key_match.hpp"
#include "input/typing_guard.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"

namespace request_focus {
namespace {

using termui::Key;
using termui::KeyEvent;

bool turn_key(const KeyEvent& k) { return k.code.key == Key::Tab && k.modifiers == termui::KeyModifiers::None; }
bool back_key(const KeyEvent& k) { return key_match::ctrl(k) && key_match::char_in(k, U"Pp"); }

// The box's reply leaves first, then the ones it queued behind it
// (allow-all), before the next key.
void hand_off(model::AppModel& m, const KeyEvent& k) {
  if (const auto line = permission::handle_key(m, k)) write_p2a_bytes(*line);
  for (const std::string& line : std::exchange(m.permission_outbox, {}))
    if (!line.empty()) write_p2a_bytes(line);
}

}  // namespace

bool take_key(model::AppModel& m, const KeyEvent& k) {
  if (!m.pending_permission) return false;
  if (!m.permission_has_keys) {
    // A shown completion list keeps Tab: the prompt needs it there.
    if (!turn_key(k) || !m.completions.empty()) return false;
    permission::turn_keys(m, true);
    return true;
  }
  if (const auto held = std::exchange(m.permission_held_key, std::nullopt)) {
    // A further key within the moment: the held key began a word, which
    // the prompt gets whole, and any other key is the prompt's too.
    permission::turn_keys(m, false);
    typing_guard::type_into_draft(m, *held);
    if (!typing_guard::printable(k)) return false;
    typing_guard::type_into_draft(m, k);
    return true;
  }
  if (back_key(k)) {
    permission::turn_keys(m, false);
    return true;
  }
  if (typing_guard::printable(k) && !permission::text_field_open(m)) {
    m.permission_held_key = k;
    m.permission_held_at = m.clock.now();
    return true;
  }
  hand_off(m, k);
  return true;
}

bool fire_due(model::AppModel& m) {
  if (!m.permission_held_key || m.clock.now() - *m.permission_held_at < kAnswerMoment) return false;
  hand_off(m, *std::exchange(m.permission_held_key, std::nullopt));
  return true;
}

bool key_held(const model::AppModel& m) { return m.permission_held_key.has_value(); }

}  // namespace request_focus
