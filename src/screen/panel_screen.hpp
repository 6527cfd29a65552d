#pragma once
// The open panel over the whole frame: header, rows with their groups and
// the selected row's hint, the tip and the key legend.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace panel_screen {

void draw(termui::Frame& f, const model::AppModel& m);

}  // namespace panel_screen
