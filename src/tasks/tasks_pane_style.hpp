#pragma once
// The side panes are built as plain text lines; this styles one line when it
// is painted, recognising its shape from its leading glyphs and its status
// words (English and Chinese).

#include <string_view>

#include "termui/text.hpp"

namespace tasks_pane_style {

// One plain pane line → one styled line (foreground slot and bold only).
termui::Line style_tasks_pane_line(std::string_view line);

}  // namespace tasks_pane_style
