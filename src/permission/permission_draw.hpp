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

// Paints the active request centred in `area` (the journal region); nothing
// without one. Reads the model only; returns where the URL rows of a URL
// request were painted, for the mouse.
std::optional<UrlRowsHit> draw(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace permission
