/*
 * Reads the URL out of a request's input, works out the site it leads to, breaks it into rows and
 * lets the mouse select and copy parts of it. Two readings of the same input run side by side:
 * request_url gives the filtered text that is copied, while request_site hands the raw text to
 * url_site. Row starts, mouse hits and the selection's anchor and head are byte offsets, and
 * route_url_mouse applies them to request_url's string, so the rows have to be built from that
 * same string. A press stores the selection in the model, drags move its head, and the release
 * copies.
 */
#include "permission/url_request.hpp"

#include <algorithm>
#include <iterator>

#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/clipboard.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "termui/events.hpp"
#include "termui/width.hpp"

namespace permission {
namespace {

using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool scheme_char(char c) { return alpha(c) || digit(c) || c == '+' || c == '-' || c == '.'; }

// Gives -1 for anything that is not a hex digit, so callers must test for >= 0 before they use the
// value.
int hex_value(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A host name as a browser reads it: percent escapes decoded; none when it
// is empty or holds what no host may (the browser then opens nothing).
std::optional<std::string> read_host_name(std::string_view raw) {
  std::string host;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An escape needs both digits inside the string. A cut one such as "a%4" keeps its '%', which
    // the forbidden list below then refuses.
    if (raw[i] == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 && hex_value(raw[i + 2]) >= 0) {
      // "%65" gives 6 * 16 + 5 = 101, the letter 'e'. Decoding happens once: "%2565" becomes
      // "%65", and the '%' left over makes the host unreadable.
      host += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
      i += 2;
    } else {
      host += raw[i];
    }
  }
  // Checked after decoding, because escapes can produce bytes that the raw text did not show.
  if (host.empty() || !utf8::valid(host)) return std::nullopt;
  constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  for (std::size_t i = 0; i < host.size();) {
    const char32_t c = utf8::decode(host, i);
    // The c < 0x80 test must come before the cast: U+0140 cut down to a char would be 0x40 and
    // pass for '@'.
    if (termui::is_filtered(c) || utf8::is_white_space(c) ||
        (c < 0x80 && kForbidden.find(static_cast<char>(c)) != kForbidden.npos))
      return std::nullopt;
  }
  return host;
}

// The host and port of an authority ("[::1]:8080"), the port checked.
std::optional<std::string> read_host(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // Without a colon this is npos, which fails the end < size test below, so the whole authority is
  // the host.
  std::size_t end = host.find(':');
  if (host.starts_with('[')) {
    end = host.find(']');
    if (end == std::string_view::npos) return std::nullopt;
    // Colons inside brackets belong to the address, so the port is looked for after ']'. In
    // "[::1]:8080" the bracket is at 4, end becomes 5, and the port is "8080".
    ++end;
  }
  if (end < host.size()) {
    if (host[end] != ':') return std::nullopt;
    port = host.substr(end + 1);
    host = host.substr(0, end);
    // The digit test also refuses a second colon, as in "a:1:2", where the port would read "1:2".
    // An empty port ("host:") is accepted and left out of the result.
    if (!std::all_of(port.begin(), port.end(), digit) ||
        (!port.empty() && !strings::parse_unsigned<std::uint16_t>(port)))
      return std::nullopt;
  }
  std::optional<std::string> name;
  if (host.starts_with('[')) {
    const std::string_view inside = host.substr(1, host.size() - 2);
    if (inside.empty() ||
        !std::all_of(inside.begin(), inside.end(), [](char c) { return hex_value(c) >= 0 || c == ':' || c == '.'; }))
      return std::nullopt;
    name = std::string(host);
  } else {
    name = read_host_name(host);
  }
  if (name && !port.empty()) *name += ":" + std::string(port);
  return name;
}

// The byte of the URL under a cell of its rows, the pointer held to them;
// past the end of a row, where the next row begins.
std::size_t offset_at(const std::string& url, const UrlRowsHit& hit, std::uint16_t column, std::uint16_t row) {
  // Needs at least one row start, since front() is read without a check; route_url_mouse makes
  // sure of it.
  const termui::Rect& a = hit.area;
  if (row < a.y) return hit.starts.front();
  const std::size_t r = row - a.y;
  if (r >= hit.starts.size()) return hit.end;
  const std::size_t row_end = r + 1 < hit.starts.size() ? hit.starts[r + 1] : hit.end;
  const std::size_t col = column < a.x ? 0 : column - a.x;
  std::size_t used = 0;
  for (std::size_t i = hit.starts[r]; i < row_end;) {
    const std::size_t at = i;
    used += selection::char_display_width(utf8::decode(url, i));
    // A wide character answers for each of its cells. With one narrow and one wide character, used
    // goes 1, then 3, so columns 1 and 2 both give the wide one's first byte.
    if (used > col) return at;
  }
  return row_end;
}

void copy(model::AppModel& m, std::string_view text, std::string_view label) {
  clipboard::toast_copied(m, text, clipboard::copy_text(text), label);
}

}  // namespace

std::optional<std::string> request_url(const PendingPermission& p) {
  const std::optional<std::string> url = a2p_payload::string_member(*p.input, "url");
  if (!url) return std::nullopt;
  std::string shown = termui::filter_controls(*url);
  // One space replaces each line break, so rows come only from url_row_starts and not from the
  // text itself.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  return shown;
}

std::optional<std::string> url_site(std::string_view url) {
  // Blanks and controls around the URL go, and tabs and line breaks in it.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && blank(url.front())) url.remove_prefix(1);
  while (!url.empty() && blank(url.back())) url.remove_suffix(1);
  std::string text;
  std::remove_copy_if(url.begin(), url.end(), std::back_inserter(text),
                      [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  std::string_view rest = text;

  // The npos test comes first so that front() is not read on an empty string. A leading ':' fails
  // the letter test.
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos || !alpha(rest.front()) ||
      !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(colon), scheme_char))
    return std::nullopt;
  const std::string_view scheme = rest.substr(0, colon);
  rest.remove_prefix(colon + 1);
  // Web schemes reach the host after any run of slashes and backslashes,
  // none included; other schemes name one only after "//".
  const bool web = strings::equals_any(utf8::ascii_lower(scheme), {"http", "https", "ws", "wss", "ftp"});
  if (web) {
    // When nothing but slashes follows, the search gives npos and min() removes the rest, leaving
    // an empty host that read_host refuses.
    rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
  } else if (rest.starts_with("//")) {
    rest.remove_prefix(2);
  } else {
    return std::nullopt;
  }
  std::string_view authority = rest.substr(0, rest.find_first_of(web ? "/\\?#" : "/?#"));
  // What goes before the last '@' is user info.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  const std::optional<std::string> host = read_host(authority);
  if (!host) return std::nullopt;
  return std::string(scheme) + "://" + *host;
}

std::optional<std::string> request_site(const PendingPermission& p) {
  const std::optional<std::string> url = a2p_payload::string_member(*p.input, "url");
  if (!url) return std::nullopt;
  // Uses the raw text because url_site drops line breaks inside a URL, whereas request_url turns
  // them into spaces, which no host may hold.
  return url_site(*url).value_or(std::string(kUnreadableSite));
}

std::vector<std::size_t> url_row_starts(std::string_view text, std::size_t width) {
  std::vector<std::size_t> starts;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const unsigned w = selection::char_display_width(utf8::decode(text, i));
    // The used > 0 test lets a character wider than the whole row stand alone instead of opening
    // an empty row. "abcdef" at width 4 starts rows at 0 and 4; empty text has no rows.
    if (starts.empty() || (used > 0 && used + w > width)) {
      starts.push_back(at);
      used = 0;
    }
    used += w;
  }
  return starts;
}

