// "tool.end": the run's block becomes a one-line receipt (glyph, dense label
// and at most one useful tail: a duration, a verification note or a short
// status), settled as a success or a failure.

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/a2p_tools.hpp"
#include "a2p/a2p_tools_rows.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_tools {
namespace {

using a2p_payload::text;
using model::AppModel;
using model::Block;
using strings::contains;
using strings::contains_any;
using strings::starts_with_any;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// '2.5s', '1m 30s', '1h2m': groups of a digit, digits and dots, one unit
// letter and at most one space. '45ms', '3 s' and '12' are not.
bool is_duration_token(std::string_view s) {
  if (s.empty() || s.size() > 16) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!is_digit(s[i])) return false;
    while (i < s.size() && (is_digit(s[i]) || s[i] == '.')) ++i;
    if (i == s.size() || (s[i] != 'h' && s[i] != 'm' && s[i] != 's')) return false;
    ++i;
    if (i < s.size() && s[i] == ' ') ++i;
  }
  return true;
}

bool is_receipt_duration(std::string_view s) { return is_duration_token(s) && !is_noise_duration_token(s); }

// The run's duration among the summary's " · " segments, skipping counts,
// paths, token arrows and verification or soft-failure notes.
std::optional<std::string_view> find_duration(std::string_view s) {
  for (const std::string_view raw : strings::split_segments(s)) {
    const std::string_view seg = utf8::trim(raw);
    if (seg.empty() || contains_any(seg, {"/", "lines"}) || seg == "ok" ||
        starts_with_any(seg, {"↓", "↑", "verify", "soft"}))
      continue;
    if (is_receipt_duration(seg)) return seg;
  }
  if (is_receipt_duration(s)) return s;
  return std::nullopt;
}

bool names_failure(std::string_view r) {
  const std::string l = utf8::ascii_lower(r);
  return contains_any(l, {"fail", "error", "denied", "interrupted", "cancel", "permission", "not found", "no such"});
}

// A finished run states how it ended: the command (the live title's progress
// segments, such as "6/9", are stale once it ended), what the summary reports
// beyond the command, a failure in words, then the duration.
std::string run_receipt_label(const std::string& t, std::string_view s, bool ok) {
  constexpr std::size_t kResultSegments = 3;
  std::string r(utf8::trim(std::string_view(t).substr(0, t.find(" · "))));
  const auto d = find_duration(s);
  std::vector<std::string> result;
  for (const std::string_view raw : strings::split_segments(s)) {
    const std::string_view seg = utf8::trim(raw);
    if (seg.empty() || seg == "ok" || (d && seg == *d) || is_noise_duration_token(seg) ||
        starts_with_any(seg, {"↓", "↑", "soft"}))
      continue;
    if (r.ends_with(seg) || journal_format::densify_tool_label(seg) == r) continue;  // the command again
    const std::string l = utf8::ascii_lower(seg);
    if (ok && (l == "exit 0" || l == "exit code 0")) continue;
    if (result.size() < kResultSegments) result.emplace_back(seg);
  }
  if (!ok && std::none_of(result.begin(), result.end(), [](const std::string& x) { return names_failure(x); }))
    result.insert(result.begin(), "failed");
  for (const std::string& seg : result) r += " · " + seg;
  if (d && !contains(r, *d)) r += " · " + std::string(*d);
  return r;
}

// Failures the user need not act on at once: interruptions, missing files,
// non-zero exits, denied permissions and the like.
bool is_soft_failure(std::string_view s, std::string_view r, bool soft_flag) {
  const auto either_contains = [s, r](std::initializer_list<std::string_view> words) {
    return contains_any(s, words) || contains_any(r, words);
  };
  const std::string lower = utf8::ascii_lower(s);
  // Exit codes are matched as the journal's soft-failure label test matches them.
  const bool exit_code = contains(lower, "exit code") || contains(utf8::ascii_lower(r), "exit code");
  return lower == "interrupted" || contains(r, "interrupted") ||
         either_contains({"cancelled", "canceled", "ended without tool result", "exited before result"}) || soft_flag ||
         either_contains({"ENOENT", "No such file", "command not found"}) || exit_code ||
         s.starts_with("Task failed") || contains(r, "Task failed") || s.starts_with("MCP ") || r.starts_with("MCP ") ||
         s.starts_with("Skill failed") || contains(r, "Skill failed") ||
         starts_with_any(s, {"Fetch failed", "WebSearch failed"}) || contains_any(s, {"EACCES", "EPERM"}) ||
         contains(r, "EACCES") || either_contains({"has been denied", "Permission denied"}) || lower == "denied" ||
         s.starts_with("soft ·") || contains(r, "soft ·");
}

