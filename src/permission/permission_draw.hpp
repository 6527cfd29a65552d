#pragma once
// The permission surface: the active request in a framed box over the
// journal, with its rows, the cursor, the key hints and the waiting count.

#include <optional>
#include <vector>

#include "permission/choice_row.hpp"
#include "permission/text_view.hpp"
#include "permission/url_request.hpp"
#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace permission {

// What a frame showed of the box, for the mouse and the keys: the whole box,
// where the URL rows of a URL request are, the rows of the request's own
// text, with whether the box can bring all of it on screen, and where each
// choice row is.
struct Painted {
  std::optional<termui::Rect> box;
  std::optional<UrlRowsHit> url_rows;
  std::optional<TextView> text;
  std::vector<ChoiceRow> choices;
};

// Paints the active request centred in `area` (the journal region); nothing
// without one. Reads the model only.
Painted draw(termui::Frame& f, const model::AppModel& m, termui::Rect area);

// The rows the box needs at `width` columns to show its heading, rows and key
// line and three rows of the request's text (0 without a request): the least
// height the session gives the journal region, out of `height`, while a
// request is up.
std::size_t least_height(const model::AppModel& m, std::uint16_t width, std::uint16_t height);

}  // namespace permission
