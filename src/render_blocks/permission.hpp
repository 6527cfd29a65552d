#pragma once
// Permission rows: decisions, needs-input prompts and answer hints.

#include <cstdint>
#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::permission {

// Variants: 0 "⚠ Decision ·", 1 "⚠ Needs Input", 2 "□ answer in panel".
termui::Line render(std::string_view row, std::uint8_t variant);

}  // namespace render_blocks::permission
