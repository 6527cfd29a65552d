/*
 * Turns raw end-of-turn texts into short display strings or yes/no verdicts by matching
 * lower-cased text against fixed English and Chinese phrases. Each function works from its
 * arguments alone and keeps no state. The nag test feeds the blocker cleanup, which in turn
 * prepares both sides of the restatement check. Rules are tried in order and the first match
 * decides, so moving one can change the result.
 */
#include "model/model_attention.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace model {
namespace {

using strings::contains;
using strings::contains_any;
using strings::equals_any;
using strings::starts_with_any;

// Picks the first line that is neither blank nor a bullet: "· a" followed by "Build broke" gives
// "Build broke". Text made only of bullets comes back whole.
std::string_view blocker_message(std::string_view trimmed) {
  for (std::string_view line : strings::split_lines(trimmed)) {
    line = utf8::trim(line);
    if (!line.empty() && !line.starts_with("·") && !line.starts_with("* ")) return line;
  }
  return trimmed;
}

}  // namespace

std::string sanitize_blocker_display(std::string_view raw) {
  const std::string_view trimmed = utf8::trim(raw);
  if (trimmed.empty()) return {};
  const std::string_view message = blocker_message(trimmed);
  const std::string lower = utf8::ascii_lower(message);
  if (contains_any(lower, {"file has not been read yet", "read it first before writing", "file_not_read"})) return {};
  // A hard reject is hidden only when it reports repeated work; with other reasons it is still
  // shown.
  if (contains(lower, "hard_reject") &&
      contains_any(lower, {"already read", "already mutated", "do not re-read", "delivery already complete"}))
    return {};
  if (is_unverified_edits_nag(message)) return {};
  if (equals_any(lower, {"-", "na", "n/a", "none", "null", "unknown", "undefined"})) return {};
  // "unknown: Disk full" becomes "Disk full", in its own letter case, and "unknown: unknown"
  // becomes empty. A match returns here, so the kind suffix below is not cut from it.
  for (std::string_view prefix : {"unknown · ", "unknown: ", "unknown - "}) {
    if (!lower.starts_with(prefix)) continue;
    // Lower-casing keeps byte positions, so the range maps back to `message`.
    const std::string_view candidate = utf8::trim(message.substr(prefix.size()));
    if (candidate.empty() || utf8::ascii_lower(candidate) == "unknown") return {};
    return std::string(candidate);
  }
  // "Build broke · kind: tool" is shown as "Build broke".
  if (const std::size_t kind = lower.find(" · kind:"); kind != std::string::npos) {
    const std::string_view before = utf8::trim(message.substr(0, kind));
    return std::string(before.empty() ? message : before);
  }
  return std::string(message);
}

bool is_unverified_edits_nag(std::string_view text) {
  const std::string lower = utf8::ascii_lower(utf8::trim(text));
  if (lower.empty()) return false;
  // The bare word counts only when it is the whole text, so a longer sentence that merely contains
  // "unverified" is kept.
  return contains_any(lower, {"edits without passed verify", "unverified · edits"}) || lower == "unverified" ||
         lower.starts_with("honesty: unverified");
}

bool attention_looks_like_transport_auth(std::string_view attention) {
  const std::string lower = utf8::ascii_lower(utf8::trim(attention));
  if (lower.empty() || lower == "none") return false;
  return contains_any(lower, {"sign_in",       "sign in",      "auth failed", "authentication",
                              "unauthorized",  "认证",         "/login",      "api error",
                              "api_error",     "server_error", "upstream",    "timeout",
                              "silent_first",  "rate limit",   "429",         "检查密钥",
                              "check api key", "401",          "403",         "502",
                              "503",           "504"});
}

// True when the first 32 characters of one cleaned text begin with those of the other. "Build
// failed" matches "Build failed in core", but "Timeout" has 7 characters, under the minimum of 8,
// and so matches nothing.
bool attention_restates_receipt_blocker(std::string_view attention, std::string_view blocker) {
  const std::string a = sanitize_blocker_display(attention);
  const std::string b = sanitize_blocker_display(blocker);
  if (a.empty() || b.empty()) return false;
  const std::string_view pa = utf8::first_chars(a, 32);
  const std::string_view pb = utf8::first_chars(b, 32);
  if (std::min(utf8::char_count(pa), utf8::char_count(pb)) < 8) return false;
  return pa.starts_with(pb) || pb.starts_with(pa);
}

