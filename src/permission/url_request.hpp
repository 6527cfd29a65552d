#pragma once
// The URL of a URL request as the surface shows it and the user copies it:
// the site it really leads to, the rows it is broken into, and what the
// mouse selected on those rows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/rect.hpp"

namespace model {
struct AppModel;
}
namespace termui {
struct MouseEvent;
}

namespace permission {

struct PendingPermission;

// The request's URL as it is shown and copied: characters the terminal
// filter drops are left out, line breaks and tabs read as spaces. None when
// the request carries no URL text.
std::optional<std::string> request_url(const PendingPermission& p);

// The scheme and the host a browser opening the URL reaches
// ("https://evil.example:8443"): blanks around it and line breaks in it
// ignored, for web schemes any run of slashes and backslashes after the
// scheme, the host after any user info and up to the path, its percent
// escapes decoded. None when no host can be read that way.
std::optional<std::string> url_site(std::string_view url);

// What the "Site:" row says where the URL names no host a browser could
// open.
inline constexpr std::string_view kUnreadableSite = "<unreadable>";

// The "Site:" row's text for the request's URL: its site, or
// kUnreadableSite. None when the request carries no URL text.
std::optional<std::string> request_site(const PendingPermission& p);

// Byte offsets where each row of `text` starts when it is broken into rows
// of at most `width` columns; every row takes at least one character.
std::vector<std::size_t> url_row_starts(std::string_view text, std::size_t width);

// The URL rows of the last frame: the cells of the shown rows and the byte
// range of the URL each one holds.
struct UrlRowsHit {
  termui::Rect area;
  std::vector<std::size_t> starts;  // first byte of each shown row
  std::size_t end = 0;              // one past the last shown byte
};

// Bytes [min, max) of the URL selected by a drag over its rows.
struct UrlSelection {
  std::size_t anchor = 0;
  std::size_t head = 0;
  bool dragging = false;
};

// Copies the whole URL of the active URL request; false without one.
bool copy_request_url(model::AppModel& m);

// A press, drag or release of the left button on the URL rows selects part
// of the URL and copies it on release; a click without a drag copies it
// whole. False when the event is not the surface's.
bool route_url_mouse(model::AppModel& m, const termui::MouseEvent& e);

}  // namespace permission
