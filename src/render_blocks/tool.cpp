/*
 * Sorts tool and diff rows by their text and paints them. A scan row is stripped of glyphs and
 * arrows, checked for failure words, then given a family that decides its glyph colour; edits go
 * on to a painter that picks out the path. Diff lines pass through classify_diff_line, whose sign
 * tests run before the looser context and path tests, and added or deleted ones are painted as a
 * band by a small left-to-right scanner. The painters keep no state between rows, so a string or
 * comment that spans rows is not followed.
 */
#include "render_blocks/tool.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::tool {
namespace {

using strings::contains;
using strings::contains_any;
using strings::starts_with_any;
using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;

bool has_status_suffix(std::string_view s) {
  return contains_any(s, {" — Thinking", " — Responding", " — Running", " — Done", " — Failed", " — Working"});
}

// Fixed greys of the diff band, the same on every palette.
constexpr Color kLineNumberGrey = Color::rgb(110, 120, 130);
constexpr Color kCommentGrey = Color::rgb(120, 130, 140);

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a run of ASCII digits at the start of `s` followed by one of `ends`.
std::size_t digits_then(std::string_view s, std::string_view ends) {
  // Counts digits without the ending character, and 0 means no match: "42|x" gives 2, a bare "42"
  // gives 0.
  std::size_t n = 0;
  while (n < s.size() && ascii_digit(s[n])) ++n;
  if (n == 0 || n >= s.size() || ends.find(s[n]) == std::string_view::npos) return 0;
  return n;
}

bool leads_with_status_glyph(std::string_view t) {
  const std::string_view c = shared::first_char(t);
  return shared::is_spinner_frame(c) || c == "◆" || c == "◇" || c == "●";
}

}  // namespace

std::string_view scan_glyph_strip(std::string_view t) {
  for (;;) {
    if (t.empty()) return t;
    const std::string_view c = shared::first_char(t);
    std::size_t i = 0;
    const char32_t cp = utf8::decode(t, i);
    // c and cp are the same first character, once as bytes and once decoded, since blanks are
    // tested by code point. Each match gives up that character, so the loop ends; "▸ ◆ Run ls"
    // comes out as "Run ls".
    if (c == "▸" || c == "◆" || c == "◇" || c == "●" || c == "│" || shared::is_spinner_frame(c) ||
        utf8::is_white_space(cp)) {
      t.remove_prefix(c.size());
      continue;
    }
    return t;
  }
}

bool is_tool_scan_line(std::string_view t) {
  // Tested on the raw text, so it turns away bare thinking heads; a glyph before the word goes on
  // to the tests below.
  if (t.starts_with("Thought") || t.starts_with("Thinking")) return false;
  const std::string_view u = scan_glyph_strip(t);
  if (starts_with_any(u,
                      {"Run ",    "$ ",           "Read ",          "Edit ",       "Write ",     "Update(",  "Create(",
                       "Write(",  "Bash ",        "Search ",        "Searched ",   "Glob ",      "List ",    "Listed ",
                       "Agent ",  "Task started", "Task completed", "Task failed", "Task ",      "Todos ·",  "Todos ",
                       "Skill ·", "Skill ",       "MCP ",           "Fetch ",      "WebSearch ", "Notebook "}))
    return true;
  if (has_status_suffix(u)) return true;
  // A status glyph at the front earns a looser test: the verb, or just a middle dot, may stand
  // anywhere in the row.
  if (leads_with_status_glyph(t)) {
    return contains_any(t, {" · ", "Run ", "Read ", "Edit ", "Write ", "Todos", "Skill", "MCP", "Task ", "Glob ",
                            "List ", "Search", "Fetch", " — Thinking", " — Responding", " — Running", "Agent "});
  }
  return false;
}

bool is_live_tool_row(std::string_view t) {
  return !t.empty() && shared::is_spinner_frame(shared::first_char(t)) && is_tool_scan_line(t);
}

bool is_agent_strip(std::string_view r) {
  return contains_any(r, {"⚡", "in flight", "◆ parallel", "agent finished", "agent 已完成"}) ||
         (contains(r, "needs input") && contains(r, "parallel"));
}

bool is_tool_body_noise(std::string_view t) {
  return starts_with_any(
             t, {"Todos have been modified", "Ensure that you continue", "Please proceed with the current tasks"}) ||
         contains(t, "Todos have been modified successfully");
}

