#pragma once
// Key presses of every screen, in a fixed order: a waiting permission
// request, an open panel overlay, the global chords (quit, new session, the
// Ctrl+C ladder), then the current screen's keys.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace input {

void handle_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace input
