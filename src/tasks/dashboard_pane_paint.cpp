/*
 * Adapts the model's task pane text to the shared side pane painter; measuring and painting read
 * the same model call, so both see the same text.
 */
#include "tasks/dashboard_pane_paint.hpp"

#include "model/model.hpp"
#include "tasks/side_pane_paint.hpp"

namespace dashboard_pane_paint {

std::vector<termui::Line> pane_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height) {
  return side_pane_paint::pane_lines(m.tasks_pane_lines(), width, height);
}

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  side_pane_paint::paint(f, area, " Dashboard · Ctrl+\\ ", m.tasks_pane_lines());
}

}  // namespace dashboard_pane_paint