bool is_tool_result_body(std::string_view t) {
  const std::string l = utf8::ascii_lower(t);
  // Prefixes are matched as written and the denial phrases on the lower-cased copy, so those count
  // in any casing.
  if (starts_with_any(t, {"Permission ", "permission "}) || contains(l, "has been denied") ||
      contains(l, "permission denied"))
    return true;
  if (starts_with_any(t, {"Exit code", "exit code", "npm ", "npm\t", "error ", "Error ", "error:", "ERROR", "warn ",
                          "Warning", "FATAL", "Traceback", "at ", "EACCES", "ENOENT", "EPERM"}))
    return true;
  if (l.starts_with("command not found") || contains(l, "root-owned")) return true;
  return t.starts_with("$") && t.size() >= 3;
}

// Decides whether a line after a minus is deleted code or a list item in prose: "- return x" is
// code, "- fix the bug" is not.
bool looks_like_code_del(std::string_view s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == '-') ++k;
  const std::string_view c = utf8::trim_start(s.substr(k));
  // Nothing but dashes and blanks counts as a deleted empty line.
  if (c.empty()) return true;
  // Prose signs are tested before code signs, so a bullet that quotes code in backticks stays a
  // bullet.
  if (contains_any(c, {"**", "`", "─", " · "})) return false;
  if (contains_any(c, {"≤", "≥", "→", "⚠", "✓", "✗", "❌", "✅"})) return false;
  for (std::size_t i = 0; i < c.size();) {
    const char32_t cp = utf8::decode(c, i);
    // Chinese ideographs and Japanese kana mark the text as prose, even in a line that ends like
    // code.
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3040 && cp <= 0x30FF)) return false;
  }
  if (std::string_view("[]{}()").find(c[0]) != std::string_view::npos) return true;
  if (c.ends_with(",") || c.ends_with(";") || c.ends_with("{")) return true;
  if (contains_any(c, {"self.", "::", "=>", "=="})) return true;
  return starts_with_any(c, {"let ", "const ", "fn ", "import ", "export ", "return "});
}

bool is_diff_context_line(std::string_view s) {
  if (s.starts_with("· ") && s.size() >= 3) return true;
  return digits_then(s, "|:") > 0;
}

bool is_path_only_line(std::string_view s) {
  if (s.size() >= 3 && starts_with_any(s, {"✓", "●", "◆", "◇", "│"})) return false;
  if (contains_any(s, {" · ", "Worked for", "blockers", "honesty:", "verify ", "Permission ", " has been denied"}))
    return false;
  const bool slash = contains(s, "/");
  // A blank is accepted only beside a slash, so ordinary words drop out here.
  if (contains(s, " ") && !slash) return false;
  const auto spaces = std::count(s.begin(), s.end(), ' ');
  if (spaces > 2) return false;
  if (starts_with_any(s, {"Edit ", "Write "})) return true;
  if (!slash) return false;
  if (contains(s, " → ")) return false;
  const std::string l = utf8::ascii_lower(s);
  for (std::string_view ext : {".rs", ".ts", ".tsx", ".js", ".jsx", ".py", ".go", ".md", ".json", ".toml"}) {
    if (l.ends_with(ext)) return true;
  }
  // Two blanks need a known extension: "docs/my old notes.md" passes above, "a/b and c" fails
  // here, and "src/x.cpp" passes with none.
  return spaces != 2;
}

DiffClass classify_diff_line(std::string_view s) {
  if (s.empty()) return DiffClass::None;
  const bool single = shared::first_char(s).size() == s.size();
  if (single) {
    if (s == "+") return DiffClass::Added;
    if (s == "-") return DiffClass::Deleted;
  } else {
    // File headers also begin with a sign, so they must be taken before the added and deleted
    // tests.
    if (s.starts_with("@@") || (s.size() >= 4 && starts_with_any(s, {"+++ ", "--- "}))) return DiffClass::HunkHeader;
    // A doubled plus is refused, which leaves text such as "++i" to the tests further down.
    if (s.starts_with("+") && !s.starts_with("++")) return DiffClass::Added;
    if (s.starts_with("- ")) {
      // A minus and a blank also open a list item: "- [" is a task box, "- 12| x" a numbered
      // deletion, and the rest is judged by its look.
      if (s.starts_with("- [")) return DiffClass::None;
      if (digits_then(s.substr(2), "|") > 0) return DiffClass::Deleted;
      return looks_like_code_del(s) ? DiffClass::Deleted : DiffClass::None;
    }
    // Without the blank, a bar or code-like text is required, and options such as "--all" are left
    // out.
    if (s.starts_with("-") && !s.starts_with("--") && (contains(s, "|") || looks_like_code_del(s)))
      return DiffClass::Deleted;
  }
  if (is_diff_context_line(s)) return DiffClass::Context;
  if (is_path_only_line(s)) return DiffClass::PathOnly;
  // Fold notices such as "… 12 more lines" are coloured like context.
  if (contains(s, " more") &&
      (contains(s, "…") || s.starts_with("...") || contains_any(s, {"−", "+", "deleted", "added", "line"})))
    return DiffClass::Context;
  return DiffClass::None;
}

