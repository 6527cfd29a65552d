#pragma once
// The context panel that takes the journal's place while it is open: the
// meter, the model combination, a grid of the context in use, a legend and
// a few totals counted from the journal.

#include <cstdint>
#include <vector>

#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace context_panel {

// The panel's lines for a viewport of `width` x `height`, at most max(height, 4).
std::vector<termui::Line> context_panel_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height);

}  // namespace context_panel
