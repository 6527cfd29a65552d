#pragma once
// Text preparation around journal rows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "termui/text.hpp"

namespace render {

// Character indexes [start, end) over a row's text.
using SelRange = std::pair<std::size_t, std::size_t>;

// One journal text row styled: by the row style dispatch, or in the colours
// of the selected block or of a selected character range.
termui::Line style_journal_line(std::string_view text, bool selected, std::optional<SelRange> range);

// Display lines of an assistant or tool body: short shell fences densified,
// table rows aligned, at most `budget` lines kept, and a closing fence line
// added when the kept lines end inside an open fence (so one line more than
// the budget can come back).
std::vector<std::string> prepare_body_lines(std::string_view text, std::size_t budget);

}  // namespace render
