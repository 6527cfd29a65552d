#pragma once
// Who gets the keys while a request waits. Until the user turns to the box
// (Tab from the prompt where it would not complete, or a click on the box,
// once the box has been in sight a moment) every key, paste and click goes
// where it would go with no request. Whatever is drawn over the box takes
// the keys from it, and only a new turn gives them back. On the box its keys
// act at once, except a key that answers by itself and a printable key no
// row takes: those wait a moment. An answer key alone, or followed by Enter,
// answers what was on screen when it was pressed; a key no row takes alone
// only shows the box's keys. Followed by more typing either was the first
// letter of text: the whole burst goes into the draft, and an Enter in that
// burst sends nothing. Esc or Backspace withdraw a held key.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/time_source.hpp"
#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace request_focus {

// Longer than the gap between two keys of a word typed at speed, short
// enough that a deliberate answer feels immediate.
inline constexpr std::chrono::milliseconds kAnswerMoment{450};
// How long a box is in sight before Tab or a click turns to it: a key
// already on its way when the box came up was meant for something else.
inline constexpr std::chrono::milliseconds kArmDelay{1000};

// Where the keys are while a request waits.
enum class Keys : std::uint8_t {
  Box,         // the user turned to the box
  Elsewhere,   // another screen, a panel or a picker is in front of it
  Journal,     // the journal: Tab goes to the prompt
  Arming,      // the box has just come up (or not yet): Tab acts as without it
  Completion,  // Tab completes at the cursor first
  Prompt,      // the prompt; Tab turns to the box
};
// What a key held on the box does when nothing but Enter follows it.
enum class Held : std::uint8_t {
  One,    // alone or with Enter it answers the request on the box
  All,    // alone it answers every request waiting at the press (!, Y, A);
          // with Enter only the one on the box (Y, A), or nothing (!)
  Word,   // a capital Y with nothing else waiting: Enter answers as y does
  Stray,  // no row takes it: alone it showed the box's keys; with Enter it
          // is text in the draft and the Enter sends nothing
};

// Only while a request is active.
Keys keys_now(const model::AppModel& m);
// How to reach the box from where the keys are ("Tab to answer", …); empty
// on the box.
std::string turn_text(const model::AppModel& m);
// On a screen that hides the box: that a request waits and how to reach
// it; empty without one.
std::string waiting_notice(const model::AppModel& m);
// Something is drawn over the box (another screen, a panel, the plan
// workbench): it cannot be seen, so it neither has the keys nor arms.
bool covered(const model::AppModel& m);
// Before each frame: a covered box gives up the keys and counts its first
// second again once it shows; a status that says where the keys are is
// brought up to date.
void before_frame(model::AppModel& m);
// The box has been in sight long enough for Tab and a click to turn to it.
bool armed(const model::AppModel& m);
// When the box of the active request arms; none once it has, or while it
// has not been shown.
std::optional<time_source::Instant> arms_at(const model::AppModel& m);

// True when the key was the box's (or the press said how to reach it);
// false hands it to the rest of the key handler, as with no request waiting.
bool take_key(model::AppModel& m, const termui::KeyEvent& k);
// Tab from the prompt, where it completes nothing: turns to the box once
// armed; false leaves the Tab to move the focus.
bool turn_by_tab(model::AppModel& m);
// A left press on the box is the box's: once armed it turns to it and a
// choice row under it takes the cursor, answering nothing. A press
// elsewhere takes the keys from the box to where it points and goes on
// (false), as with no request.
bool take_click(model::AppModel& m, const termui::MouseEvent& e);
// A held answer key is withdrawn: nothing answered, nothing typed. A
// quit chord, a paste or a click does this before acting.
void drop_hold(model::AppModel& m);
// A held answer key that stayed alone for its moment answers now; true
// when it did.
bool fire_due(model::AppModel& m);
// An answer key, or a key no row takes, is waiting for its moment to pass.
bool key_held(const model::AppModel& m);
// A key right after text typed on the box went into the draft: more typing
// goes on into it, and an Enter in the same burst sends nothing. True when
// the key was spent.
bool take_typed_burst(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace request_focus
