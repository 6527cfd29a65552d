#pragma once
// The resume picker: header with the project and filter, the grouped list of
// sessions with previews, the key hint and the status line.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace resume_screen {

// Paints the picker and records one click rectangle per visible row.
void draw(termui::Frame& f, model::AppModel& m);

}  // namespace resume_screen
