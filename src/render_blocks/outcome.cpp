/*
 * Colours turn-result rows by the words they hold. The predicates tell the caller which variant
 * fits, and render turns that variant into a style, with receipts and labelled fields going
 * through two ladders where the first matching test wins. Prefixes are tested on the row without
 * its indent and case-blind words on a lower-cased copy, while the painted text is the row as
 * given. Receipts and density lines share outcome_line_is_blocked, so widening its word list
 * recolours both.
 */
#include "render_blocks/outcome.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::outcome {
namespace {

using strings::contains;
using strings::contains_any;
using strings::starts_with_any;
using termui::Style;

Style failure_band(const theme::Theme& th) { return Style{}.with_fg(th.diff_del_fg).with_bg(th.diff_del_bg).bold(); }
Style warning(const theme::Theme& th) { return Style{}.with_fg(th.warn).bold(); }

Style receipt_style(std::string_view t, std::string_view r, const std::string& l, const theme::Theme& th) {
  // An interruption is a warning even when the row also says FAILED, so this test stays above the
  // failure band.
  if (contains_any(r, {"INTERRUPTED", "已中断"})) return warning(th);
  // Lower-casing catches "Interrupted" too, but here FAILED wins: "Interrupted · FAILED" goes on
  // to the test below.
  if (contains(l, "interrupted") && !contains(r, "FAILED")) return warning(th);
  // A FAILED beside "Incomplete" is softened to the warning below, unless it stands as "● FAILED"
  // or opens the row as "Turn FAILED".
  if (contains(r, "● FAILED") || t.starts_with("Turn FAILED") || (contains(r, "FAILED") && !contains(r, "Incomplete")))
    return failure_band(th);
  if (starts_with_any(t, {"● Incomplete", "● 未完成", "● 失败", "Turn failed", "turn failed"}) ||
      contains_any(r, {"checks incomplete", "checks failed", "未完成", "Incomplete"}))
    return warning(th);
  if (starts_with_any(t, {"◇ Blocked", "◇ 已阻塞", "◇ 未验证", "◇ Unverified", "◇ Not verified", "◇ 本轮尚未验证",
                          "Blocked ·", "Blocked after"}))
    return warning(th);
  // Last net before the ok colour: a row that opens with a tick but names a blocker or a failure
  // is still a warning.
  if (outcome_line_is_blocked(r)) return warning(th);
  return Style{}.with_fg(th.ok);
}

Style field_style(std::string_view t, std::string_view r, const std::string& l, const theme::Theme& th) {
  const bool interrupted = contains(l, "interrupted") || contains(r, "已中断");
  // An interruption cancels failure words. "skipped" excuses a bare "fail" but not "failed": "1
  // fail, 2 skipped" is no failure, "1 failed, 2 skipped" is.
  const bool failed =
      !interrupted && (contains_any(r, {"failed", "error", "FAILED", "不可宣称", "缺少验证", "缺验证", "仍有阻塞"}) ||
                       (contains(r, "fail") && !contains(l, "skipped")));
  const Style s;
  if (starts_with_any(t, {"verify", "Verify:", "验证:"})) {
    // Tested before failed, so a verify row that mentions skipped work is dim even if it also
    // reports a failure.
    if (contains_any(l, {"skipped", "not-run"}) || interrupted) return s.with_fg(th.dim);
    if (failed) return s.with_fg(th.error).bold();
    return s.with_fg(th.muted);
  }
  if (starts_with_any(t, {"blockers", "Blocked:", "阻塞:"})) {
    if (interrupted) return s.with_fg(th.warn).bold();
    if (failed) return s.with_fg(th.diff_del_fg).with_bg(th.diff_del_bg);
    return s.with_fg(th.muted);
  }
  if (starts_with_any(t, {"tokens", "cost", "turns"})) return s.with_fg(th.dim);
  if (failed) return s.with_fg(th.warn);
  if (starts_with_any(t, {"todos", "plan"})) return s.with_fg(th.accent_alt);
  return s.with_fg(th.muted);
}

}  // namespace

