#include "input/request_focus.hpp"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "input/typing_guard.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"

namespace request_focus {
namespace {

using termui::Key;
using termui::KeyEvent;

bool back_key(const KeyEvent& k) { return key_match::ctrl(k) && key_match::char_in(k, U"Pp"); }
bool plain(const KeyEvent& k, Key key) { return k.code.key == key && k.modifiers == termui::KeyModifiers::None; }

// The keys held, as lower-case text.
std::u32string spelled(const std::vector<KeyEvent>& keys) {
  std::u32string s;
  for (const KeyEvent& k : keys)
    s += k.code.ch >= U'A' && k.code.ch <= U'Z' ? static_cast<char32_t>(k.code.ch - U'A' + U'a') : k.code.ch;
  return s;
}

// The held keys and `next` begin "yes" or "no", in any case.
bool spells_answer(const std::vector<KeyEvent>& held, const KeyEvent& next) {
  if (!typing_guard::printable(next)) return false;
  std::vector<KeyEvent> keys = held;
  keys.push_back(next);
  const std::u32string s = spelled(keys);
  return std::u32string_view(U"yes").starts_with(s) || std::u32string_view(U"no").starts_with(s);
}

// On a tool permission a capital Y can begin "Yes": held, so that "Yes"
// and Enter answer as y does.
bool begins_yes_or_no(const model::AppModel& m, const KeyEvent& k) {
  const permission::PendingPermission& p = *m.pending_permission;
  return !p.is_question() && !p.is_elicitation() && typing_guard::printable(k) && spells_answer({}, k);
}

// An answer key that alone answers every request waiting: ! and a capital
// Y or A over a queue.
bool answers_all(const model::AppModel& m, const KeyEvent& k) {
  if (m.permission_queue.empty()) return false;
  return (k.modifiers == termui::KeyModifiers::None && k.code.is_char(U'!')) ||
         (k.modifiers == termui::KeyModifiers::Shift && (k.code.is_char(U'Y') || k.code.is_char(U'A')));
}

// The hold a key starts on the box; none for a key that acts at once.
std::optional<Held> hold_for(const model::AppModel& m, const KeyEvent& k) {
  if (permission::answers_alone(m, k)) return answers_all(m, k) ? Held::All : Held::One;
  if (begins_yes_or_no(m, k)) return Held::Word;
  if (typing_guard::printable(k) && !permission::row_takes(m, k)) return Held::Stray;
  return std::nullopt;
}

// The box's reply leaves first, then the ones it queued behind it
// (allow-all), before the next key.
void hand_off(model::AppModel& m, const KeyEvent& k) {
  if (const auto line = permission::handle_key(m, k)) write_p2a_bytes(*line);
  for (const std::string& line : std::exchange(m.permission_outbox, {}))
    if (!line.empty()) write_p2a_bytes(line);
}

void hold(model::AppModel& m, const KeyEvent& k, Held as) {
  m.permission_held_keys = {k};
  m.permission_held_at = m.clock.now();
  m.permission_held_as = as;
  m.permission_held_queue.clear();
  for (const permission::PendingPermission& q : m.permission_queue) m.permission_held_queue.push_back(q.request_id);
}

// The held key answers, as `key`, what was on screen at the press: requests
// queued since then wait behind it, whatever the key answers.
void answer_held(model::AppModel& m, const KeyEvent key) {
  const std::vector<std::string> seen = std::exchange(m.permission_held_queue, {});
  drop_hold(m);
  std::deque<permission::PendingPermission> shown;
  std::deque<permission::PendingPermission> later;
  for (permission::PendingPermission& q : m.permission_queue) {
    const bool seen_at_press = std::find(seen.begin(), seen.end(), q.request_id) != seen.end();
    (seen_at_press ? shown : later).push_back(std::move(q));
  }
  m.permission_queue = std::move(shown);
  hand_off(m, key);
  if (later.empty()) return;
  for (permission::PendingPermission& q : later) m.permission_queue.push_back(std::move(q));
  m.promote_next_permission();
}

void withdraw_held(model::AppModel& m) {
  drop_hold(m);
  m.status = "not answered · " + permission::surface_status(m);
}

// The held keys were the start of text: they go into the draft, with
// `next` when there is one, and the prompt has the keys; the burst goes on
// there.
void type_held(model::AppModel& m, const KeyEvent* next) {
  const std::vector<KeyEvent> keys = std::exchange(m.permission_held_keys, {});
  drop_hold(m);
  permission::turn_keys(m, false);
  for (const KeyEvent& typed : keys) typing_guard::type_into_draft(m, typed);
  if (next) typing_guard::type_into_draft(m, *next);
  m.permission_typed_at = m.clock.now();
}

// Enter after a held answer key answers the request on the box as the
// key's lower-case letter: "Y⏎" and "A⏎" answer only the one shown, and
// "!⏎" nothing, since answering them all takes the key alone.
void confirm_held(model::AppModel& m) {
  const char32_t c = spelled(m.permission_held_keys).front();
  if (c == U'!') {
    withdraw_held(m);
    return;
  }
  answer_held(m, KeyEvent{termui::KeyCode::Char(c)});
}

// Keys after a held one: Enter confirms an answer key (after a key no row
// takes, both are text), more of "yes" or "no" keeps it, other typing makes
// the burst text, Esc and Backspace withdraw it, and any other key
// withdraws it and then acts on the box.
bool after_held(model::AppModel& m, const KeyEvent& k) {
  const bool stray = m.permission_held_as == Held::Stray;
  if (plain(k, Key::Enter)) {
    if (!stray) {
      confirm_held(m);
      return true;
    }
    type_held(m, nullptr);
    return take_typed_burst(m, k);
  }
  if (!stray && spells_answer(m.permission_held_keys, k)) {
    m.permission_held_keys.push_back(k);
    m.permission_held_at = m.clock.now();
    return true;
  }
  if (typing_guard::printable(k)) {
    type_held(m, &k);
    return true;
  }
  if (plain(k, Key::Esc) || plain(k, Key::Backspace)) {
    withdraw_held(m);
    return true;
  }
  drop_hold(m);
  return take_key(m, k);
}

// Something took the keys from the box: nothing held stays behind.
void give_back(model::AppModel& m) {
  m.permission_has_keys = false;
  drop_hold(m);
  m.rebuild_battlefield_chrome();
}

// A click on a choice row puts the cursor there and answers nothing; an
// Other answer or a form field being typed stops, its text kept.
void point_at(model::AppModel& m, std::size_t row) {
  if (m.permission_cursor == row) return;
  m.permission_cursor = row;
  m.permission_custom_active = false;
  if (m.pending_permission->is_elicitation()) {
    m.permission_question_index = 0;
    m.permission_form_editing = false;
  }
  m.status = permission::surface_status(m);
}

}  // namespace

Keys keys_now(const model::AppModel& m) {
  if (m.permission_has_keys) return Keys::Box;
  // Each of these takes Tab (or every key) for itself.
  if (covered(m) || m.esc_rewind_open || m.file_quick_open || m.dashboard_open) return Keys::Elsewhere;
  // A completion list shown takes Tab in either focus.
  if (m.journal_focus && m.completions.empty()) return Keys::Journal;
  if (!armed(m)) return Keys::Arming;
  // The Tab handler asks the same question before it turns to the box.
  if (!m.completions.empty() || m.tab_completes()) return Keys::Completion;
  return Keys::Prompt;
}

std::string turn_text(const model::AppModel& m) {
  switch (keys_now(m)) {
    case Keys::Box:
      return {};
    case Keys::Elsewhere:
      return "close what is open, then Tab to answer";
    case Keys::Journal:
      return "keys go to the journal · Tab → prompt";
    case Keys::Arming:
      return "typing goes to the prompt · Tab to answer in a moment";
    case Keys::Completion:
      return "Tab completes first, then Tab to answer";
    case Keys::Prompt:
      break;
  }
  return "typing goes to the prompt · Tab to answer";
}

std::string waiting_notice(const model::AppModel& m) {
  if (!m.pending_permission) return {};
  return "  ⚠ request waiting · " + turn_text(m);
}

bool covered(const model::AppModel& m) {
  return m.screen != Screen::Session || (m.panel_overlay && m.panel_open()) || m.plan_workbench.open;
}

void before_frame(model::AppModel& m) {
  if (!m.pending_permission) {
    m.permission_status_said.clear();
    return;
  }
  if (covered(m)) {
    if (m.permission_has_keys) give_back(m);
    m.permission_shown_at.reset();
  } else if (!m.permission_shown_at) {
    m.permission_shown_at = m.clock.now();
  }
  // Only the part the request said is replaced: a prefix ("back to the
  // prompt · ") or another surface's status stays as it was.
  const std::string now = permission::surface_status(m);
  if (now == m.permission_status_said) return;
  const std::size_t at = m.permission_status_said.empty() ? std::string::npos : m.status.find(m.permission_status_said);
  if (at != std::string::npos) m.status.replace(at, m.permission_status_said.size(), now);
  m.permission_status_said = now;
}

bool armed(const model::AppModel& m) {
  return m.permission_shown_at && m.clock.now() - *m.permission_shown_at >= kArmDelay;
}

std::optional<time_source::Instant> arms_at(const model::AppModel& m) {
  if (!m.pending_permission || !m.permission_shown_at || armed(m)) return std::nullopt;
  return *m.permission_shown_at + kArmDelay;
}

bool take_key(model::AppModel& m, const KeyEvent& k) {
  if (!m.pending_permission) return false;
  if (m.permission_has_keys && covered(m)) give_back(m);
  if (!m.permission_has_keys) {
    // Ctrl+P where the prompt or the journal has the keys says how to reach the box.
    if (!back_key(k) || keys_now(m) == Keys::Elsewhere) return false;
    m.status = (m.journal_focus ? "" : "the prompt has the keys · ") + permission::surface_status(m);
    return true;
  }
  if (!m.permission_held_keys.empty()) return after_held(m, k);
  if (back_key(k)) {
    permission::turn_keys(m, false);
    m.status = "back to the prompt · " + m.status;
    return true;
  }
  if (const std::optional<Held> as = hold_for(m, k)) {
    // No row takes a stray key: the box shows its keys at once.
    if (*as == Held::Stray) hand_off(m, k);
    hold(m, k, *as);
    return true;
  }
  hand_off(m, k);
  return true;
}

bool turn_by_tab(model::AppModel& m) {
  if (!m.pending_permission || m.permission_has_keys || !armed(m)) return false;
  permission::turn_keys(m, true);
  return true;
}

bool take_click(model::AppModel& m, const termui::MouseEvent& e) {
  if (!m.pending_permission || e.kind != termui::MouseKind::Down || e.button != termui::MouseButton::Left) return false;
  if (!m.permission_box_rect || !m.permission_box_rect->contains({e.column, e.row})) {
    if (m.permission_has_keys) permission::turn_keys(m, false);
    return false;
  }
  if (!m.permission_has_keys) {
    // Too soon: the press was meant for what was there before the box.
    if (!armed(m)) return true;
    permission::turn_keys(m, true);
  }
  for (const permission::ChoiceRow& row : m.permission_choice_rows)
    if (row.rows.contains({e.column, e.row})) point_at(m, row.cursor);
  return true;
}

void drop_hold(model::AppModel& m) {
  m.permission_held_keys.clear();
  m.permission_held_at.reset();
  m.permission_held_queue.clear();
  m.permission_held_as = Held::One;
}

bool fire_due(model::AppModel& m) {
  if (!key_held(m) || m.clock.now() - *m.permission_held_at < kAnswerMoment) return false;
  if (m.permission_held_as == Held::Stray) {
    drop_hold(m);  // it showed the box's keys when pressed
    return false;
  }
  answer_held(m, m.permission_held_keys.front());
  return true;
}

// A word held ("ye", "no") waits for its Enter: only a lone key answers
// with time.
bool key_held(const model::AppModel& m) { return m.permission_held_keys.size() == 1 && m.permission_held_at; }

bool take_typed_burst(model::AppModel& m, const KeyEvent& k) {
  if (!m.permission_typed_at) return false;
  const time_source::Instant now = m.clock.now();
  if (now - *m.permission_typed_at >= kAnswerMoment) {
    m.permission_typed_at.reset();
    return false;
  }
  if (k.code.key == Key::Enter) {
    m.permission_typed_at = now;  // a second Enter at once is the same burst
    m.status = "typed on the request box · kept in the prompt, not sent";
    return true;
  }
  if (typing_guard::printable(k) || plain(k, Key::Backspace)) {
    m.permission_typed_at = now;
  } else {
    m.permission_typed_at.reset();
  }
  return false;
}

}  // namespace request_focus
