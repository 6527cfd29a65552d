#pragma once
// The Dashboard side pane: a block with a left border and its title, holding
// the model's pane lines, blank lines dropped, each styled as it is painted.

#include <cstdint>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace dashboard_pane_paint {

// The styled lines that fit a pane `width` columns wide and `height` rows
// tall (none below 2 rows).
std::vector<termui::Line> pane_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height);

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace dashboard_pane_paint
