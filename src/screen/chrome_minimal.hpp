#pragma once
// Minimal painters for the parts of the frame whose own painters land later
// (pickers, overlays and the screens other than
// the session screen). Each is the one place its painter replaces.

#include <cstdint>
#include <string>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace chrome_minimal {

// The in-dock picker rows: Esc-rewind turns or completions.
void paint_in_dock_picker(termui::Frame& f, const model::AppModel& m, termui::Rect area);

void paint_permission_surface(termui::Frame& f, const model::AppModel& m, termui::Rect journal_area);


}  // namespace chrome_minimal
