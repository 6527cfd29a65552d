#pragma once
// Minimal painters for the parts of the frame whose own painters land later
// (the todo board and the permission surface). Each is the one place its
// painter replaces.

#include <cstdint>
#include <string>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace chrome_minimal {

void paint_todo_board(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace chrome_minimal
