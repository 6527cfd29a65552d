#pragma once
// Measuring and cutting text by terminal cells with the pager's own width
// table. Cursor positions are character indexes; widths are display columns.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selection {

// Columns of one character: 0, 1, 2, or 4 for a tab.
unsigned char_display_width(char32_t c);
// Characters terminals draw at widths of their own (unassigned code points,
// the line and paragraph separators): cells show U+FFFD in their place, the
// one column they are measured at.
bool drawn_as_replacement(char32_t c);
// Makes char_display_width the toolkit's cell width, and
// drawn_as_replacement its replaced characters. Also done during static
// initialisation; calling it from main keeps it independent of link order.
void install_width_table();

// Tabs become spaces up to the next multiple of 4 columns.
std::string expand_tabs(std::string_view s);
std::size_t str_display_width(std::string_view s);
// Cut at the end to at most `max` columns, ending in "…".
std::string truncate_to_display_width(std::string_view s, std::size_t max);
// Cut at the start to at most `max` columns, beginning with "…".
std::string truncate_head_to_display_width(std::string_view s, std::size_t max);
std::string pad_to_display_width(std::string_view s, std::size_t target);
// The prefix that fits `max` columns, broken after white space where it can,
// and its number of characters (at least 1 for non-empty text and max > 0).
std::pair<std::string, std::size_t> take_by_display_width(std::string_view s, std::size_t max);
// A " · "-joined text in rows of at most `width` columns, broken at its
// separators; later rows begin with `indent`. A part wider than a row keeps
// a row of its own.
std::vector<std::string> wrap_segments(std::string_view text, std::size_t width, std::string_view indent);
// Character index of display column `col` within one line.
std::size_t display_col_to_char_index(std::string_view line, std::size_t col);

}  // namespace selection
