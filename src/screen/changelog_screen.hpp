#pragma once
// The release notes screen opened from the home menu.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace changelog_screen {

void draw(termui::Frame& f, const model::AppModel& m);

}  // namespace changelog_screen
