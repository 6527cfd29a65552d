/*
 * Finds file paths in pasted text and converts them between the forms the pager needs: absolute,
 * relative, below home, shortened for display, or escaped for a token. extract_path_tokens splits
 * the text in several ways and accepts a split only when is_path_like agrees to every part, then
 * normalize_path_token cleans each one. Nothing is kept between calls, but several functions ask
 * the disk, so the same text can give another answer once files change. The last two functions
 * measure a paste, to decide whether it belongs in a file and to label its size.
 */
#include "prompt/path_tokens.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "termui/width.hpp"

namespace path_tokens {
namespace {

namespace fs = std::filesystem;

// Lower case, because the text is lowered before comparing. The array size must match the list: a
// missing entry would be an empty view, which every string ends with, so any word would pass as a
// path.
constexpr std::array<std::string_view, 40> kKnownExtensions = {
    ".png", ".jpg",  ".jpeg", ".gif",  ".webp", ".bmp",   ".svg", ".heic", ".pdf", ".md",
    ".txt", ".csv",  ".json", ".yaml", ".yml",  ".toml",  ".rs",  ".ts",   ".tsx", ".js",
    ".jsx", ".py",   ".go",   ".java", ".kt",   ".swift", ".c",   ".h",    ".cpp", ".hpp",
    ".css", ".html", ".xml",  ".docx", ".xlsx", ".pptx",  ".zip", ".tar",  ".gz",  ".tgz",
};

bool is_quote(char c) { return c == '"' || c == '\''; }

// Strips each end on its own, whatever the kind or number of quotes; callers that need a matching
// pair must test for it before this.
std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && is_quote(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_quote(s.back())) s.remove_suffix(1);
  return s;
}

bool exists_on_disk(std::string_view p) {
  std::error_code ec;
  // An error, such as a folder that may not be read, counts as absent instead of throwing. A
  // relative path is looked up from the process's current directory.
  return fs::exists(fs::path(std::string(p)), ec);
}

bool has_path_prefix(std::string_view s) {
  return s.starts_with('/') || (s.size() >= 2 && (s.starts_with("~/") || s.starts_with("./"))) ||
         (s.size() >= 3 && s.starts_with("../"));
}

bool has_known_extension(std::string_view s) {
  const std::string lower = utf8::ascii_lower(s);
  return std::any_of(kKnownExtensions.begin(), kKnownExtensions.end(),
                     [&](std::string_view ext) { return std::string_view(lower).ends_with(ext); });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // An escape needs two hexadecimal digits after it; otherwise the '%' stays as text, so "50%"
    // and "%zz" come through unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  // Repaired only after all bytes are joined, since one character may span several escapes:
  // "%C3%A9" is a single "é".
  return utf8::lossy(out);
}

// Every part path-like: their normalised forms (more than one part needed).
std::optional<std::vector<std::string>> all_paths(const std::vector<std::string_view>& parts) {
  // A lone part is refused so that the caller moves on to its next way of splitting.
  if (parts.size() < 2) return std::nullopt;
  if (!std::all_of(parts.begin(), parts.end(), [](std::string_view p) { return is_path_like(p); })) {
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (std::string_view p : parts)
    if (auto n = normalize_path_token(p)) out.push_back(std::move(*n));
  return out;
}

// Words at white space; a quote runs to the next same quote (kept in the word).
std::vector<std::string_view> quoted_words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t next = i;
    if (utf8::is_white_space(utf8::decode(s, next))) {
      i = next;
      continue;
    }
    const std::size_t start = i;
    while (i < s.size()) {
      if (is_quote(s[i])) {
        // A quote may open in mid-word, so a"b c"d is one word. Without a closing quote the word
        // takes the rest of the text.
        const std::size_t close = s.find(s[i], i + 1);
        i = close == std::string_view::npos ? s.size() : close + 1;
        continue;
      }
      next = i;
      if (utf8::is_white_space(utf8::decode(s, next))) break;
      i = next;
    }
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Canonicalising needs the path to exist; for a missing one the caller's spelling is returned,
// with links and ".." unresolved.
std::string canonical_or(const fs::path& p, std::string fallback) {
  std::error_code ec;
  const fs::path c = fs::canonical(p, ec);
  return ec ? fallback : c.string();
}

}  // namespace

// Judges by the name alone: "A.PNG" passes whether or not such a file exists.
bool is_image_path(std::string_view path) {
  static constexpr std::string_view kImageExtensions[] = {".png",  ".jpg",  ".jpeg", ".gif",
                                                          ".webp", ".heic", ".bmp",  ".svg"};
  const std::string lower = utf8::ascii_lower(path);
  return std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                     [&](std::string_view ext) { return std::string_view(lower).ends_with(ext); });
}

