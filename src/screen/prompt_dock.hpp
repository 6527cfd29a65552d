#pragma once
// The prompt dock: the bordered box that holds the draft, with a key hint on
// its top border and the composer route chips on its bottom border.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "prompt/model_prompt.hpp"
#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace prompt_dock {

// Columns the draft wraps at inside a dock `width` wide.
std::size_t prompt_content_wrap_width(std::uint16_t width);
// The accent bar while focused (warning colour in shell mode), else blanks; 3 columns.
termui::Span prompt_left_chrome(bool focused, bool shell);
// Column of the draft's text from the dock's inner left edge.
std::size_t prompt_text_col0(bool shell, bool first_row);
// The draft rows that fit `budget` content rows together with their
// "… +n above / below" markers.
model_prompt::PromptViewport prompt_viewport_for_content_rows(const model::AppModel& m, std::uint16_t width,
                                                              std::uint16_t budget);
// Paints the dock into `area`, records its rectangle, the route title and
// the chip rectangles, and places the caret while the prompt has the focus.
void paint_prompt_dock(termui::Frame& f, model::AppModel& m, termui::Rect area, bool narrow);
// The draft character under a mouse cell of the dock at `area`.
std::optional<std::size_t> prompt_hit_char_index(const model::AppModel& m, termui::Rect area, std::uint16_t col,
                                                 std::uint16_t row);

}  // namespace prompt_dock