// Words match anywhere and counts are not read, so "0 failed" is blocked as well.
bool outcome_line_is_blocked(std::string_view r) {
  const std::string l = utf8::ascii_lower(r);
  return contains_any(l, {"blocker", "honesty:blocked", "honesty:block", "failed", "0ok/", "/fail", "checks failed",
                          "tools failed", "不可宣称", "仍有阻塞"}) ||
         contains(r, "FAILED");
}

bool is_outcome_receipt(std::string_view t, std::string_view r) {
  return starts_with_any(t, {"✓", "● FAILED", "● Incomplete", "● 未完成", "● 失败", "◇ INTERRUPTED", "◇ 已中断",
                             "◇ Blocked", "◇ 已阻塞", "◇ Unverified", "◇ 未验证", "◇ Not verified", "◇ 本轮尚未验证",
                             "Blocked ·", "Blocked after"}) ||
         contains(r, "── Outcome") ||
         starts_with_any(t, {"── Turn Outcome", "── 本轮结果", "Turn failed", "Turn FAILED", "turn failed"});
}

bool is_density_line(std::string_view t) {
  auto marker = [](std::string_view piece) {
    const std::string_view p = utf8::trim(piece);
    return starts_with_any(p, {"review-gate:", "review=main:"}) || p == "packet:wrapped";
  };
  if (marker(t)) return true;
  std::string_view rest = t;
  // Tries each piece between middle dots; the last one runs to the end, as substr accepts npos. "2
  // files · packet:wrapped" fails on its first piece and matches on its second.
  for (;;) {
    const std::size_t at = rest.find(" · ");
    if (marker(rest.substr(0, at))) return true;
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + std::string_view(" · ").size());
  }
  const bool candidate = starts_with_any(t, {"0 files", "1 file"}) ||
                         (!t.empty() && t[0] >= '0' && t[0] <= '9' && contains(t, " file")) ||
                         contains_any(t, {" · verify ", "blockers", "honesty:"});
  // Opening like a file count is not enough: "3 files · verify ok" passes by its middle dot, "3
  // files changed" does not.
  return candidate && contains_any(t, {"fail", "blocker", "honesty:", "ok/", " · "});
}

bool is_field_label_line(std::string_view t) {
  // Labels carry padding to nine characters, which keeps prose such as "plan the work" from
  // passing as a field.
  return starts_with_any(
             t, {"changes  ", "verify   ", "blockers ", "request  ", "reason   ", "scope    ", "tokens   ", "cost     ",
                 "turns    ", "action   ", "todos    ", "plan     ", "models   ", "route    ", "workers  "}) ||
         starts_with_any(
             t, {"Changes:", "Verify:", "Blocked:", "Next:", "Honest completion", "Completion", "── Turn Outcome",
                 "── 本轮结果", "变更:", "验证:", "阻塞:", "下一步:", "诚实完成", "完成校验"});
}

termui::Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  const std::string_view t = utf8::trim_start(row);
  const std::string l = utf8::ascii_lower(row);
  switch (variant) {
    case 0:
      return shared::one_span(std::string(row), failure_band(th));
    case 1:
      return shared::one_span(std::string(row), Style{}.with_fg(th.ok).bold());
    case 2: {
      const bool done = contains_any(t, {"done", "complete", "ok", "Worker:", "Todos"});
      return shared::paint_scan_glyph_rest_split(std::string(row), done ? th.ok : th.accent_alt, th.detail);
    }
    case 3:
      return shared::paint_scan_glyph_rest_split(std::string(row), th.dim, th.detail);
    case 4:
      return shared::one_span(std::string(row), receipt_style(t, row, l, th));
    case 5:
      return shared::one_span(std::string(row), Style{}.with_fg(outcome_line_is_blocked(row) ? th.warn : th.muted));
    default:
      return shared::one_span(std::string(row), field_style(t, row, l, th));
  }
}

}  // namespace render_blocks::outcome
