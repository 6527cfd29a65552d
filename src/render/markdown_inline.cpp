#include <cctype>
#include <optional>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "entry.hpp"
#include "render/markdown.hpp"

namespace markdown {

namespace {

using termui::Span;
using termui::Style;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The text as characters, with the byte offset of each (and of the end), so
// closing searches index characters and pieces are cut on boundaries.
struct Chars {
  std::string_view text;
  std::vector<char32_t> c;
  std::vector<std::size_t> off;

  explicit Chars(std::string_view s) : text(s) {
    for (std::size_t i = 0; i < s.size();) {
      off.push_back(i);
      c.push_back(utf8::decode(s, i));
    }
    off.push_back(s.size());
  }
  std::size_t size() const { return c.size(); }
  char32_t at(std::size_t i) const { return i < c.size() ? c[i] : U'\0'; }
  std::string piece(std::size_t from, std::size_t to) const {
    return std::string(text.substr(off[from], off[to] - off[from]));
  }
};

bool ascii_punct(char32_t c) { return c < 0x80 && c > 0x20 && c != 0x7f && !std::isalnum(static_cast<int>(c)); }

// The text edge counts as white space: a marker at the end opens nothing.
bool space_at(const Chars& s, std::size_t i) { return i >= s.size() || utf8::is_white_space(s.c[i]); }

// Inside a word, where "_" is a letter of it (snake_case, my_file.py).
bool word_at(const Chars& s, std::size_t i) { return i < s.size() && !space_at(s, i) && !ascii_punct(s.c[i]); }

// An opening run of `len` markers at i: not followed by white space, and for
// "_" not glued to the word before it.
bool opens(const Chars& s, std::size_t i, std::size_t len, char32_t marker) {
  if (space_at(s, i + len)) return false;
  return marker != U'_' || i == 0 || !word_at(s, i - 1);
}

// A closing run of `len` markers at j: not preceded by white space, and for
// "_" not glued to the word after it.
bool closes(const Chars& s, std::size_t j, std::size_t len, char32_t marker) {
  if (j == 0 || space_at(s, j - 1)) return false;
  return marker != U'_' || !word_at(s, j + len);
}

// The next single marker after `from` that can close, a backslash skipping the
// character after it; kNone when there is none.
std::size_t find_single(const Chars& s, std::size_t from, char32_t marker, bool flanking) {
  for (std::size_t j = from; j < s.size(); ++j) {
    if (s.c[j] == U'\\') {
      ++j;
    } else if (s.c[j] == marker && (!flanking || closes(s, j, 1, marker))) {
      return j;
    }
  }
  return kNone;
}

// The first doubled marker from `from` that can close; backslashes are plain here.
std::size_t find_double(const Chars& s, std::size_t from, char32_t marker) {
  for (std::size_t k = from; k + 1 < s.size(); ++k) {
    if (s.c[k] == marker && s.c[k + 1] == marker && closes(s, k, 2, marker)) return k;
  }
  return kNone;
}

// The first `c` at or after a position. The walk asks with growing positions,
// so the last answer serves every position up to it and a miss serves all
// later ones: a line of unmatched brackets stays linear.
struct NextChar {
  char32_t c;
  std::size_t from = kNone;
  std::size_t at = kNone;

  std::size_t find(const Chars& s, std::size_t pos) {
    if (from != kNone && from <= pos && (at == kNone || pos <= at)) return at;
    from = pos;
    at = kNone;
    for (std::size_t j = pos; j < s.size() && at == kNone; ++j) {
      if (s.c[j] == c) at = j;
    }
    return at;
  }
};

// Closing searches by marker kind. Once a search finds no closer from some
// position it finds none from any later one (the walk reaches a later opener
// in step with the failed scan, escapes included), so a line of unmatched
// markers stays linear.
enum Kind : std::size_t { kBacktick, kStar, kUnderscore, kStars, kUnderscores, kTildes, kKinds };

struct Misses {
  std::size_t from[kKinds] = {kNone, kNone, kNone, kNone, kNone, kNone};

