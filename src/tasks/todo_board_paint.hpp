#pragma once
// The todo board: a band of rows under the tasks strip showing the agent's
// todo list (or, without one, the chrome's plan-step lines), one item per row
// with its status marker normalised. Rebuilt from the model every frame.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/theme.hpp"
#include "screen/layout_metrics.hpp"
#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace todo_board_paint {

// The board has a place in this chrome: not in minimal chrome, not in the
// Minimal layout.
bool board_has_place(const model::AppModel& m);

// Rows the board may take on a terminal `height` rows high.
std::size_t row_budget(std::uint16_t height);

// The board's texts, at most the budget: empty while the board is off.
std::vector<std::string> board_lines(const model::AppModel& m, std::uint16_t height);

// One board or pane line styled by its first glyph: the current item, done
// and open items, headings; anything else as journal text.
termui::Line style_todo_board_line(std::string_view line, const theme::Theme& t);

// Paints the first `area.height` lines, cut to the band and indented like
// the journal, on the surface background.
void paint(termui::Frame& f, termui::Rect area, const std::vector<std::string>& lines,
           const layout_metrics::LayoutMetrics& metrics);

}  // namespace todo_board_paint
