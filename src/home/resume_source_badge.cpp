/*
 * Maps a source word, or a comma list of them, to the short label shown for it. Each word is
 * trimmed and lower-cased before the table lookup, and a blank source counts as the product's own.
 * Lists pass through the same lookup piece by piece and are cut as a whole at the end.
 */
#include "home/resume_source_badge.hpp"

#include <array>
#include <utility>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace selection {
namespace {

// Keys must be lower case, since badge_of compares them exactly with lower-cased ids.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kBadges{{
    {"quorle", "Quorle"},
    {"claude", "Claude"},
    {"codex", "Codex"},
    {"cursor", "Cursor"},
    {"didi", "Didi"},
    {"windsurf", "Windsurf"},
    {"continue", "Continue"},
    {"tmux", "tmux"},
    {"imux", "imux"},
    {"zcode", "ZCode"},
    {"other", "Other"},
}};

// `id` is trimmed, non-empty and lower-cased.
std::string badge_of(const std::string& id) {
  for (const auto& [key, badge] : kBadges)
    if (key == id) return std::string(badge);
  // An id outside the table is shown in lower case, cut to eight columns.
  return truncate_to_display_width(id, 8);
}

}  // namespace

std::string resume_source_badge(std::string_view source) {
  const std::string_view s = utf8::trim(source);
  if (s.empty()) return "Quorle";
  if (!strings::contains(s, ",")) return badge_of(utf8::ascii_lower(s));
  std::string joined;
  std::string_view rest = s;
  for (bool more = true; more;) {
    const auto [piece, after, found] = strings::split_once(rest, ",");
    const std::string_view p = utf8::trim(piece);
    // Blank pieces add neither a badge nor a "+": "claude, ,codex" gives "Claude+Codex".
    if (!p.empty()) joined += (joined.empty() ? "" : "+") + badge_of(utf8::ascii_lower(p));
    // The piece after the last comma is still handled, since `found` turns false only with it.
    more = found;
    rest = after;
  }
  // A list of commas alone falls back like a blank source. "Claude+Cursor+Codex" is 19 columns
  // wide and is cut to 14.
  return joined.empty() ? std::string("Quorle") : truncate_to_display_width(joined, 14);
}

}  // namespace selection