// Expects the glyphs to be stripped already, as only leading blanks are trimmed here.
ScanFamily classify_tool_scan_family(std::string_view label) {
  const std::string_view l = utf8::trim_start(label);
  if (starts_with_any(l, {"Run ", "$ ", "Bash "}) || l == "Bash" || l == "Run") return ScanFamily::Shell;
  if (starts_with_any(l, {"Read ", "Reading ", "Search", "Glob ", "Globbing ", "List ", "Listed ", "Listing ", "Fetch ",
                          "Fetched ", "WebSearch "}))
    return ScanFamily::ReadSearch;
  if (starts_with_any(l, {"Edit ", "Write ", "Edited ", "Update(", "Create(", "Write("})) return ScanFamily::Edit;
  if (l.starts_with("Task ") || starts_with_any(l, {"Task started", "Task completed", "Task failed"}))
    return ScanFamily::Task;
  // The suffix is tried after the verbs above, so "Read a.txt — Running" is ReadSearch and not
  // AgentStatus.
  if (l.starts_with("Agent ") || has_status_suffix(l)) return ScanFamily::AgentStatus;
  if (starts_with_any(l, {"MCP", "Skill", "Todos"})) return ScanFamily::Skill;
  return ScanFamily::Other;
}

// Builds the line in row order: lead, status glyph, verb, path, then details. r and the views cut
// from it look into row, which must stay unmoved while they are in use.
Line paint_edit_scan_with_path(std::string row, Color glyph, const theme::Theme& th) {
  if (row.empty()) return Line(Span(std::move(row)));
  const std::string_view r = row;
  std::size_t pos = 0;
  {
    std::size_t i = 0;
    const char32_t c0 = utf8::decode(r, i);
    std::size_t j = i;
    const char32_t c1 = i < r.size() ? utf8::decode(r, j) : 0;
    pos = (c0 == U' ' || c0 == U'▸') && c1 == U' ' ? j : r.size() - utf8::trim_start(r).size();
  }
  Line line;
  if (pos > 0) line.spans.push_back(shared::span(std::string(r.substr(0, pos)), th.detail));
  const std::string_view g = shared::first_char(r.substr(pos));
  if (!g.empty() && (shared::is_spinner_frame(g) || g == "◆" || g == "◇" || g == "●")) {
    line.spans.push_back(shared::bold_span(std::string(g), glyph));
    pos += g.size();
    if (pos < r.size() && r[pos] == ' ') {
      line.spans.push_back(shared::span(" ", th.detail));
      ++pos;
    }
  }
  const std::string_view v = utf8::trim_start(r.substr(std::min(pos, r.size())));
  std::string_view verb;
  std::string path;
  // A changed length is the sign that a prefix was cut. The verb keeps its blank: "Edit src/a.rs"
  // splits into "Edit " and "src/a.rs".
  if (const auto p = strings::strip_leading_any(v, {"Edit ", "Write ", "Edited "}); p.size() != v.size()) {
    verb = v.substr(0, v.size() - p.size());
    path = std::string(p);
  } else if (starts_with_any(v, {"Update(", "Create(", "Write("})) {
    // The bracket stays with the path, giving "Update" and "(src/a.rs)".
    const std::size_t open = v.find('(');
    verb = v.substr(0, open);
    path = std::string(v.substr(open));
  } else {
    path = std::string(v);
  }
  if (!verb.empty()) line.spans.push_back(shared::span(std::string(verb), th.detail));
  if (!path.empty()) {
    // Whatever follows the first middle dot is detail: in "src/a.rs · +3" the path is bold and " ·
    // +3" dim.
    const std::size_t dot = path.find(" · ");
    if (dot != std::string::npos) {
      line.spans.push_back(shared::bold_span(path.substr(0, dot), th.warn));
      line.spans.push_back(shared::span(path.substr(dot), th.dim));
    } else {
      line.spans.push_back(shared::bold_span(std::move(path), th.warn));
    }
  }
  if (line.spans.empty()) return shared::paint_scan_glyph_rest_split(std::move(row), glyph, th.detail);
  return line;
}

