#pragma once
// The journal viewport: which wrapped rows show, the sticky user header, the
// bottom alignment, the splash of an empty journal and the scrollbar; the
// geometry goes back into the model for the mouse and paging handlers.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/theme.hpp"
#include "screen/layout_metrics.hpp"
#include "termui/buffer.hpp"
#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace journal_viewport {

// The rows of one frame's body.
struct Window {
  std::size_t first = 0;  // first visible row
  std::size_t end = 0;    // one past the last visible row
  std::size_t total = 0;
  std::size_t rows = 1;  // body height, at least 1
  std::uint16_t offset = 0;
  std::uint16_t max_offset = 0;
  bool follow = true;
};

// The window of a journal of `total` rows in a body of `rows` rows, scrolled
// `offset` rows up from the newest one (ignored while following the tail).
Window window_for(std::size_t total, std::size_t rows, std::uint16_t offset, bool follow_tail);

// Paints the viewport into `area` and writes its geometry back into `m`.
void paint_journal_viewport(termui::Frame& frame, model::AppModel& m, termui::Rect area,
                            const layout_metrics::LayoutMetrics& metrics);

// A one-column thumb at the right edge of `area` for the window's place.
void paint_journal_scrollbar(termui::Buffer& buf, termui::Rect area, const Window& w, const theme::Theme& t);

// "↓ N more below" at the bottom right of `area`, left of the scrollbar: the
// journal's tail lies under the view.
void paint_more_below(termui::Buffer& buf, termui::Rect area, std::size_t rows_below, std::string_view locale,
                      const theme::Theme& t);
// "↑ N more above" at the top right of `area`: earlier rows lie over a
// pinned view.
void paint_more_above(termui::Buffer& buf, termui::Rect area, std::size_t rows_above, std::string_view locale,
                      const theme::Theme& t);

}  // namespace journal_viewport
