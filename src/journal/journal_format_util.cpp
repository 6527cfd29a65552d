// Small shared formatting rules of the journal: edit deltas, compact
// numbers, widths, tool receipts and head/tail folding of long output.

#include <algorithm>
#include <cstdio>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

using strings::starts_with_any;

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

void add_saturating(std::uint32_t& total, std::uint64_t n) {
  total = n > UINT32_MAX - total ? UINT32_MAX : static_cast<std::uint32_t>(total + n);
}

}  // namespace

// Adds up the signed numbers that stand alone in a label: "Edit a-2.txt (+10 −3)" gives 10 added
// and 3 removed, as the "-2" follows a letter. Decoding to code points first lets the multi-byte
// "−" and "·" be compared as single characters.
EditDelta parse_edit_delta(std::string_view label) {
  std::u32string chars;
  for (std::size_t i = 0; i < label.size();) chars.push_back(utf8::decode(label, i));

  EditDelta delta;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t sign = chars[i];
    const bool plus = sign == U'+';
    if (!plus && sign != U'-' && sign != U'−') continue;
    if (i + 1 >= chars.size() || !is_ascii_digit(chars[i + 1])) continue;
    if (i > 0) {
      const char32_t before = chars[i - 1];
      if (before != U'\t' && before != U' ' && before != U'(' && before != U'|' && before != U'·') continue;
    }
    std::uint64_t n = 0;
    std::size_t j = i + 1;
    // Clamping after each digit keeps n within 32 bits, so n * 10 cannot overflow the 64-bit
    // variable however long the digit run is.
    for (; j < chars.size() && is_ascii_digit(chars[j]); ++j)
      n = std::min<std::uint64_t>(n * 10 + (chars[j] - '0'), UINT32_MAX);
    // The number must also end cleanly, so "+3px" is not counted as a change.
    const bool ends = j == chars.size() || utf8::is_white_space(chars[j]) || chars[j] == U')' || chars[j] == U',' ||
                      chars[j] == U']' || chars[j] == U'·' || chars[j] == U'|';
    if (!ends) continue;
    add_saturating(plus ? delta.added : delta.removed, n);
    // Resumes at the character after the number, which can then serve as the separator before the
    // next sign.
    i = j - 1;
  }
  return delta;
}

EditTotals aggregate_edit_stats_from_blocks(const model::BlockList& blocks) {
  std::size_t start = 0;
  // Searches backwards for the latest user block, so the totals cover the current turn. Without
  // one they cover the whole list; if it is the last block, the loop below has nothing to visit.
  for (std::size_t i = blocks.size(); i-- > 0;) {
    if (blocks[i].kind == model::BlockKind::User) {
      start = i + 1;
      break;
    }
  }
  EditTotals totals;
  for (std::size_t i = start; i < blocks.size(); ++i) {
    const model::Block& b = blocks[i];
    // Reads the raw title and ignores the state, so running and failed calls count too. As in the
    // group label, `files` is the number of calls, not of distinct paths.
    if (b.kind != model::BlockKind::Tool || !strings::contains_any(b.title, {"Edit ", "Write "})) continue;
    add_saturating(totals.files, 1);
    const EditDelta d = parse_edit_delta(b.title);
    add_saturating(totals.removed, d.removed);
    add_saturating(totals.added, d.added);
  }
  return totals;
}

std::string format_duration_ms(std::uint64_t ms) { return classic_telemetry::format_duration_ms(ms); }

std::string format_token_count(std::uint64_t n) {
  // Exact below 1000, one decimal below 10000, whole thousands above: 999, "1.2k" for 1234, "13k"
  // for 12500. The upper edge of the middle range rounds to "10.0k".
  if (n < 1000) return std::to_string(n);
  if (n < 10000) {
    // printf rounds the exact binary quotient, ties to even.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1fk", static_cast<double>(n) / 1000.0);
    return buf;
  }
  // Rounds by the remainder rather than by adding 500 to n, which could wrap near the top of the
  // range.
  return std::to_string(n / 1000 + (n % 1000 >= 500 ? 1 : 0)) + "k";
}

std::string truncate_chars(std::string_view text, std::size_t width) {
  return selection::truncate_to_display_width(text, width);
}

std::size_t sticky_truncate_budget(std::uint16_t width) {
  // An unknown width of 0 gets a fixed budget. Otherwise four columns are held back, with a floor
  // of 12: width 80 gives 76, width 10 gives 12. The test for widths below 4 stops a negative
  // difference from turning into a huge size_t.
  if (width == 0) return 64;
  return std::max<std::size_t>(width < 4 ? 0 : width - 4, 12);
}

bool is_nested_terminal() {
  if (env::present("TMUX") || env::present("STY")) return true;
  const auto term = env::var("TERM");
  return term && strings::contains_any(utf8::ascii_lower(*term), {"tmux", "screen"});
}

std::string first_line(std::string_view text) {
  const std::size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return std::string(text);
  std::string_view line = text.substr(0, feed);
  // A carriage return is dropped only as part of a line ending; text without a line feed is
  // returned whole.
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

bool tool_default_expanded(std::string_view tool_name, std::string_view label) {
  // A known tool name decides at once; otherwise the densified label has to look like an edit or a
  // pending one.
  if (strings::equals_any(utf8::trim(tool_name), {"Edit", "Write", "FileEdit", "MultiEdit", "FileWrite"})) return true;
  const std::string d = densify_tool_label(label);
  return dense::is_edit(d) || starts_with_any(d, {"pending edit", "pending overwrite", "pending create"});
}

std::string tool_receipt_summary(std::string_view label, bool ok, bool soft) {
  return (ok || soft ? "◆ " : "● ") + densify_tool_label(label);
}

bool is_compact_tool_end_status(std::string_view status) {
  const std::string_view s = utf8::trim(status);
  if (s.empty() || strings::equals_any(s, {"ok", "done", "success"}) || utf8::ascii_lower(s) == "completed")
    return false;
  if (starts_with_any(s, {"[", "{"})) return false;
  // Edit texts and deltas are accepted before the length and path tests, which they would often
  // fail: "Edit src/a.cpp −1 +2" is compact despite its slash, "wrote src/a.cpp" is not.
  if (starts_with_any(s, {"Edit ", "Write "})) return true;
  if (strings::contains_any(s, {" −", " +"})) return true;
  if (starts_with_any(s, {"Task completed", "Task failed"})) return true;
  if (utf8::char_count(s) > 48) return false;
  return !strings::contains_any(s, {"/", "\\"});
}

std::vector<std::string> head_tail_body_lines(std::string_view body, std::size_t head, std::size_t tail) {
  const std::vector<std::string_view> lines = strings::split_lines(body);
  // Saturates so that two large limits cannot wrap to a small `keep` and fold a short body.
  const std::size_t keep = head > SIZE_MAX - tail ? SIZE_MAX : head + tail;
  std::vector<std::string> out;
  // Passing this test means there are more than head + tail lines, so the two ranges below neither
  // overlap nor leave the vector. A `keep` of 0 turns folding off.
  if (keep == 0 || lines.size() <= keep) {
    out.assign(lines.begin(), lines.end());
    return out;
  }
  out.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head));
  // 100 lines with head 5 and tail 3 give "… +92 more ›" between them. The closing " ›" is what
  // line_has_expand_chip looks for, so a change here would stop the row from being recognised.
  out.push_back("… +" + std::to_string(lines.size() - keep) + " more ›");
  out.insert(out.end(), lines.end() - static_cast<std::ptrdiff_t>(tail), lines.end());
  return out;
}

}  // namespace journal_format