bool is_path_like(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  if (t.empty() || strings::contains(t, "\n")) return false;
  const bool quoted = utf8::char_count(t) > 1 && is_quote(t.front()) && t.front() == t.back();
  const std::string_view r = strip_quotes(t);
  if (r.empty()) return false;
  if (r.starts_with("file://")) return true;
  // A web address ending in ".png" is a link to keep as text, not a file.
  if (strings::contains(r, "://")) return false;
  if (quoted) return has_path_prefix(r) || exists_on_disk(r);
  // Asked before the test for spaces, so an unquoted name with spaces is accepted when the file is
  // there.
  if (exists_on_disk(r)) return true;
  if (strings::contains(r, " ")) return false;
  return has_path_prefix(r) || has_known_extension(r);
}

std::optional<std::string> normalize_path_token(std::string_view token) {
  std::string_view r = strip_quotes(utf8::trim(token));
  if (r.empty()) return std::nullopt;
  std::string out;
  if (r.starts_with("file://")) {
    std::string_view rest = r.substr(7);
    if (!rest.starts_with('/')) {
      const std::size_t slash = rest.find('/');
      if (slash != std::string_view::npos) rest.remove_prefix(slash);
    }
    out = percent_decode(rest);
  } else {
    out = std::string(r);
  }
  while (!out.empty() && out.back() == '\r') out.pop_back();
  if (out.empty()) return std::nullopt;
  return out;
}

// Tries lines, then tabs, then words, and last the whole text as one path. A split counts only if
// all its parts look like paths, so "/a/x.png /a/y.png" gives two, while ordinary prose that
// mentions a path gives none and stays text.
std::vector<std::string> extract_path_tokens(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  if (t.empty()) return {};

  std::vector<std::string_view> lines;
  for (std::string_view line : strings::split_lines(t)) {
    line = utf8::trim(line);
    if (!line.empty() && line != "#") lines.push_back(line);
  }
  if (auto paths = all_paths(lines)) return *paths;

  if (strings::contains(t, "\t")) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // The last part sets `at` to size + 1, which ends the loop; empty parts between neighbouring
    // tabs are skipped.
    while (at <= t.size()) {
      const std::size_t tab = std::min(t.find('\t', at), t.size());
      const std::string_view part = utf8::trim(t.substr(at, tab - at));
      if (!part.empty()) parts.push_back(part);
      at = tab + 1;
    }
    if (auto paths = all_paths(parts)) return *paths;
  }

  if (auto paths = all_paths(quoted_words(t))) return *paths;

  if (is_path_like(t)) {
    if (auto n = normalize_path_token(t)) return {std::move(*n)};
  }
  return {};
}

std::string resolve_abs_path(std::string_view cwd, std::string_view token) {
  const std::string_view t = utf8::trim(token);
  if (t.empty()) return {};
  if (t.starts_with("~/")) {
    // Keeps the slash after '~': with HOME "/h", "~/a" gives "/h/a". This form is returned without
    // resolving links.
    if (auto home = env::var("HOME")) return *home + std::string(t.substr(1));
  }
  const fs::path p{std::string(t)};
  if (p.is_absolute()) return canonical_or(p, std::string(t));
  fs::path base{std::string(cwd)};
  if (cwd.empty()) {
    std::error_code ec;
    base = fs::current_path(ec);
    if (ec) base = ".";
  }
  const fs::path joined = base / p;
  return canonical_or(joined, joined.string());
}

// Compares whole components, so "/work" is no parent of "/workspace/a". Both sides are resolved
// first, which lets a linked working folder match. The folder itself gives an empty string, not
// nullopt.
std::optional<std::string> path_relative_to_cwd(std::string_view cwd, std::string_view path) {
  if (cwd.empty() || path.empty()) return std::nullopt;
  const fs::path dir{canonical_or(fs::path(std::string(cwd)), std::string(cwd))};
  const fs::path p{canonical_or(fs::path(std::string(path)), std::string(path))};
  auto d = dir.begin();
  auto q = p.begin();
  for (; d != dir.end(); ++d) {
    if (d->empty()) continue;  // a trailing separator
    if (q == p.end() || *q != *d) return std::nullopt;
    ++q;
  }
  std::string rest;
  for (; q != p.end(); ++q) {
    if (q->empty()) continue;
    if (!rest.empty()) rest += '/';
    rest += q->string();
  }
  return strings::replace_all(rest, "\\", "/");
}

std::optional<std::string> strip_home_prefix(std::string_view path, std::string_view home) {
  while (!home.empty() && (home.back() == '/' || home.back() == '\\')) home.remove_suffix(1);
  if (home.empty() || !path.starts_with(home)) return std::nullopt;
  const std::string_view rest = path.substr(home.size());
  // What follows must be empty or start with a separator: home "/home/u" does not match
  // "/home/us/x". The separator is kept, so the caller only puts "~" before it.
  if (rest.empty() || rest.front() == '/' || rest.front() == '\\') return std::string(rest);
  return std::nullopt;
}

