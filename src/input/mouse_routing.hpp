#pragma once
// Mouse events the loop does not fold into its wheel counts: hover, the
// chrome's click targets, the plan review's scrolling, and the journal's
// drag selection, all tested against the rectangles of the last frame.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace input {

// Routes one event; true when the frame must be redrawn.
bool route_mouse(model::AppModel& m, const termui::MouseEvent& e);

// After a resize the last frame's rectangles no longer match the screen:
// clicks wait for the next frame's.
void forget_click_geometry(model::AppModel& m);

}  // namespace input
