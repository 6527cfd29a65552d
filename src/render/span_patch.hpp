#pragma once
// Restyling characters of a styled line in place: a selection's range, or
// every match of a search, laid over whatever style the spans already have.

#include <cstddef>
#include <string_view>
#include <utility>

#include "termui/style.hpp"
#include "termui/text.hpp"

namespace span_patch {

// `line` with its characters [first, second) patched with `hl`.
termui::Line patch_range(termui::Line line, std::pair<std::size_t, std::size_t> range, termui::Style hl);

// Every match of `needle` (ASCII lower-case, not empty) in `text`, the
// characters `line` shows, compared ignoring ASCII case, patched with `hl`.
termui::Line mark_matches(termui::Line line, std::string_view text, std::string_view needle, termui::Style hl);

}  // namespace span_patch
