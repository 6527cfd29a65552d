#pragma once
// Verification rows.

#include <cstdint>
#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::verify {

// Variants: 0 "□ verify " rows, 1 passed ("verify ok", "◆ verify"), 2 warnings.
termui::Line render(std::string_view row, std::uint8_t variant);

}  // namespace render_blocks::verify