  template <class Find>
  std::size_t search(Kind kind, std::size_t pos, Find find) {
    if (from[kind] <= pos) return kNone;
    const std::size_t at = find(pos);
    if (at == kNone) from[kind] = pos;
    return at;
  }
};

bool has_control(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = utf8::decode(s, i);
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  }
  return false;
}

std::string_view strip_quotes(std::string_view s) {
  const std::string_view t = utf8::trim(s);
  const std::size_t first = t.find_first_not_of("\"'`");
  if (first == std::string_view::npos) return {};
  return t.substr(first, t.find_last_not_of("\"'`") - first + 1);
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && utf8::ascii_lower(s.substr(0, prefix.size())) == prefix;
}

// "c:" or "C:\" ahead of a Windows path, which would otherwise read as a scheme.
bool drive_path(std::string_view t) {
  return t.size() >= 3 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':' &&
         (t[2] == '\\' || t[2] == '/');
}

bool has_scheme(std::string_view t) {
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
  for (char c : t.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Where a hyperlink to `raw` may point: web pages and files only. Absolute
// paths become file URLs, relative ones stay relative to the terminal's
// directory; other schemes and anything holding a control character get none.
std::optional<std::string> link_target(std::string_view raw) {
  const std::string_view t = strip_quotes(raw);
  if (t.empty() || has_control(t)) return std::nullopt;
  if (starts_with_ascii_ci(t, "http://") || starts_with_ascii_ci(t, "https://") || starts_with_ascii_ci(t, "file://")) {
    return std::string(t);
  }
  if (t.starts_with('/')) return "file://" + std::string(t);
  if (drive_path(t)) return "file:///" + strings::replace_all(t, "\\", "/");
  if (has_scheme(t)) return std::nullopt;
  return "file://./" + std::string(strings::strip_prefix_run(t, "./"));
}

Span code_span(std::string code, const theme::Theme& theme) {
  if (!looks_like_path(code)) return Span(std::move(code), Style{}.with_fg(theme.spare));
  Span span(std::move(code), Style{}.with_fg(theme.accent_alt).underlined());
  if (osc8_enabled()) {
    if (auto target = link_target(span.content)) span.link = std::move(*target);
  }
  return span;
}

void link_spans(std::vector<Span>& out, std::string label, const std::string& address, const theme::Theme& theme) {
  Span span(std::move(label), Style{}.with_fg(theme.accent_alt).underlined());
  if (address.empty()) {
    out.push_back(std::move(span));
    return;
  }
  std::optional<std::string> target;
  if (osc8_enabled()) target = link_target(address);
  const bool linked = target.has_value();
  if (linked) span.link = std::move(*target);
  out.push_back(std::move(span));
  // Without a live link the address stays readable.
  if (!linked) out.emplace_back(" (" + address + ")", Style{}.with_fg(theme.dim));
}

}  // namespace

std::vector<Span> style_inline(std::string_view text, Style base, const theme::Theme& theme) {
  const Chars s(text);
  std::vector<Span> out;
  std::string pending;
  const auto flush = [&] {
    if (pending.empty()) return;
    out.emplace_back(std::move(pending), base);
    pending.clear();
  };

  Misses misses;
  NextChar bracket{U']'};
  NextChar paren{U')'};
  for (std::size_t i = 0; i < s.size();) {
    const char32_t ch = s.c[i];
    const char32_t next = s.at(i + 1);
    const auto single = [&](char32_t marker, bool flanking) {
      return [&s, marker, flanking](std::size_t pos) { return find_single(s, pos, marker, flanking); };
    };
    const auto pair = [&](char32_t marker) {
      return [&s, marker](std::size_t pos) { return find_double(s, pos, marker); };
    };

    if (ch == U'`') {
      const std::size_t j = misses.search(kBacktick, i + 1, single(ch, false));
      if (j != kNone) {
        flush();
        out.push_back(code_span(s.piece(i + 1, j), theme));
        i = j + 1;
        continue;
      }
    } else if ((ch == U'*' || ch == U'_') && next == ch) {
      // A failed pair leaves its second marker to be tried as an italic opener.
      const Kind kind = ch == U'*' ? kStars : kUnderscores;
      const std::size_t k = opens(s, i, 2, ch) ? misses.search(kind, i + 2, pair(ch)) : kNone;
      if (k != kNone) {
        flush();
        const Style bold = Style{}.with_fg(theme.fg).bold();
        std::string inside = s.piece(i + 2, k);
        if (inside.find('`') == std::string::npos) {
          out.emplace_back(std::move(inside), bold);
        } else {
          // Inline code inside bold is code, in bold: its backticks go.
          for (Span& inner : style_inline(inside, bold, theme)) {
            inner.style = inner.style.bold();
            out.push_back(std::move(inner));
          }
        }
        i = k + 2;
        continue;
      }
    } else if (ch == U'*' || ch == U'_') {
      const Kind kind = ch == U'*' ? kStar : kUnderscore;
      const std::size_t j = opens(s, i, 1, ch) ? misses.search(kind, i + 1, single(ch, true)) : kNone;
      if (j != kNone) {
        flush();
        out.emplace_back(s.piece(i + 1, j), base.italic());
        i = j + 1;
        continue;
      }
    } else if (ch == U'~' && next == U'~') {
      const std::size_t k = opens(s, i, 2, ch) ? misses.search(kTildes, i + 2, pair(ch)) : kNone;
      if (k != kNone) {
        flush();
        out.emplace_back(s.piece(i + 2, k), base.with_fg(theme.muted).crossed_out());
        i = k + 2;
        continue;
      }
    } else if (ch == U'[') {
      const std::size_t close = bracket.find(s, i + 1);
      const std::size_t end = close != kNone && s.at(close + 1) == U'(' ? paren.find(s, close + 2) : kNone;
      if (end != kNone) {
        flush();
        link_spans(out, s.piece(i + 1, close), s.piece(close + 2, end), theme);
        i = end + 1;
        continue;
      }
    }
    pending += s.piece(i, i + 1);
    ++i;
  }
  flush();
  if (out.empty()) out.emplace_back("", base);
  return out;
}

std::size_t inline_display_width(std::string_view text) {
  std::string shown;
  for (const Span& span : style_inline(text, Style{}, theme::Theme{})) shown += span.content;
  return selection::str_display_width(shown);
}

bool looks_like_path(std::string_view s) {
  const std::string_view t = strip_quotes(s);
  if (t.empty() || t.size() > 240) return false;
  if (strings::starts_with_any(t, {"http://", "https://", "file://"})) return true;
  const bool slash = strings::contains(t, "/");
  if (strings::contains(t, "@") && !slash) return false;
  const bool backslash = strings::contains(t, "\\");
  if (!slash && !backslash && !strings::contains(t, ".")) return false;
  for (std::string_view ext : {".ts",   ".tsx",  ".js",   ".jsx", ".mjs", ".cjs",  ".rs",  ".go",  ".py",  ".md",
                               ".json", ".toml", ".yaml", ".yml", ".css", ".html", ".sh",  ".sql", ".vue", ".swift",
                               ".kt",   ".java", ".rb",   ".php", ".c",   ".h",    ".cpp", ".hpp"}) {
    if (t.ends_with(ext)) return true;
  }
  return slash || backslash;
}

bool osc8_enabled() { return entry::env_flag_on("QUORLE_PAGER_OSC8"); }

}  // namespace markdown
