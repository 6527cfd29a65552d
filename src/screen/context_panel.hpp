#pragma once
// The context panel that takes the journal's place while it is open.

#include <cstdint>
#include <vector>

#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace context_panel {

// Kept minimal until the panel's own painter lands: the route line and the
// chrome lines, one per row.
std::vector<termui::Line> context_panel_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height);

}  // namespace context_panel