bool copy_request_url(model::AppModel& m) {
  // False means there is no URL request to act on. A request with an empty URL still returns true,
  // with only the status changed.
  if (!m.pending_permission || !m.pending_permission->is_url_elicitation()) return false;
  const std::optional<std::string> url = request_url(*m.pending_permission);
  if (!url || url->empty()) {
    m.status = "no URL to copy";
    return true;
  }
  copy(m, *url, "URL copied");
  return true;
}

bool route_url_mouse(model::AppModel& m, const MouseEvent& e) {
  if (!m.pending_permission || !m.pending_permission->is_url_elicitation() || !m.permission_url_rows ||
      m.permission_url_rows->starts.empty() || e.button != MouseButton::Left)
    return false;
  const UrlRowsHit& hit = *m.permission_url_rows;
  const std::optional<std::string> url = request_url(*m.pending_permission);
  if (!url) return false;
  const bool dragging = m.permission_url_selection && m.permission_url_selection->dragging;
  // Positions outside the rows are clamped, so a drag that leaves the area still moves the
  // selection. Only the press below has to land inside it.
  const std::size_t at = offset_at(*url, hit, e.column, e.row);

  if (e.kind == MouseKind::Down) {
    if (!hit.area.contains({e.column, e.row})) return false;
    m.permission_url_selection = UrlSelection{at, at, true};
    return true;
  }
  if (!dragging || (e.kind != MouseKind::Drag && e.kind != MouseKind::Up)) return false;
  UrlSelection& sel = *m.permission_url_selection;
  sel.head = at;
  if (e.kind == MouseKind::Up) {
    sel.dragging = false;
    // Ending on the byte where the press began counts as a click, even after a drag out and back.
    // The reset leaves sel dangling, so it must not be used afterwards.
    if (sel.anchor == sel.head) {
      m.permission_url_selection.reset();
      copy(m, *url, "URL copied");
    } else {
      // A drag may run backwards, leaving head before anchor, so the range is ordered first. The
      // finished selection stays in the model.
      const std::size_t from = std::min(sel.anchor, sel.head);
      copy(m, std::string_view(*url).substr(from, std::max(sel.anchor, sel.head) - from), "URL selection copied");
    }
  }
  return true;
}

}  // namespace permission
