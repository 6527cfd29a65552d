#pragma once
// Who gets the keys while a request waits. The prompt keeps them while the
// user is composing, and every key acts there as if no box were up; one key
// turns to the box. On the box an answer key waits a moment: alone it
// answers, followed by more keys it was the first letter of a word, and the
// whole burst goes into the draft.

#include <chrono>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace request_focus {

// Longer than the gap between two keys of a word typed at speed, short
// enough that a deliberate answer feels immediate.
inline constexpr std::chrono::milliseconds kAnswerMoment{450};

// True when the key was the box's (or turned to it); false hands it to the
// rest of the key handler, as with no request waiting.
bool take_key(model::AppModel& m, const termui::KeyEvent& k);
// A held answer key that stayed alone for its moment answers now; true
// when it did.
bool fire_due(model::AppModel& m);
// An answer key is waiting for its moment to pass.
bool key_held(const model::AppModel& m);

}  // namespace request_focus
