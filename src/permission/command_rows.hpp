#pragma once
// The command of a tool permission as the surface shows it: broken into at
// most ten rows and coloured like a shell line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "termui/text.hpp"

namespace permission {

// Rows of at most `width` columns, ten at most: the tenth row takes what is
// left of its line (cut with "…" when too wide) and later lines are dropped.
std::vector<std::string> command_rows(std::string_view command, std::size_t width);

// One row coloured on its own: strings, comments, operators and words by kind.
std::vector<termui::Span> highlight_command_row(std::string_view row);

}  // namespace permission
