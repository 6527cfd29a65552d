#pragma once
// Style of one journal row recognised from its text alone: the first test
// that holds picks the painter, so the order of the tests decides.

#include <string_view>

#include "termui/text.hpp"

namespace render_blocks {

// `row` holds no tab and no line break.
termui::Line render_journal_line(std::string_view row);

}  // namespace render_blocks
