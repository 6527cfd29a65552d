/*
 * Cuts text into words, lines and segments, and rebuilds it collapsed, shortened or with
 * substitutions. The splitting and stripping functions return views into the caller's text, so
 * that text must outlive their results; the functions that build new text return a string of their
 * own. White space and character limits are judged on decoded UTF-8 characters, while separators,
 * quotes and line feeds are found by comparing bytes.
 */
#include "base/strings.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace strings {

bool has_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (utf8::is_white_space(utf8::decode(s, i))) return true;
  return false;
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> words;
  // npos means "between words"; any other value is the byte where the current word began.
  std::size_t word_start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    // decode() moves `i` past the character, so its first byte is saved to end the word just
    // before the space.
    const std::size_t at = i;
    const bool space = utf8::is_white_space(utf8::decode(s, i));
    if (space && word_start != std::string_view::npos) {
      words.push_back(s.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(s.substr(word_start));
  return words;
}

std::string collapse_white_space(std::string_view s) {
  std::string out;
  for (std::string_view word : split_white_space(s)) {
    // Words are never empty, so `out` is empty only before the first one and no leading space
    // appears.
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find('\n', start);
    if (end == std::string_view::npos) {
      // A last line without a feed is kept as it is, so "a\r\nb\r" gives "a" and "b\r".
      lines.push_back(s.substr(start));
      break;
    }
    std::string_view line = s.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::size_t line_count(std::string_view s) {
  if (s.empty()) return 0;
  // An unfinished last line adds one: "a\nb" has 1 feed + 1 = 2 lines, "a\nb\n" has 2 + 0 = 2.
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + (s.back() == '\n' ? 0 : 1);
}

SplitOnce split_once(std::string_view s, std::string_view sep) {
  const std::size_t at = s.find(sep);
  if (at == std::string_view::npos) return {s, {}, false};
  return {s.substr(0, at), s.substr(at + sep.size()), true};
}

namespace {
constexpr std::string_view kSegmentSep = " · ";
}  // namespace

std::vector<std::string_view> split_segments(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(kSegmentSep);
    // When nothing is found, `at` is npos and substr() takes the whole remainder, so the last
    // segment is stored before the return; empty text gives one empty segment.
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + kSegmentSep.size());
  }
}

void append_segment(std::string& out, std::string_view segment) {
  if (segment.empty()) return;
  if (!out.empty()) out += kSegmentSep;
  out += segment;
}

std::string cut_chars(std::string_view s, std::size_t limit, std::size_t keep) {
  // Counts no further than the limit: a long text costs what is kept.
  if (utf8::first_chars(s, limit).size() == s.size()) return std::string(s);
  return std::string(utf8::first_chars(s, keep)) + "…";
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  std::size_t start = 0;
  // `from` must not be empty, because the search advances by its length. It resumes after the
  // match in `s`, so inserted text is not searched again: replacing "aa" by "b" in "aaa" gives
  // "ba".
  for (std::size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(s.substr(start, at - start));
    out.append(to);
  }
  out.append(s.substr(start));
  return out;
}

std::string_view strip_prefix_run(std::string_view s, std::string_view p) {
  // Every text starts with an empty prefix and removing it changes nothing, so the loop below
  // would not end.
  if (p.empty()) return s;
  while (s.starts_with(p)) s.remove_prefix(p.size());
  return s;
}

std::string_view strip_leading_any(std::string_view s, std::span<const std::string_view> prefixes) {
  // Removing one prefix can expose another listed before it, so passes repeat until one removes
  // nothing. With "a" and "b", "bax" loses "b" in the first pass and "a" in the second.
  for (bool again = true; again;) {
    again = false;
    for (std::string_view p : prefixes) {
      if (!p.empty() && s.starts_with(p)) {
        s.remove_prefix(p.size());
        again = true;
      }
    }
  }
  return s;
}

// `open` must be a valid index into `s`; the byte there decides which quote closes the text.
std::size_t quoted_end(std::string_view s, std::size_t open) {
  const char quote = s[open];
  std::size_t j = open + 1;
  while (j < s.size() && s[j] != quote) j += s[j] == '\\' ? 2 : 1;
  return std::min(j + 1, s.size());
}

}  // namespace strings