void settle_block(Block& b, const std::string& s, bool editish, bool ok, bool soft_flag, const std::string& detail) {
  const std::string t = journal_format::densify_tool_label(b.title);
  const bool task_result = starts_with_any(s, {"Task completed", "Task failed"});
  const bool run = journal_format::is_run_tool_label(t) || journal_format::is_run_tool_label(s);

  std::string r;
  if (task_result || editish) {
    r = s;
  } else if (run) {
    r = run_receipt_label(t, s, ok);
  } else if (journal_format::is_compact_tool_end_status(s) && !contains(t, s)) {
    // A summary that restates the title with more to say stands alone.
    r = !t.empty() && s.starts_with(t) ? s : t + " · " + s;
  } else {
    r = t;
  }
  if (!ok && !run && !names_failure(r)) r += " · failed";  // not by the glyph's colour alone

  // The output stays whatever its length or the density: a settled run
  // folds it under its row, to be unfolded, viewed or copied whole.
  if (!detail.empty()) model::assign_bounded(b.body, detail);

  const bool todo =
      r.starts_with("Todos") || s.starts_with("Todos") || (utf8::ascii_lower(r) == "ok" && contains(b.title, "Todos"));
  const bool edit = editish || journal_format::is_edit_tool_label(r) || journal_format::is_edit_tool_label(b.title) ||
                    journal_format::tool_default_expanded("", r);

  if (ok) {
    b.title = journal_format::tool_receipt_summary(r, true, false);
    b.state = 1;
    if (todo) {
      b.collapsed = true;
      if (contains_any(b.body, {"Todos have been modified", "Ensure that you continue",
                                "Please proceed with the current tasks"}))
        b.body.clear();
    } else {
      b.collapsed = !edit;  // an edit shows its diff
    }
    return;
  }

  // Every failure reads as one: a soft failure is only folded away, its
  // output kept for when the user expands it.
  const bool soft = is_soft_failure(s, r, soft_flag);
  b.title = journal_format::tool_receipt_summary(r, false, false);
  b.state = 0;
  b.tier = 0;
  if (soft) {
    b.collapsed = true;
  } else {
    const bool keep_open = contains(s, "Permission needed") || contains(r, "Permission needed") || edit ||
                           starts_with_any(s, {"Edit ", "Write "}) || starts_with_any(r, {"Edit ", "Write "});
    b.collapsed = !keep_open;
  }
}

void settle_worker_row(AppModel& m, const std::string& id, std::string_view s, bool ok,
                       std::optional<std::uint64_t> tokens) {
  model_tasks::BgTaskChrome* row = a2p_tools_rows::find_row(m, id);
  if (!row || row->kind != "worker") return;  // background tasks end by their own message
  row->state = ok ? "completed" : "failed";
  row->outcome = ok;
  row->ended_at = m.clock.now();
  a2p_tools_rows::raise_tokens(*row, tokens);
  if (!s.empty()) {
    const std::string_view head = utf8::trim(strings::split_once(s, " · ").head);
    if (!head.empty()) row->detail = std::string(head);
  }
}

}  // namespace

bool is_noise_duration_token(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  return strings::equals_any(t, {"0.00s", "<0.1s", "<1s", "0ms", "0.0"}) || starts_with_any(t, {"0s", "0.0s"});
}

void apply_tool_end(AppModel& m, const Json& p) {
  const std::string id = text(p, "blockId");
  const bool ok = a2p_payload::flag(p, "ok").value_or(true);
  const std::string s(utf8::trim(text(p, "summary")));
  const std::string detail = text(p, "detail");
  const bool soft_flag = a2p_payload::flag(p, "soft").value_or(false);
  const Json* token_member = a2p_payload::member2(p, "totalTokens", "total_tokens");
  if (!token_member) token_member = a2p_payload::member(p, "outputTokens");
  const auto tokens = a2p_payload::count(token_member);

  const bool editish = starts_with_any(s, {"Edit ", "Write "}) || journal_format::is_edit_tool_label(s) ||
                       (contains_any(s, {" −", " +"}) && contains_any(s, {"Edit ", "Write "}));

  // Id-less starts get ids of their own, so an id-less end names no run.
  if (!id.empty()) {
    if (Block* block = a2p_blocks::find_block(m, id)) settle_block(*block, s, editish, ok, soft_flag, detail);
  }

  if (editish && m.last_outcome) {
    const journal_format::EditTotals totals = journal_format::aggregate_edit_stats_from_blocks(m.blocks);
    m.last_outcome->lines_added = totals.added;
    m.last_outcome->lines_deleted = totals.removed;
    m.last_outcome->files_changed = totals.files;
    m.rebuild_battlefield_chrome();
  }

  if (!id.empty()) settle_worker_row(m, id, s, ok, tokens);
}

}  // namespace a2p_tools
