#pragma once
// The side-pane slot's frame, shared by the Dashboard and Todos panes: a block
// with a left border and a bold title, holding the pane's plain lines with
// blank ones dropped, each styled as it is painted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace side_pane_paint {

// The slot's width beside a session body `body_width` columns wide: a third
// of it, from 22 to 60 columns.
std::uint16_t pane_width(std::uint16_t body_width);

// The styled lines that fit a pane `width` columns wide and `height` rows
// tall (none below 2 rows).
std::vector<termui::Line> pane_lines(const std::vector<std::string>& lines, std::uint16_t width, std::uint16_t height);

void paint(termui::Frame& f, termui::Rect area, std::string_view title, const std::vector<std::string>& lines);

}  // namespace side_pane_paint
