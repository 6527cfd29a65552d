#pragma once
// Scrolling the journal by rows: the one rule the wheel, the drag autoscroll,
// the mouse routing and the paging keys share.

#include <cstdint>
#include <optional>

#include "input/selection.hpp"

namespace model {
struct AppModel;
}

namespace journal_scroll {

// Scrolls by `rows` (positive toward older rows) within the last frame's
// viewport; `min_height` raises a smaller viewport height.
void scroll_rows(model::AppModel& m, std::int64_t rows, std::uint16_t min_height = 0);

// The drag-autoscroll step for a pointer on `row`: rows and direction, or
// none outside both edge bands (or without a viewport).
struct AutoscrollStep {
  std::uint16_t rows = 0;
  bool downward = false;  // toward newer rows

  friend bool operator==(const AutoscrollStep&, const AutoscrollStep&) = default;
};
std::optional<AutoscrollStep> compute_autoscroll(std::uint16_t row, const selection::JournalViewport& viewport);

// One autoscroll step for a drag held on `row`; true when the journal moved.
bool apply_journal_drag_autoscroll(model::AppModel& m, std::uint16_t row);

// Wheel notches through the accelerator (the configured lines per notch,
// speed, mode and terminal profile), reversed when the wheel is inverted;
// any scroll ends a page-flip pin. Schedules the glide tick.
void apply_journal_wheel(model::AppModel& m, bool up, std::uint16_t notches);
// The glide between notches, once due; true when the journal moved.
bool glide_tick(model::AppModel& m);

// PageUp (+1) and PageDown (-1) over the journal, keeping the prompt's focus.
void scroll_journal_page(model::AppModel& m, std::int32_t pages);

}  // namespace journal_scroll
