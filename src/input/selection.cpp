/*
 * Answers two questions about mouse selection: which columns of a row a selection covers, and
 * which word lies at a column. Both work in half-open ranges, and word bounds count characters,
 * not bytes.
 */
#include "input/selection.hpp"

#include <algorithm>
#include <vector>

#include "base/utf8.hpp"

namespace selection {

std::optional<std::pair<std::uint64_t, std::uint64_t>> TextSelection::cols_on_line(std::uint64_t line,
                                                                                   std::uint64_t len) const {
  if (!shown()) return std::nullopt;
  auto start = std::make_pair(anchor_line, anchor_col);
  auto end = std::make_pair(head_line, head_col);
  // Pairs compare by line, then column, so a drag upward works too. Anchor (5,2) and head (3,4) on
  // rows of length 10 give 4 to 10 on row 3, all of row 4 and 0 to 2 on row 5.
  if (end < start) std::swap(start, end);
  if (line < start.first || line > end.first) return std::nullopt;
  if (start.first == end.first) {
    const std::uint64_t lo = std::min(len, start.second);
    const std::uint64_t hi = std::min(len, end.second);
    // A range with no width is dropped only for a one-row selection; on several rows an end row
    // may return equal bounds.
    if (lo == hi) return std::nullopt;
    return std::pair{lo, hi};
  }
  if (line == start.first) return std::pair{std::min(len, start.second), len};
  if (line == end.first) return std::pair{std::uint64_t{0}, std::min(len, end.second)};
  return std::pair{std::uint64_t{0}, len};
}

std::string_view strip_entry_mark(std::string_view text) {
  if (text.starts_with("▸ ")) return text.substr(std::string_view("▸ ").size());
  if (text.starts_with("  ")) return text.substr(2);
  return text;
}

namespace {

bool word_char(char32_t c) {
  if (c < 0x80) {
    const auto a = static_cast<unsigned char>(c);
    return (a >= '0' && a <= '9') || (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') ||
           std::string_view("#+-./:@_").find(static_cast<char>(a)) != std::string_view::npos;
  }
  // The range 0x80 to 0x9F holds control characters, which break a word as spaces do.
  return !utf8::is_white_space(c) && !(c >= 0x80 && c < 0xA0);
}

}  // namespace

std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t col) {
  std::vector<bool> word;
  for (std::size_t i = 0; i < text.size();) word.push_back(word_char(utf8::decode(text, i)));
  const std::size_t n = word.size();
  if (n == 0) return {0, 0};
  std::size_t i = std::min(col, n - 1);
  if (!word[i]) {
    // Right is tried first: in "foo  bar" column 3 gives [5, 8), while in "foo  " column 4 falls
    // back to [0, 3).
    std::size_t j = i + 1;
    while (j < n && !word[j]) ++j;
    if (j < n) {
      i = j;
    } else {
      j = i;
      while (j > 0 && !word[j - 1]) --j;
      // No word anywhere: the one character at the clamped column is returned, so non-empty text
      // never gives an empty range.
      if (j == 0) return {i, i + 1};
      i = j - 1;
    }
  }
  std::size_t start = i;
  while (start > 0 && word[start - 1]) --start;
  std::size_t end = i + 1;
  while (end < n && word[end]) ++end;
  return {start, end};
}

}  // namespace selection
