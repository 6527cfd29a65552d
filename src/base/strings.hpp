#pragma once
// Small byte-exact text tests and helpers shared across the pager.

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace strings {

inline bool contains(std::string_view s, std::string_view needle) { return s.find(needle) != std::string_view::npos; }

inline bool contains_any(std::string_view s, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(), [s](std::string_view n) { return contains(s, n); });
}

inline bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [s](std::string_view p) { return s.starts_with(p); });
}

inline bool equals_any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [s](std::string_view w) { return s == w; });
}

// ASCII digits after at most one "+", the whole text, within T's range.
template <typename T>
std::optional<T> parse_unsigned(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  T v{};
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

// Words separated by runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view s);
// Whether any character is Unicode white space.
bool has_white_space(std::string_view s);
// The words joined by single spaces.
std::string collapse_white_space(std::string_view s);

// Lines split at line feeds, one carriage return before each feed dropped;
// a final line feed leaves no empty last line.
std::vector<std::string_view> split_lines(std::string_view s);
// `split_lines(s).size()`, without building the lines.
std::size_t line_count(std::string_view s);

// Splits at the first `sep` into the text before and after it; without `sep`
// the whole text and an empty rest (`found` tells the two apart).
struct SplitOnce {
  std::string_view head;
  std::string_view rest;
  bool found = false;
};
SplitOnce split_once(std::string_view s, std::string_view sep);

// The segments of a " · "-joined text, untrimmed; at least one.
std::vector<std::string_view> split_segments(std::string_view s);
// Appends a segment, after " · " unless `out` is empty; an empty segment adds nothing.
void append_segment(std::string& out, std::string_view segment);

// A text longer than `limit` characters cut to its first `keep` and "…".
std::string cut_chars(std::string_view s, std::size_t limit, std::size_t keep);

// Every occurrence of `from` replaced by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// Removes the repeated prefix `p` from the front.
std::string_view strip_prefix_run(std::string_view s, std::string_view p);

// Removes a leading run of `prefixes` mixed in any order; none of them may
// begin another, so the result does not depend on their order.
std::string_view strip_leading_any(std::string_view s, std::span<const std::string_view> prefixes);
inline std::string_view strip_leading_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  return strip_leading_any(s, std::span(prefixes.begin(), prefixes.size()));
}

// The end of the shell-style quoted text that opens at `open` (its quote
// included, backslash escapes skipped); the end of `s` when it never closes.
std::size_t quoted_end(std::string_view s, std::size_t open);

}  // namespace strings
