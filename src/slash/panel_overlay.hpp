#pragma once
// The open panel drawn as a framed box over the session screen, and the
// pieces the full-screen panel shares with it: value texts with secrets
// masked, and a row window that always shows the selected row.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
struct PanelRow;
struct PanelEditState;
}  // namespace model

namespace panel_overlay {

// Paints the overlay and stores the close chip's and the rows' rectangles.
void draw_panel_overlay(termui::Frame& f, model::AppModel& m);

// A secret shows a fixed mask: neither the value nor its length.
inline constexpr std::string_view kSecretMask = "••••••••";

// The edit buffer (a secret masked) followed by the cursor.
std::string edit_text(const model::PanelEditState& edit);
// The editing row of `text` (which ends in `edit_text`) as spans in `style`:
// a value that typing will replace shows selected, as in a form field.
termui::Line edit_row_line(const std::string& text, const model::PanelEditState& edit, termui::Style style);
// The row's value as sent, or the mask for a secret row that holds one.
std::string shown_value(const model::PanelRow& row);

// Lines of a panel body shown from visible row `start` on; `selected_end`
// is one past the selected row's last line (0 when it is not among them).
struct BodyLines {
  std::vector<termui::Line> lines;
  std::vector<std::optional<std::size_t>> row_of_line;  // the row index a line shows
  std::size_t selected_end = 0;
};

// The body window: from `preferred` on, moved down until the selected row
// (at visible position `p`) ends inside `height` screen lines, headings and
// hints counted; lines above it are dropped when even that is not enough.
BodyLines fit_selected(std::size_t preferred, std::size_t p, std::size_t height,
                       const std::function<BodyLines(std::size_t start)>& build);

}  // namespace panel_overlay
