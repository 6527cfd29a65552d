#pragma once
// The tasks strip under the header: a compact row showing the first item, or
// a header row and up to three item rows; the row that carries the " ↗ "
// (pane) and " × " (close) chips is laid out by finish_row. Painters are pure:
// the frame drawing stores the chip rectangles they report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasks/model_tasks.hpp"
#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace tasks_strip_paint {

inline constexpr std::string_view kToggleChip = " ↗ ";
inline constexpr std::string_view kCloseChip = " × ";
inline constexpr std::size_t kItemRows = 3;  // item rows at most

// Rows the strip asks for with `item_count` items: none without items or
// while a permission request waits; expanded, a header and up to three
// items; otherwise one row, or three for several items in the Console layout.
std::uint16_t requested_rows(const model::AppModel& m, std::size_t item_count);

// What the chip row needs besides its item and left spans.
struct RowContext {
  std::uint16_t width = 0;
  std::string locale;
  bool expanded = false;
  bool toggle_hovered = false;
  bool close_hovered = false;
};

struct FinishedRow {
  termui::Line line;
  std::size_t toggle_col = 0;  // columns from the row start
  std::size_t close_col = 0;
  std::size_t left_width = 0;
};

// The chip row: the left spans (one text-coloured cut span when too wide),
// a gap, the item's counters and the two chips at the right edge.
FinishedRow finish_row(const model_tasks::TaskStripItem& item, std::vector<termui::Span> left,
                       const RowContext& ctx);

// The strip's lines for `rows` granted rows at `width` columns, with the chip
// row's place and the id of the item it shows.
struct StripLines {
  std::vector<termui::Line> lines;
  std::uint16_t chip_row = 0;  // rows from the strip's top
  FinishedRow chips;
  std::string chip_item;  // the item the × chip closes
};
// Nothing when there are no items, no rows or fewer than 12 columns; no
// more than the strip's first kItemRows items are shown.
std::optional<StripLines> strip_lines(const model::AppModel& m, const model_tasks::TaskStrip& strip,
                                      std::uint16_t width, std::uint16_t rows);

// Paints the strip into `area` and stores its three rectangles and the ×
// row's item in the model (all absent when nothing is painted).
void paint(termui::Frame& f, model::AppModel& m, termui::Rect area);

}  // namespace tasks_strip_paint
