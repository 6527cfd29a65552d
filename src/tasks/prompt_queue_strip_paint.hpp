#pragma once
// The prompt-queue strip above the prompt dock: the follow-ups the engine
// holds, one row with the queue's summary or up to three rows, and the
// "[Send now]" and "[cancel]" chips on the last row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace prompt_queue_strip_paint {

inline constexpr std::string_view kSendNowChip = "[Send now]";
inline constexpr std::string_view kCancelChip = "[cancel]";

// A queued prompt as the strip shows it: its first line, trimmed, with tabs
// as spaces so the row measures as it paints.
std::string queue_line(std::string_view text);

struct FinishedRow {
  termui::Line line;
  std::size_t send_col = 0;  // columns from the row start
  std::size_t cancel_col = 0;
};

// The chip row: the text cut to fit (main text on the head row), a gap and
// the two chips.
FinishedRow finish_row(std::string_view text, bool head, std::uint16_t width, bool send_hovered, bool cancel_hovered);

struct StripLines {
  std::vector<termui::Line> lines;
  std::uint16_t chip_row = 0;  // rows from the strip's top
  FinishedRow chips;
};
// Nothing for an empty queue, no rows or fewer than 8 columns.
std::optional<StripLines> strip_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t rows);

// Paints the strip into `area` and stores the two chip rectangles (absent
// when nothing is painted).
void paint(termui::Frame& f, model::AppModel& m, termui::Rect area);

}  // namespace prompt_queue_strip_paint
