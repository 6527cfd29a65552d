#pragma once
// The Todos pane: the side-pane slot of the session screen showing the todo
// list grouped into open and done items (Ctrl+T's second stage).

#include <string>

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace todos_pane_paint {

// " todos 2/5 · Ctrl+T " with known counts, else " todos · Ctrl+T ".
std::string pane_title(const model::AppModel& m);

// Paints the pane into the side-pane slot `area`.
void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace todos_pane_paint
