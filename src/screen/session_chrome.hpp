#pragma once
// The session screen's chrome around the journal: the header, the
// responding strip with its needs-input card, the composer route chips and
// the footer key hints. Painters are pure: they read the model and return
// styled lines or spans; geometry functions return the click rectangles
// that the session layout stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/block.hpp"
#include "termui/frame.hpp"
#include "termui/rect.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace session_chrome {

// --- Header ------------------------------------------------------------------

// "■ 3 ›": live workers, background tasks, goal and loop; " ▾" while the dashboard is open.
std::string header_dashboard_chip_label(const model::AppModel& m);
// The header row: project, route, goal and loop states on the left, the
// dashboard, workers, context, todo and toast chips on the right.
std::vector<termui::Line> session_header_lines(const model::AppModel& m);

// Where the header row `row` shows its first four chips, as painted.
struct HeaderChipRects {
  std::optional<termui::Rect> dashboard;
  std::optional<termui::Rect> workers;
  std::optional<termui::Rect> context;
  std::optional<termui::Rect> todos;

  friend bool operator==(const HeaderChipRects&, const HeaderChipRects&) = default;
};
HeaderChipRects header_chip_rects(const model::AppModel& m, termui::Rect row);
// Paints the header into its row on the screen background and stores the
// row and its chip rectangles.
void paint_session_header(termui::Frame& f, model::AppModel& m, termui::Rect row);

// --- Responding strip --------------------------------------------------------

// A turn, a session start or a restore is in progress: the one busy test of
// the layout, the strip, the card and the todo predicates.
bool session_is_busy(const model::AppModel& m);
bool responding_strip_should_show(const model::AppModel& m);
// 0, 1, or 2 for the needs-input card.
std::uint16_t responding_strip_rows(const model::AppModel& m, bool narrow, std::uint16_t height);
// The strip's one line for `width` columns.
std::vector<termui::Span> responding_strip_spans(const model::AppModel& m, std::uint16_t width);

struct StripActions {
  std::optional<std::string> down;  // " [↓]"
  std::optional<std::string> bg;    // " [bg]"
  std::optional<std::string> stop;  // " [stop]"

  friend bool operator==(const StripActions&, const StripActions&) = default;
};
StripActions responding_strip_actions(const model::AppModel& m, std::uint16_t width);

struct StripHits {
  std::optional<termui::Rect> down;
  std::optional<termui::Rect> bg;
  std::optional<termui::Rect> stop;
  std::optional<termui::Rect> card;

  friend bool operator==(const StripHits&, const StripHits&) = default;
};
// The chips right-aligned in the row at (x, y, width), or the card's row.
StripHits responding_strip_action_hits(const model::AppModel& m, std::uint16_t x, std::uint16_t y, std::uint16_t width);
bool last_block_is_settled_tool(const model::BlockList& blocks);
// Paints the responding row (`area.height` rows from responding_strip_rows):
// the strip's line, or on two idle rows the needs-input card under a top
// border; stores the four click rectangles. `indent` is the journal's left padding.
void paint_responding_row(termui::Frame& f, model::AppModel& m, termui::Rect area, std::uint16_t indent);

// --- Needs-input and delivery card -------------------------------------------

// At most two lines: what waits for the user after the turn.
std::vector<termui::Line> needs_input_or_delivery_card_lines(const model::AppModel& m, std::uint16_t indent,
                                                             std::uint16_t width);
bool delivery_ribbon_is_loud(const model::AppModel& m);
bool incomplete_todos_attention(const model::AppModel& m);
// "Todos 3/5 open", or "" when every todo is done.
std::string incomplete_todos_strip_label(const model::AppModel& m);

// --- Composer route chips ----------------------------------------------------

struct ComposerRouteChip {
  std::string label;
  termui::Style style;
  std::string kind;  // "combo", "tempo", "effort", "track" or "mode"

  friend bool operator==(const ComposerRouteChip&, const ComposerRouteChip&) = default;
};

// A model name in at most `budget` columns: whole, its last two pieces, or cut.
std::string short_model_token(std::string_view name, std::size_t budget);
// Combo, tempo, effort, track and mode, the absent ones skipped.
std::vector<ComposerRouteChip> composer_route_chips(const model::AppModel& m, std::string_view fallback_model);
// The chips as one right-aligned title line, a space at each end.
termui::Line composer_route_title(const model::AppModel& m, std::string_view fallback_model);

// --- Footer ------------------------------------------------------------------

// The key hints of the current state: keys bold, descriptions muted,
// segments dropped from the end when the row is too narrow.
std::vector<termui::Span> footer_spans(const model::AppModel& m);
bool looks_like_footer_key(std::string_view text);

// --- Splash ------------------------------------------------------------------

// The splash of an empty journal: a blank line, the tagline, the method.
std::vector<termui::Line> empty_session_lines(const model::AppModel& m);
// Two lines naming the resumed session, or none without one.
std::vector<termui::Line> resumed_session_lines(const model::AppModel& m);

}  // namespace session_chrome
