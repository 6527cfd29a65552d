#pragma once
// Pickers in the band above the prompt dock.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace in_dock_picker {

// The file quick-open: the filter, then a window of hits around the
// selected one, under a top rule whose title counts them.
void paint_quick_open(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace in_dock_picker
