#include "permission/url_request.hpp"

#include <algorithm>

#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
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

bool scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The byte of the URL under a cell of its rows, the pointer held to them;
// past the end of a row, where the next row begins.
std::size_t offset_at(const std::string& url, const UrlRowsHit& hit, std::uint16_t column, std::uint16_t row) {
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
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\t', ' ');
  return shown;
}

std::optional<std::string> url_site(std::string_view url) {
  const std::size_t sep = url.find("://");
  if (sep == 0 || sep == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = url.substr(0, sep);
  if (!std::all_of(scheme.begin(), scheme.end(), scheme_char)) return std::nullopt;
  std::string_view authority = url.substr(sep + 3);
  // Browsers end the host at a backslash too.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(scheme) + "://" + std::string(authority);
}

std::vector<std::size_t> url_row_starts(std::string_view text, std::size_t width) {
  std::vector<std::size_t> starts;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const unsigned w = selection::char_display_width(utf8::decode(text, i));
    if (starts.empty() || (used > 0 && used + w > width)) {
      starts.push_back(at);
      used = 0;
    }
    used += w;
  }
  return starts;
}

bool copy_request_url(model::AppModel& m) {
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
    if (sel.anchor == sel.head) {
      m.permission_url_selection.reset();
      copy(m, *url, "URL copied");
    } else {
      const std::size_t from = std::min(sel.anchor, sel.head);
      copy(m, std::string_view(*url).substr(from, std::max(sel.anchor, sel.head) - from), "URL selection copied");
    }
  }
  return true;
}

}  // namespace permission
