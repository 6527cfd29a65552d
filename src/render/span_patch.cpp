/*
 * Highlights parts of a styled line by cutting its spans at the range's edges and patching the
 * style of the pieces inside. Positions count characters across the whole line, and are turned
 * into byte offsets span by span. The match search patches once per hit, which works because
 * patching leaves the characters, and so later positions, unchanged.
 */
#include "render/span_patch.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.hpp"

namespace span_patch {

using termui::Line;
using termui::Span;
using termui::Style;

Line patch_range(Line out, std::pair<std::size_t, std::size_t> range, Style hl) {
  std::vector<Span> spans;
  std::size_t at = 0;
  for (const Span& s : out.spans) {
    const std::size_t n = utf8::char_count(s.content);
    // With spans "abc" and "def", [2, 5) gives 2..3 in the first and 0..2 in the second.
    const std::size_t a = std::clamp(range.first, at, at + n) - at;
    const std::size_t b = std::clamp(range.second, at, at + n) - at;
    const std::string_view c = s.content;
    const std::size_t ba = utf8::byte_offset(c, a);
    const std::size_t bb = utf8::byte_offset(c, b);
    const auto piece = [&](std::size_t from, std::size_t to, Style st) {
      Span part(std::string(c.substr(from, to - from)), st);
      part.link = s.link;
      spans.push_back(std::move(part));
    };
    if (ba > 0) piece(0, ba, s.style);
    if (bb > ba) piece(ba, bb, s.style.patch(hl));
    if (bb < c.size()) piece(bb, c.size(), s.style);
    at += n;
  }
  out.spans = std::move(spans);
  return out;
}

Line mark_matches(Line out, std::string_view text, std::string_view needle, Style hl) {
  // An empty needle would match at the same place forever.
  if (needle.empty()) return out;
  const std::string lower = utf8::ascii_lower(text);
  for (std::size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + needle.size())) {
    const std::size_t from = utf8::char_count(std::string_view(lower).substr(0, at));
    out = patch_range(std::move(out), {from, from + utf8::char_count(needle)}, hl);
  }
  return out;
}

}  // namespace span_patch
