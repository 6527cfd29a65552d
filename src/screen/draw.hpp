#pragma once
// One whole frame from the model: the background, the current screen's
// painter and, on the session screen, the row stack and its overlays.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace screen {

void draw(termui::Frame& frame, model::AppModel& m);

}  // namespace screen
