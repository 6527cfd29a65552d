#pragma once
// The permission surface: the active request in a framed box over the
// journal, with its rows, the cursor, the key hints and the waiting count.

#include <optional>

#include "permission/url_request.hpp"
#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace permission {

// Where the box was painted, for the mouse: the whole box, and the URL rows
// of a URL request.
struct Painted {
  termui::Rect box;
  std::optional<UrlRowsHit> url_rows;
};

// Paints the active request centred in `area` (the journal region); nothing
// (and none) without one. Reads the model only.
std::optional<Painted> draw(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace permission
