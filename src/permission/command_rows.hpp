#pragma once
// A row of a tool permission's command, coloured like a shell line.

#include <string_view>
#include <vector>

#include "termui/text.hpp"

namespace permission {

// One row coloured on its own: strings, comments, operators and words by kind.
std::vector<termui::Span> highlight_command_row(std::string_view row);

}  // namespace permission