// Cuts the row into indent, sign, line number and code, each on the band's background so the
// stripe has no gaps. "+ 12| x" gives "+", " ", "12|", " " and "x".
Line paint_diff_band(std::string_view row, Style band, Color accent) {
  const Color band_bg = band.bg.value_or(Color::reset());
  Line line;
  std::size_t i = 0;
  while (i < row.size() && (row[i] == ' ' || row[i] == '\t')) ++i;
  if (i > 0) line.spans.emplace_back(std::string(row.substr(0, i)), band);
  if (i < row.size() && (row[i] == '+' || row[i] == '-')) {
    line.spans.emplace_back(std::string(1, row[i]), band);
    ++i;
    if (i < row.size() && row[i] == ' ') {
      line.spans.emplace_back(" ", band);
      ++i;
    }
    const Style grey = Style{}.with_fg(kLineNumberGrey).with_bg(band_bg);
    if (const std::size_t n = digits_then(row.substr(i), "|"); n > 0) {
      line.spans.emplace_back(std::string(row.substr(i, n + 1)), grey);
      i += n + 1;
      if (i < row.size() && row[i] == ' ') {
        line.spans.emplace_back(" ", grey);
        ++i;
      }
    }
  }
  // render passes the band's own foreground as accent, so there literals stand out by weight
  // alone.
  const Style literal = Style{}.with_fg(accent).with_bg(band_bg).bold();
  const Style comment = Style{}.with_fg(kCommentGrey).with_bg(band_bg);
  while (i < row.size()) {
    const char c = row[i];
    if (c == '"' || c == '\'') {
      // quoted_end must return an index beyond i, or the loop would stand still. Taking quotes
      // first keeps the slashes in "a//b" from starting a comment.
      const std::size_t j = strings::quoted_end(row, i);
      line.spans.emplace_back(std::string(row.substr(i, j - i)), literal);
      i = j;
    } else if (row.substr(i).starts_with("//")) {
      line.spans.emplace_back(std::string(row.substr(i)), comment);
      i = row.size();
    } else {
      // The character at i failed both tests above, so this run takes at least one.
      std::size_t j = i;
      while (j < row.size() && row[j] != '"' && row[j] != '\'' && !row.substr(j).starts_with("//")) ++j;
      line.spans.emplace_back(std::string(row.substr(i, j - i)), band);
      i = j;
    }
  }
  if (line.spans.empty()) line.spans.emplace_back(std::string(row), band);
  return line;
}

namespace {

// t still has its glyph, where "●" at the front means failure; u is the stripped text, searched
// for failure words.
bool failed_scan(std::string_view t, std::string_view u) {
  return t.starts_with("●") || u.starts_with("Task failed") || contains(u, "Skill failed") || u.ends_with(" failed") ||
         u.ends_with(" · failed") || contains_any(u, {" · fail", "denied", "Permission denied"}) ||
         (contains(u, "●") && (contains(u, "fail") || contains(u, "error")));
}

bool result_is_error(std::string_view t) {
  const std::string l = utf8::ascii_lower(t);
  return contains_any(l, {"denied", "error", "fail", "eacces", "enoent", "eperm", "fatal"}) ||
         starts_with_any(t, {"Exit code", "exit code", "●"});
}

}  // namespace

Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  const std::string_view t = utf8::trim_start(row);
  const Style plain;
  switch (variant) {
    case 0:
      return paint_diff_band(row, plain.with_fg(th.diff_add_fg).with_bg(th.diff_add_bg), th.diff_add_fg);
    case 1:
      return paint_diff_band(row, plain.with_fg(th.diff_del_fg).with_bg(th.diff_del_bg), th.diff_del_fg);
    case 2:
      return shared::one_span(std::string(row), plain.with_fg(th.accent_alt));
    case 3:
    case 6:
      return shared::one_span(std::string(row), plain.with_fg(shared::legible(th.dim, th)));
    case 4:
    case 8:
      return shared::one_span(std::string(row), plain.with_fg(th.warn).bold());
    case 5:
      return shared::paint_scan_glyph_rest_split(std::string(row), th.accent, th.detail);
    case 7:
      return shared::one_span(std::string(row),
                              result_is_error(t) ? plain.with_fg(th.error) : plain.with_fg(shared::legible(th.dim, th)));
    case 9: {
      const std::string_view u = scan_glyph_strip(t);
      // Failure outranks the family, so a failed edit gets no path highlight.
      if (failed_scan(t, u)) return shared::paint_scan_glyph_rest_split(std::string(row), th.error, th.detail);
      const ScanFamily f = classify_tool_scan_family(u);
      // Shell, edit and task rows take the ok colour; the other families keep a quiet glyph.
      const bool strong = f == ScanFamily::Shell || f == ScanFamily::Edit || f == ScanFamily::Task;
      const Color glyph = strong ? th.ok : th.detail;
      if (f == ScanFamily::Edit) return paint_edit_scan_with_path(std::string(row), glyph, th);
      return shared::paint_scan_glyph_rest_split(std::string(row), glyph, th.detail);
    }
    default:
      return shared::one_span(std::string(row), plain.with_fg(th.detail));
  }
}

}  // namespace render_blocks::tool
