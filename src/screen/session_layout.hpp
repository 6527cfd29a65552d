#pragma once
// The session screen as a stack of rows: what each row asks for, the rows
// given back when the terminal is short, and the painting of the stack.

#include <cstdint>

#include "screen/layout_metrics.hpp"
#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace session_layout {

enum class Picker : std::uint8_t { None, EscRewind, QuickOpen, Completion };

// Row heights of one frame, top to bottom.
struct Stack {
  std::uint16_t chrome = 0;  // the model's chrome lines, between header and journal
  std::uint16_t tasks = 0;
  std::uint16_t todo = 0;
  std::uint16_t journal = 0;  // the minimum; the split gives it the rest
  std::uint16_t gap = 0;
  std::uint16_t picker = 0;
  std::uint16_t history = 0;
  std::uint16_t responding = 0;
  std::uint16_t queue = 0;
  std::uint16_t dock = 0;
  std::uint16_t footer = 0;
  Picker picker_kind = Picker::None;
  std::uint16_t picker_min = 0;
  std::uint16_t dock_min = 0;

  std::uint32_t total() const;
  friend bool operator==(const Stack&, const Stack&) = default;
};

// The heights for a `w` x `h` frame, fitted to `h`.
Stack compute_stack(const model::AppModel& m, std::uint16_t w, std::uint16_t h,
                    const layout_metrics::LayoutMetrics& metrics);

// Paints the whole session frame into `frame` and records its geometry.
void draw_session(termui::Frame& frame, model::AppModel& m);

// The plan review's box: 78 % of the height (at least 10) and the width less
// 4 (at least 20), both within the frame, centred.
termui::Rect plan_overlay_rect(termui::Rect area);

}  // namespace session_layout
