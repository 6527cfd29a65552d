#pragma once
// The project picker: its question, the rows of directories and actions,
// the key hint and the status line.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace project_pick_screen {

// Paints the picker and records one click rectangle per visible row.
void draw(termui::Frame& f, model::AppModel& m);

}  // namespace project_pick_screen
