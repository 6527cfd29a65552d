#pragma once
// Session rows of the journal: the tagline, section headings, working
// indicators, fold markers, notices, failure details and recap rows.

#include <cstdint>
#include <string_view>

#include "termui/text.hpp"

namespace render_blocks::system {

// The brand character that opens the Chinese and Japanese taglines.
inline constexpr std::string_view TAGLINE_BRAND = "阔";
// The mark the engine puts into recap body rows; never shown.
inline constexpr std::string_view RECAP_MARK = "\u2063";

// Variants: 0 tagline, 1 section heading, 2 working indicator, 3 fold marker,
// 4 "more ·" rows, 5 notice, 6 failure detail, 7 recap spine, 8 recap body.
termui::Line render(std::string_view row, std::uint8_t variant);

bool is_recap_spine(std::string_view t);
bool is_recap_body_line(std::string_view text);
bool is_system_notice(std::string_view t);
bool is_fail_detail(std::string_view row, std::string_view t);

}  // namespace render_blocks::system
