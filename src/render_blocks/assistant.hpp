#pragma once
// Answer rows: markdown outside any fence.

#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::assistant {

termui::Line render(std::string_view row);

}  // namespace render_blocks::assistant
