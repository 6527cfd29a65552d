#pragma once
// Key presses of every screen, in a fixed order: a waiting permission
// request, an open panel overlay, the global chords (quit, new session, the
// Ctrl+C ladder), then the current screen's keys.

#include "base/time_source.hpp"
#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace input {

// A key read from the terminal at `read_at`: a double press (quit, new
// session, Ctrl+C) is timed between its keys as read, not as handled, so a
// slow frame between them does not part them.
void handle_key(model::AppModel& m, const termui::KeyEvent& key, time_source::Instant read_at);
// A key read now.
void handle_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace input
