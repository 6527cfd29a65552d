#pragma once
// Key presses of every screen. For now: the quit chords (Ctrl+Q twice,
// the Ctrl+C ladder) and paging the journal with PageUp and PageDown.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace input {

void handle_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace input
