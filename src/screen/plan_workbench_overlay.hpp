#pragma once
// The plan review workbench drawn over the session frame: its headline, a
// window on the plan, the notes line, the question with its three choices
// and the key hint.

#include <cstddef>
#include <vector>

#include "permission/plan_workbench.hpp"
#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace plan_workbench_overlay {

// How the rows inside the border are shared. The question, the choices and
// the key hint come first; the plan window gives up rows before them. The
// notes line keeps its row while hidden, so the window does not shrink under
// the selected line when a comment starts.
struct OverlayRows {
  bool header = false;
  std::size_t plan = 0;  // rows of the plan window
  bool notes = false;
  bool descriptions = false;  // the line under each choice
  bool gap = false;           // the empty line before the question

  friend bool operator==(const OverlayRows&, const OverlayRows&) = default;
};

OverlayRows overlay_rows(std::size_t inner_rows);

// The rows of the plan window in a frame `frame_height` rows high (at least
// 1): the page of the keys and the wheel, so that paging shows every line.
std::size_t plan_page(std::uint16_t frame_height);

// The lines inside the border, `inner_rows` high and `inner_width` wide.
std::vector<termui::Line> workbench_lines(const plan_workbench::PlanWorkbenchState& w, bool zh, std::size_t inner_rows,
                                          std::size_t inner_width);

// Clears `area` and paints the workbench into it.
void paint_plan_workbench(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace plan_workbench_overlay
