#pragma once
// Key presses of every screen, in a fixed order: the global chords (quit
// twice, the Ctrl+C ladder), then the session screen's key map.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace input {

void handle_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace input
