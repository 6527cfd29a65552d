#pragma once
// The language picker and the changelog, the two small screens beside the
// home screen. Their colours are fixed, not the theme's.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace language_screen {

// Paints the picker and records a click rectangle for each visible row.
void draw(termui::Frame& f, model::AppModel& m);

}  // namespace language_screen
