#include "tasks/todos_pane_paint.hpp"

#include "model/model.hpp"
#include "tasks/side_pane_paint.hpp"

namespace todos_pane_paint {

std::string pane_title(const model::AppModel& m) {
  if (m.todo_total == 0) return " todos · Ctrl+T ";
  return " todos " + std::to_string(m.todo_done) + "/" + std::to_string(m.todo_total) + " · Ctrl+T ";
}

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  side_pane_paint::paint(f, area, pane_title(m), m.todos_pane_lines());
}

}  // namespace todos_pane_paint
