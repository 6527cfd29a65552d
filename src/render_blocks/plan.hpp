#pragma once
// Plan rows: checkbox items and plan-board rows.

#include <cstdint>
#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::plan {

// Variants: 0 checkbox row, 1 board row.
termui::Line render(std::string_view row, std::uint8_t variant);
// 1 for a plan-board row ("◆ Plan ready", "○ pending"), 2 otherwise.
std::uint8_t classify_board_marker(std::string_view t);

}  // namespace render_blocks::plan
