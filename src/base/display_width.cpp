#include "base/display_width.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "termui/width.hpp"

namespace selection {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kSegmentSep = " · ";  // as strings::append_segment joins

struct Range {
  char32_t lo, hi;
};

struct WidthRange {
  char32_t lo, hi;
  unsigned char width;
};

#include "base/display_width_table.inc"

// Any program that measures text links this file, so the toolkit never paints
// with a width table other than the one the painters measure with.
const bool kWidthTableInstalled = (install_width_table(), true);

}  // namespace

void install_width_table() {
  termui::set_char_width_fn(&char_display_width);
  termui::set_replaced_char_fn(&drawn_as_replacement);
}

bool drawn_as_replacement(char32_t c) {
  if (c < 0x300) return false;               // all assigned
  if (termui::is_filtered(c)) return false;  // never drawn at all
  const auto* after = std::upper_bound(std::begin(kDrawnAsReplacement), std::end(kDrawnAsReplacement), c,
                                       [](char32_t v, const Range& r) { return v < r.lo; });
  return after != std::begin(kDrawnAsReplacement) && c <= (after - 1)->hi;
}

unsigned char_display_width(char32_t c) {
  if (c == 0) return 0;
  if (c == '\t') return 4;
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return 0;
  if (c < 0x300) return 1;  // fast path for Latin text
  // The cells drop them, so they take no column.
  if (termui::is_filtered(c)) return 0;
  // The widths terminals draw, from the Unicode data (an unassigned code
  // point, drawn as U+FFFD, takes a column wherever it lies).
  const auto* after = std::upper_bound(std::begin(kUnicodeWidths), std::end(kUnicodeWidths), c,
                                       [](char32_t v, const WidthRange& r) { return v < r.lo; });
  if (after == std::begin(kUnicodeWidths)) return 1;
  const WidthRange& r = *(after - 1);
  return c <= r.hi ? r.width : 1;
}

std::string expand_tabs(std::string_view s) {
  if (s.find('\t') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t col = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t c = utf8::decode(s, i);
    if (c == '\t') {
      const std::size_t n = 4 - col % 4;
      out.append(n, ' ');
      col += n;
    } else if (c == '\n') {
      out.push_back('\n');
      col = 0;
    } else {
      out.append(s.substr(start, i - start));
      col += char_display_width(c);
    }
  }
  return out;
}

namespace {

// Columns as expand_tabs lays text out, taken a piece at a time.
struct Measure {
  std::size_t width = 0;
  std::size_t col = 0;  // within the current line, for the tab stops

  // Adds `s`; false as soon as the width passes `max`, with the rest unread.
  bool add(std::string_view s, std::size_t max = SIZE_MAX) {
    for (std::size_t i = 0; i < s.size();) {
      const char32_t c = utf8::decode(s, i);
      const std::size_t cw = c == '\t' ? 4 - col % 4 : char_display_width(c);
      width += cw;
      if (width > max) return false;
      col = c == '\n' ? 0 : col + cw;
    }
    return true;
  }
};

// Whether `s` is at most `max` columns as str_display_width measures it,
// walking no further than the first character past them.
bool fits_display_width(std::string_view s, std::size_t max) { return Measure{}.add(s, max); }

// The start of the character that ends at byte `end` of valid UTF-8 (a
// stray byte counts as one character, as decode takes it).
std::size_t char_start_before(std::string_view s, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  std::size_t next = at;
  utf8::decode(s, next);
  return next == end ? at : end - 1;
}

}  // namespace

std::size_t str_display_width(std::string_view s) {
  Measure m;
  m.add(s);
  return m.width;
}

// Both cuts walk only the characters they keep and the one after them: a
// long text cut to a row costs the row, not the text.
std::string truncate_to_display_width(std::string_view s, std::size_t max) {
  if (max == 0) return {};
  if (fits_display_width(s, max)) return std::string(s);
  if (max == 1) return std::string(kEllipsis);
  std::size_t w = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    const unsigned cw = char_display_width(utf8::decode(s, next));
    if (w + cw > max - 1) break;
    w += cw;
    i = next;
  }
  std::string out(s.substr(0, i));
  out += kEllipsis;
  return out;
}

std::string truncate_head_to_display_width(std::string_view s, std::size_t max) {
  if (max == 0) return {};
  if (fits_display_width(s, max)) return std::string(s);
  if (max == 1) return std::string(kEllipsis);
  // The longest tail that fits beside the ellipsis, taken from the end.
  std::size_t keep_from = s.size();
  std::size_t w = 0;
  while (keep_from > 0) {
    const std::size_t start = char_start_before(s, keep_from);
    std::size_t next = start;
    const std::size_t cw = char_display_width(utf8::decode(s, next));
    if (w + cw > max - 1) break;
    w += cw;
    keep_from = start;
  }
  std::string out(kEllipsis);
  out += s.substr(keep_from);
  return out;
}

std::string pad_to_display_width(std::string_view s, std::size_t target) {
  const std::size_t w = str_display_width(s);
  std::string out(s);
  if (w < target) out.append(target - w, ' ');
  return out;
}

std::pair<std::string, std::size_t> take_by_display_width(std::string_view s, std::size_t max) {
  if (max == 0 || s.empty()) return {std::string(), 0};
  // One walk over the characters that fit and the one after them, remembering
  // the last white space: a break costs what it takes, not the whole text.
  std::size_t w = 0;
  std::size_t fit = 0;          // characters that fit
  std::size_t fit_end = 0;      // byte end of those characters
  std::size_t space_count = 0;  // characters up to and including the last white space
  std::size_t space_end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = utf8::decode(s, i);
    w += char_display_width(c);
    if (w > max) break;
    ++fit;
    fit_end = i;
    if (utf8::is_white_space(c)) space_count = fit, space_end = i;
  }
  if (fit_end == s.size()) return {std::string(s), fit};
  if (fit <= 1) {
    const std::size_t one = utf8::byte_offset(s, 1);
    return {std::string(s.substr(0, one)), 1};
  }
  if (space_count > 0) return {std::string(s.substr(0, space_end)), space_count};
  return {std::string(s.substr(0, fit_end)), fit};
}

std::size_t display_col_to_char_index(std::string_view line, std::size_t col) {
  std::size_t w = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size();) {
    w += char_display_width(utf8::decode(line, i));
    if (col < w) return count;
    ++count;
    if (col == w) return count;
  }
  return count;
}

std::vector<std::string> wrap_segments(std::string_view text, std::size_t width, std::string_view indent) {
  std::vector<std::string> rows;
  std::string row;
  Measure row_width;  // kept as the row grows: each part is measured once
  for (const std::string_view piece : strings::split_segments(text)) {
    const std::size_t piece_width = str_display_width(piece);
    if (rows.empty() && row.empty()) {
      row = piece;
      row_width = {};
      row_width.add(piece);
    } else if (row_width.width + 3 + piece_width <= width) {
      if (!piece.empty()) {
        if (!row.empty()) row_width.add(kSegmentSep);
        row_width.add(piece);
      }
      strings::append_segment(row, piece);
    } else {
      rows.push_back(std::move(row));
      row = std::string(indent) + std::string(piece);
      row_width = {};
      row_width.add(row);
    }
  }
  rows.push_back(std::move(row));
  return rows;
}

}  // namespace selection
