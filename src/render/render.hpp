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

// The selected block and the mouse selection painted over a styled row;
// `flash` while the copy flash shows.
termui::Line overlay_journal_selection(const termui::Line& line, bool selected, std::optional<SelRange> range,
                                       bool flash);

// The selected part of a row of `text` (whose selectable part starts at
// `content_col`) for a mouse selection from (anchor row, col) to (head row,
// col); `row` is the row's absolute index.
std::optional<SelRange> journal_row_selection(std::string_view text, std::size_t content_col, std::size_t row,
                                              std::pair<std::size_t, std::size_t> anchor,
                                              std::pair<std::size_t, std::size_t> head);

// Display lines of an assistant or tool body: short shell fences densified,
// table rows aligned, at most `budget` lines kept, and a closing fence line
// added when the kept lines end inside an open fence (so one line more than
// the budget can come back).
std::vector<std::string> prepare_body_lines(std::string_view text, std::size_t budget);

}  // namespace render
