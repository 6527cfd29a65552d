/*
 * Judges how a turn ended by looking for known phrases in its texts, and words the short lines
 * that report it. Most tests run on a copy lowered in ASCII only, and Chinese phrases are matched
 * beside the English ones. A density line is first stripped of placeholders; what is left becomes
 * the delivery text, and only when nothing is left are edit text, file count and checks used. The
 * incomplete and interrupted lines are put together from a fixed label and trimmed parts. Nothing
 * is kept between calls.
 */
#include "a2p/model_outcome.hpp"

#include <vector>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model_attention.hpp"

namespace model_outcome {
namespace {

using strings::append_segment;
using strings::contains;
using strings::contains_any;
using strings::equals_any;

// The first line of the cleaned text that is not blank, trimmed.
std::string first_shown_line(std::string_view raw) {
  // The lines are views into this string, so it must outlive the loop, and the result is returned
  // as a copy.
  const std::string clean = model::sanitize_blocker_display(raw);
  for (std::string_view line : strings::split_lines(clean)) {
    line = utf8::trim(line);
    if (!line.empty()) return std::string(line);
  }
  return "";
}

// Without the marker, find gives npos and the whole text is kept. The result is a view into `s`.
std::string_view cut_before(std::string_view s, std::string_view marker) { return s.substr(0, s.find(marker)); }

bool is_zero_files_segment(std::string_view segment) {
  return equals_any(utf8::ascii_lower(segment), {"0 file", "0 files", "no files", "no file edits"}) ||
         contains(segment, "无文件");
}

}  // namespace

// Any one source is enough, tried from the most direct to the loosest. A blocker that mentions an
// interrupt doesn't count if it also says "tool error", since that speaks of a tool and not of the
// turn. The verification text counts only when it starts with the word or has it right before a "
// ·".
bool is_interrupted_outcome(std::string_view terminal_state, std::string_view blockers, std::string_view density,
                            std::string_view verify) {
  const std::string state = utf8::ascii_lower(utf8::trim(terminal_state));
  if (state == "canceled" || state == "cancelled" || state == "interrupted") return true;
  const std::string blocker = utf8::ascii_lower(utf8::trim(blockers));
  if (blocker == "已中断" || blocker == "interrupted" ||
      (contains(blocker, "interrupt") && !contains(blocker, "tool error")))
    return true;
  if (contains(utf8::ascii_lower(density), "interrupted")) return true;
  const std::string v = utf8::ascii_lower(verify);
  return v.starts_with("interrupted") || contains(v, "interrupted ·");
}

bool outcome_looks_like_track_choice(const LastOutcomeChrome& outcome) {
  const std::string t =
      utf8::ascii_lower(outcome.next + " " + outcome.blockers + " " + outcome.density + " " + outcome.proved);
  const bool english_cue =
      contains_any(t, {"which track", "pick a track", "reply with 1", "choose a track", "which option", "safest next"});
  const bool chinese_cue = contains_any(outcome.next, {"哪一", "选 track", "继续哪"}) ||
                           contains(outcome.blockers, "哪一") || contains(outcome.density, "哪一");
  // Numbered items alone are weak evidence, so both a first and a second one are needed, and the
  // outcome must be clean: "1. tests 2. docs" counts after a clean turn and not after a failed
  // one. The phrase cues above need no such support.
  const bool numbered = contains_any(t, {"1.", "1)", "track 1"}) && contains_any(t, {"2.", "2)", "track 2"});
  return english_cue || chinese_cue || (numbered && outcome.clean);
}

std::string sanitize_density_line_for_receipt(std::string_view density) {
  std::string out;
  for (std::string_view raw : strings::split_segments(density)) {
    const std::string_view segment = utf8::trim(raw);
    if (segment.empty()) continue;
    const std::string lower = utf8::ascii_lower(segment);
    // Compares the whole segment, so "verify —" is dropped while "verify ✓" stays: '2 files ·
    // verify — · honesty: ok' becomes "2 files".
    if (equals_any(lower, {"verify", "verify-", "verify -", "verify—", "verify —", "verify –"})) continue;
    if (lower.starts_with("honesty:")) continue;
    append_segment(out, segment);
  }
  return out;
}

bool density_is_quiet_zero(std::string_view density) {
  const std::string_view d = utf8::trim(density);
  return d.empty() || equals_any(d, {"0 file", "0 files", "no files", "no file edits"});
}

bool density_is_explore_only(std::string_view density) {
  const std::string_view d = utf8::trim(density);
  // An empty line ends here as explore-only, so the tests below always have text to look at.
  if (density_is_quiet_zero(d)) return true;
  const std::string l = utf8::ascii_lower(d);

  const bool file_count = contains(l, "file") && !contains_any(l, {"0 file", "no file"}) && !contains(d, "无文件");
  const bool shows_change =
      file_count || contains_any(l, {"edit", "changed"}) || contains_any(d, {"文件", "改动", "修改", "编辑"});

  // A check that ran rules out exploring whatever the change test said, so this comes before it is
  // used.
  if (contains_any(l, {"check", "passed"}) || contains_any(d, {"验证", "通过"})) return false;
  // The bare word "verify" also stands for a check, unless the line marks it as not run. The
  // Chinese mark for "not asserted" is the exception: with it the answer again depends on whether
  // a change shows.
  if (contains(l, "verify") && !contains_any(l, {"verify —", "not-run", "not asserted"}) && !contains(d, "未运行"))
    return contains(d, "未断言") && !shows_change;
  return !shows_change;
}

std::string format_delivery_density_fragment(std::string_view density, std::string_view changes, bool has_changes,
                                             std::uint32_t change_count, std::string_view verify_status,
                                             std::optional<std::string_view> edit_text) {
  const std::string cleaned = sanitize_density_line_for_receipt(density);
  std::string kept;
  for (std::string_view raw : strings::split_segments(cleaned)) {
    const std::string_view segment = utf8::trim(raw);
    if (!is_zero_files_segment(segment)) append_segment(kept, segment);
  }
  // Anything left of the density line wins over the separate values. A line of '0 files · verify
  // —' leaves nothing, so two changed files and a passed check then give "2 files changed · checks
  // passed".
  if (!kept.empty()) return kept;

  const bool changes_usable = !changes.empty() &&
                              !equals_any(changes, {"0 files", "see journal", "no file edits", "no files changed"}) &&
                              !contains(changes, "无文件");

  std::string out;
  if (edit_text) append_segment(out, *edit_text);
  // The `changes` text is a fallback for turns without the flag only; with the flag set and a
  // count of 0, no file part is written.
  if (has_changes) {
    if (change_count == 1) append_segment(out, "1 file changed");
    if (change_count > 1) append_segment(out, std::to_string(change_count) + " files changed");
  } else if (changes_usable) {
    append_segment(out, utf8::first_chars(changes, 48));
  }
  if (verify_status == "passed") append_segment(out, "checks passed");
  return out;
}

std::string incomplete_root_cause_fragment(std::string_view blockers, std::optional<std::string_view> failed,
                                           std::size_t width) {
  const std::string line = first_shown_line(blockers);
  // Cutting at both markers keeps the text before whichever comes first: 'build failed · kind:x ·
  // next:retry' gives "build failed". The cause is a view into `line`, which therefore has to be a
  // named variable.
  const std::string_view cause = utf8::trim(cut_before(cut_before(line, " · kind:"), " · next:"));
  if (!cause.empty()) return selection::truncate_to_display_width(cause, width);
  // Reached when the blockers hold no cause, also when their line consists of a tail only.
  if (!failed) return "";
  const std::string failed_line = first_shown_line(*failed);
  return failed_line.empty() ? std::string() : selection::truncate_to_display_width(failed_line, width);
}

// Both parts are trimmed before they are joined, so stray blanks don't widen the gaps around the
// separators.
std::string format_incomplete_spine(std::string_view duration, std::string_view fragment, bool zh) {
  std::string out = zh ? "● 未完成" : "● Incomplete";
  const std::string_view d = utf8::trim(duration);
  const std::string_view f = utf8::trim(fragment);
  append_segment(out, d);
  append_segment(out, f);
  return out;
}

std::string format_interrupted_spine(std::string_view duration, bool zh) {
  std::string out = zh ? "◇ 已中断" : "◇ INTERRUPTED";
  const std::string_view d = utf8::trim(duration);
  append_segment(out, d);
  return out;
}

}  // namespace model_outcome
