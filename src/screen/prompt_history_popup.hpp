#pragma once
// The prompt-history popup above the dock while ↑/↓ browse the history: the
// entries ending at the browsed one, which is the highlighted bottom row.

#include <cstdint>
#include <string>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace prompt_history_popup {

// " history  3/20  ·  ↑↓ enter  esc ".
std::string title(const model::AppModel& m);
// The listed entries for a band of `rows` rows (its top row is the title).
std::vector<termui::Line> lines(const model::AppModel& m, std::uint16_t rows);
void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace prompt_history_popup