bool is_low_value_next_step(std::string_view next) {
  const std::string s = utf8::ascii_lower(strings::collapse_white_space(next));
  if (s.empty()) return true;
  // Signs of a concrete command or action. They rescue a text only from the two rules that test
  // this flag; "展开" is listed here and again in the last list, where it still counts as low value.
  const bool concrete = contains_any(s, {"bash", "npm ", "exit ", "/review", "typecheck", "`", "展开", "测试"});
  if (equals_any(s, {"continue", "continue.", "继续", "继续。", "fix and retry", "continue in pager",
                     "accepted with verification evidence."}))
    return true;
  // This rule settles the matter either way: "fix blocker: run bash" returns false at once and
  // skips the lists below.
  if (contains_any(s, {"inspect the failing command", "fix the root cause", "expand the failed tool", "fix blocker"}) ||
      starts_with_any(s, {"inspect journal", "inspect failed tool"}))
    return !concrete;
  if (contains(s, "合入前第二视角") && !concrete) return true;
  // Failure tallies that name only lookup tools are dropped: "2 failed · grep" is low value, while
  // "2 failed · grep, bash" goes on to the later rules.
  if (contains_any(s, {"项失败", " failed ·", "failed ·"}) &&
      contains_any(s, {"grep", "glob", "web_search", "webfetch", "mcp__"}) &&
      !contains_any(s, {"bash", "edit", "write", "npm", "tsc"}))
    return true;
  if (contains_any(s, {"hard_reject", "claim done", "passed verify", "verifyplan"}) ||
      (contains(s, "typecheck") && contains(s, "claim")))
    return true;
  return contains_any(
      s, {"先跑测试", "勿合入", "宣称完成", "交付前先跑", "完成或取消未关闭", "finish or cancel open todos",
          "run verification before delivery", "accepted with verification evidence", "发新指令继续",
          "send a new prompt", "展开", "enter expand", "→ expand", "[expand]", "file has not been read yet",
          "read it first before writing", "尚未验证完成", "未验证完成", "not verified yet"});
}

std::string agents_finished_line(bool zh, std::uint32_t count) {
  if (zh) return std::to_string(count) + " 个 agent 已完成 · Ctrl+B";
  if (count == 1) return "1 agent finished · Ctrl+B";
  return std::to_string(count) + " agents finished · Ctrl+B";
}

// A canonical status wins outright; otherwise the detail's keywords decide, failure first, so "3
// passed, 1 failed" gives "failed". The returned views point at literals and do not depend on the
// arguments' lifetime.
std::string_view normalize_verify_status(std::string_view status, std::string_view detail, bool lenient) {
  const std::string word = utf8::ascii_lower(utf8::trim(status));
  for (std::string_view canonical : {"passed", "failed", "skipped", "not-run"})
    if (word == canonical) return canonical;
  const std::string d = utf8::ascii_lower(detail);
  if (contains_any(d, {"fail", "error"})) return "failed";
  if (contains_any(d, {"not-run", "no tools"})) return "not-run";
  // Tested before "pass", so "pass not asserted" gives "skipped".
  if (contains_any(d, {"skip", "tools ok", "tools ran", "not asserted", "tools completed"})) return "skipped";
  if (contains(d, "pass")) return "passed";
  // Without a keyword the strict mode reports failure, even for an empty detail. The lenient mode
  // turns that empty detail into "not-run".
  if (!lenient) return "failed";
  if (contains(d, "test")) return "passed";
  return d.empty() ? "not-run" : "skipped";
}

std::string format_verify_display(std::string_view status, std::string_view verify_text) {
  const std::string_view detail = utf8::trim(strings::strip_prefix_run(utf8::trim(verify_text), "verify"));
  const std::string_view word = status.empty() ? std::string_view("skipped") : status;
  if (detail.empty()) return "verify " + std::string(word);
  // Avoids saying the status twice: "passed" with "Passed 12 tests" gives "verify Passed 12
  // tests", while "12 tests" gives "verify passed · 12 tests".
  if (utf8::ascii_lower(detail).starts_with(word)) return "verify " + std::string(detail);
  return "verify " + std::string(word) + " · " + std::string(detail);
}

}  // namespace model