// Gives up leading folders before it cuts the name: "/a/bb/ccc/dd.txt" within 12 columns becomes
// "…/ccc/dd.txt", and within 8 "…/dd.txt".
std::string compact_path_display(std::string_view path, std::size_t budget) {
  const std::string p = strings::replace_all(path, "\\", "/");
  if (selection::str_display_width(p) <= budget) return p;
  std::vector<std::string_view> segments;
  for (std::size_t at = 0; at < p.size();) {
    const std::size_t slash = std::min(p.find('/', at), p.size());
    if (slash > at) segments.emplace_back(std::string_view(p).substr(at, slash - at));
    at = slash + 1;
  }
  if (segments.empty()) return selection::truncate_to_display_width(p, budget);
  if (segments.size() == 1) return selection::truncate_to_display_width(segments[0], budget);
  const std::string last(segments.back());
  const std::string two = "…/" + std::string(segments[segments.size() - 2]) + "/" + last;
  if (selection::str_display_width(two) <= budget) return two;
  const std::string one = "…/" + last;
  if (selection::str_display_width(one) <= budget) return one;
  // Still within the budget: the last segment is cut after "…/".
  return selection::truncate_to_display_width(one, budget);
}

std::string escape_white_space(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t start = i;
    // The whole character is copied after the backslash, so white space of several bytes stays
    // intact. Backslashes already in the path are not doubled.
    if (utf8::is_white_space(utf8::decode(path, i))) out += '\\';
    out.append(path.substr(start, i - start));
  }
  return out;
}

std::optional<std::string> quote_token_path(std::string_view path) {
  for (std::size_t i = 0; i < path.size();) {
    const char32_t c = utf8::decode(path, i);
    // Refused before escaping, as a backslash cannot make a control character or a line or
    // paragraph separator fit for the draft.
    if (termui::is_control(c) || c == 0x2028 || c == 0x2029) return std::nullopt;
  }
  return escape_white_space(path);
}

std::string unquote_token_path(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t next = i;
    if (text[i] == '\\' && i + 1 < text.size() && utf8::is_white_space(utf8::decode(text, ++next))) {
      out.append(text.substr(i + 1, next - i - 1));
      i = next;
      continue;
    }
    out += text[i++];
  }
  return out;
}

bool has_bare_white_space(std::string_view text) {
  bool escaped = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode(text, i);
    if (utf8::is_white_space(c) && !escaped) return true;
    escaped = c == '\\' && !escaped;
  }
  return false;
}

// "My Pic (1).png" first becomes "My-Pic--1-.png", then "My-Pic-1-.png". The result is plain
// ASCII, so its byte size is also its length in characters.
std::string sanitize_alias_base(std::string_view text) {
  std::string s;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode(text, i);
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    s.push_back(keep ? static_cast<char>(c) : '-');
  }
  while (strings::contains(s, "--")) s = strings::replace_all(s, "--", "-");
  const std::size_t first = s.find_first_not_of('-');
  if (first == std::string::npos) return "file";
  s = s.substr(first, s.find_last_not_of('-') - first + 1);
  if (s.size() <= 28) return s;
  const std::size_t dot = s.rfind('.');
  if (dot == std::string::npos) return s.substr(0, 28);
  const std::size_t ext = s.size() - dot;
  // The extension is kept whole and the stem shares the 28 characters: ".png" leaves it 24. A long
  // extension still leaves up to four for the stem, so 26 characters of extension can make 30 in
  // all.
  const std::size_t stem = std::min(std::max<std::size_t>(ext < 28 ? 28 - ext : 0, 4), dot);
  return s.substr(0, stem) + s.substr(dot);
}

namespace {

std::size_t line_count(std::string_view text) {
  const std::size_t feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // A last line without a line feed still counts: "a\nb" and "a\nb\n" are both two lines, and
  // empty text has none.
  return feeds + (!text.empty() && !text.ends_with('\n') ? 1 : 0);
}

}  // namespace

// Counting the draft too makes several smaller pastes spill in the end: 13000 characters already
// there plus 11500 exceed 24000. A hundred short lines of 3000 characters in all stay in an empty
// draft.
bool should_spill_paste(std::string_view text, std::size_t draft_chars) {
  const std::size_t chars = utf8::char_count(text);
  const std::size_t lines = line_count(text);
  return draft_chars + chars > 24000 || chars >= 12000 || lines >= 200 || (lines >= 60 && chars >= 4000);
}

std::string paste_size_label(std::string_view text) {
  const std::size_t chars = utf8::char_count(text);
  // At least one line is shown, even for empty text. From 1000 characters on the count is rounded,
  // so 12345 reads "12.3k".
  const std::size_t lines = std::max<std::size_t>(line_count(text), 1);
  if (chars < 1000) return std::to_string(lines) + " lines · " + std::to_string(chars) + " chars";
  char k[32];
  std::snprintf(k, sizeof k, "%.1f", static_cast<double>(chars) / 1000.0);
  return std::to_string(lines) + " lines · " + k + "k chars";
}

}  // namespace path_tokens
