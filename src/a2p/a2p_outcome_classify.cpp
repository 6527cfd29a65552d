// Reading an "outcome.turn" payload and deciding what kind of turn ended:
// ok, failed, incomplete, interrupted, overflowed, and its count texts.

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_outcome.hpp"
#include "a2p/a2p_outcome_parts.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/classic_telemetry.hpp"
#include "a2p/model_outcome.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format_json.hpp"
#include "model/locale.hpp"
#include "model/model_attention.hpp"

namespace a2p_outcome {
namespace {

using a2p_payload::count;
using a2p_payload::member;
using a2p_payload::present;
using a2p_payload::text;
using strings::contains;
using strings::contains_any;

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Maps a reported 0 to none, so the later steps need to test just for presence: an "editCount" of
// 0 leaves edit_text unset instead of producing "0 edits".
std::optional<std::uint64_t> positive(std::optional<std::uint64_t> v) { return v && *v > 0 ? v : std::nullopt; }

// The clamp comes before the cast, so 4294967296 becomes 4294967295 instead of wrapping to 0.
std::uint32_t saturate_u32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min(v, kU32Max)); }

// "{n} {word}", with "s" unless n is 1.
std::string counted(std::uint64_t n, std::string_view word) {
  std::string out = std::to_string(n) + " " + std::string(word);
  if (n != 1) out += "s";
  return out;
}

// Cuts spaces and middle dots off the end in whatever mix they come, so "3 files · " gives "3
// files" and a caller can append its own " · " without doubling the separator. The dot takes two
// bytes in UTF-8, hence the step of 2.
std::string trimmed_end_dots(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.ends_with("·"))) s.remove_suffix(s.back() == ' ' ? 1 : 2);
  return std::string(s);
}

// "hard_reject" needs one of the listed reasons beside it, while the phrases of the last test
// count alone. classify_outcome uses the result to keep a "failed" verification from marking the
// turn incomplete.
bool read_guard_blockers(std::string_view blockers) {
  const std::string b = utf8::ascii_lower(blockers);
  if (contains(b, "hard_reject") && contains_any(b, {"delivery already complete", "mutation+verify", "do not re-read",
                                                     "already read", "already mutated"}))
    return true;
  return contains_any(b, {"file has not been read yet", "read it first before writing", "file_not_read"});
}

bool transport_blockers(std::string_view blockers) {
  if (is_transport_or_auth_attention(blockers)) return true;
  // ASCII lowering leaves the bytes of the Chinese phrases as they are, so one lowered copy serves
  // the needles of both languages.
  const std::string b = utf8::ascii_lower(blockers);
  if (contains_any(
          b, {"silent_first_token", "first-token timeout", "模型首包超时", "首包超时", "mid-turn silent", "中段静默",
              "upstream/gateway never streamed", "上游/网关未返回流", "follow-up of silent first-token",
              "承接「模型首包超时」", "agent exited", "agent 提前退出", "request aborted", "请求已中止"}))
    return true;
  return (contains(b, "0 tools") && contains_any(b, {"timeout", "超时"})) ||
         (contains(b, "0 工具") && contains(b, "超时"));
}

}  // namespace

// Copies fields without judging them; the rules that combine fields live in is_light_update and
// classify_outcome. A field that can't be read falls back to a default chosen to be harmless
// there.
OutcomePayload read_outcome_payload(const Json& payload) {
  OutcomePayload p;
  p.changes = text(payload, "changes");
  p.verify = text(payload, "verify");
  p.verify_status = text(payload, "verifyStatus");
  p.blockers = text(payload, "blockers");
  p.next = text(payload, "next");
  p.terminal_state = text(payload, "terminalState");
  p.failure_kind = text(payload, "failureKind");
  p.duration_ms = count(payload, "durationMs");
  // A payload that gives no readable "ok" counts as a success. ok_present is kept apart because
  // this value can't tell a reported true from the default.
  p.ok = a2p_payload::flag(payload, "ok").value_or(true);
  p.tool_count = count(payload, "toolCount");
  p.ok_present = present(payload, "ok");
  p.tool_count_present = present(payload, "toolCount");
  p.verify_status_present = present(payload, "verifyStatus");

  if (const Json* attention = member(payload, "attention"); attention && attention->is_object()) {
    p.needs_you = text(*attention, "needsYou");
    p.attention_changed = text(*attention, "changed");
    p.attention_proved = text(*attention, "proved");
  }
  // Entries without a string "kind" are dropped. If that leaves the list empty on a failed turn,
  // classify_outcome fills in its own defaults.
  if (const Json* actions = member(payload, "recoveryActions"); actions && actions->is_array())
    for (const Json& a : *actions)
      if (auto kind = a2p_payload::string_member(a, "kind")) p.recovery_kinds.push_back(std::move(*kind));

  p.density_line = text(payload, "densityLine");
  p.combo_chrome = text(payload, "comboChrome");
  p.review_gate_line = text(payload, "reviewGateLine");
  p.same_model_review_warn = text(payload, "sameModelReviewWarn");
  p.task_packet_wrapped = a2p_payload::flag(payload, "taskPacketWrapped").value_or(false);
  p.edit_count = positive(count(payload, "editCount"));

  if (const Json* items = member(payload, "changeItems"); items && items->is_array()) {
    std::vector<ChangeItem> list;
    for (const Json& item : *items) {
      ChangeItem c;
      c.path = text(item, "path");
      c.additions = count(item, "additions").value_or(0);
      c.deletions = count(item, "deletions").value_or(0);
      c.kind = text(item, "kind");
      // An item is added even when its path is empty, because the length of the list stands in for
      // the change count when the payload has no "changeCount".
      list.push_back(std::move(c));
    }
    // An empty array still sets the optional: the changes were reported and there were none, which
    // differs from a payload that lacks the array.
    p.change_items = std::move(list);
  }
  p.change_count = count(payload, "changeCount");
  p.tool_failed = positive(count(payload, "toolFailed"));
  p.input_tokens = positive(count(payload, "inputTokens"));
  p.output_tokens = positive(count(payload, "outputTokens"));
  p.thinking_ms = positive(count(a2p_payload::member2(payload, "thinkingMs", "thinking_ms")));
  // Zero and negative costs are dropped, and so is a NaN, which fails the comparison.
  if (const auto cost = a2p_payload::number(member(payload, "costUsd")); cost && *cost > 0) p.cost_usd = cost;
  p.num_turns = count(payload, "numTurns");

  p.honesty_status = text(payload, "honestyStatus");
  p.honesty_guidance = text(payload, "honestyGuidance");
  // The two honesty defaults, not claimed and success allowed, keep a payload without these fields
  // from meeting the honesty rule for an incomplete turn.
  p.honesty_claimed = a2p_payload::flag(payload, "honestyClaimed").value_or(false);
  p.honesty_allow_success = a2p_payload::flag(payload, "honestyAllowSuccess").value_or(true);
  p.agents_finished = saturate_u32(count(payload, "agentsFinished").value_or(0));
  if (const Json* done = member(payload, "agentCompletions"); done && done->is_array())
    for (const Json& a : *done) {
      if (!a.is_object()) continue;
      AgentCompletion c;
      // A missing label or status keeps the struct's default, so an empty object reads as "Agent"
      // with status "done".
      if (auto label = a2p_payload::string_member(a, "label")) c.label = std::move(*label);
      if (auto status = a2p_payload::string_member(a, "status")) c.status = std::move(*status);
      p.agent_completions.push_back(std::move(c));
    }
  p.todos = text(payload, "todos");
  p.plan = text(payload, "plan");
  p.evidence_mode = text(payload, "evidenceMode");
  p.ctx_used = journal_format::json_u64(member(payload, "ctxUsed"));
  p.ctx_window = journal_format::json_u64(member(payload, "ctxWindow"));
  p.ctx_pct = journal_format::json_u64(member(payload, "ctxPct"));

  p.block_id = text(payload, "blockId");
  p.overlay = a2p_payload::flag(payload, "overlay").value_or(false);
  p.fold_prior_fail = a2p_payload::flag(payload, "foldPriorFail").value_or(false);
  return p;
}

// The placeholder is compared exactly; longer text that merely includes "see journal" counts as
// saying something.
bool changes_say_nothing(const OutcomePayload& p) { return p.changes.empty() || p.changes == "see journal"; }

bool is_light_update(const OutcomePayload& p) {
  // One sign of a finished turn is enough to rule out a light update. The duration is tested for
  // presence, not value, so a reported 0 rules it out too.
  const bool candidate = !p.duration_ms && !p.ok_present && !p.tool_count_present && !p.verify_status_present &&
                         p.verify.empty() && p.verify_status.empty() && p.terminal_state.empty() &&
                         changes_say_nothing(p);
  // An empty payload passes the candidate test but asks for nothing, so it is not light and goes
  // through as a full outcome.
  return candidate && (!p.next.empty() || p.overlay || p.fold_prior_fail);
}

// Chips come either from the separate fields or, when the combo text isn't blank, from that text
// alone. A chip the density line already carries is skipped: "3 files" with a wrapped packet gives
// "3 files · packet:wrapped", and a second pass over that result would add nothing.
std::string assemble_density_line(const OutcomePayload& p) {
  std::string density(utf8::trim(p.density_line));
  // The lowered copy serves the tests; the returned text keeps the case of the original.
  const std::string ld = utf8::ascii_lower(density);
  const std::string_view combo = utf8::trim(p.combo_chrome);
  std::vector<std::string> chips;
  auto add = [&chips](std::string chip) {
    if (std::find(chips.begin(), chips.end(), chip) == chips.end()) chips.push_back(std::move(chip));
  };

  if (combo.empty()) {
    const std::string_view gate = utf8::trim(p.review_gate_line);
    if (!gate.empty() && !contains(ld, "review-gate")) add(std::string(gate));
    if (p.task_packet_wrapped && !contains(ld, "packet:wrapped")) add("packet:wrapped");
    const std::string_view warn = utf8::trim(p.same_model_review_warn);
    if (!warn.empty() && !contains(ld, "review=main")) {
      if (contains(warn, "review=main")) {
        // Lifts the first word that starts with "review=main" out of the warning and cuts its
        // closing punctuation, so "review=main," adds "review=main" and a longer word keeps its
        // suffix.
        for (std::string_view word : strings::split_white_space(warn))
          if (word.starts_with("review=main")) {
            while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
            add(std::string(word));
            break;
          }
      } else if (warn.starts_with("Review independence soft-warn:")) {
        // The warning is known by its opening words but spells out no "review=main", so the chip's
        // text is supplied here.
        add("review=main");
      }
    }
  } else {
    constexpr std::string_view kMarkers[] = {"review-gate", "review=main", "packet:wrapped"};
    // The combo text is split only when it carries a marker the density line lacks.
    const bool news = std::any_of(std::begin(kMarkers), std::end(kMarkers),
                                  [&](std::string_view mk) { return contains(combo, mk) && !contains(ld, mk); });
    if (news) {
      // Walks the pieces between middle dots and keeps those that belong to a new marker:
      // "review-gate · 2 tools · packet:wrapped" against an empty density line adds the first and
      // the last, and "2 tools" is dropped. After a trailing dot `at` equals the size, which
      // substr accepts and returns as empty.
      std::size_t at = 0;
      while (at <= combo.size()) {
        const std::size_t dot = combo.find("·", at);
        const std::string_view piece =
            utf8::trim(combo.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
        const std::string lp = utf8::ascii_lower(piece);
        const bool wanted = (lp.starts_with("review-gate") && !contains(ld, "review-gate")) ||
                            (lp.starts_with("review=main") && !contains(ld, "review=main")) ||
                            (lp == "packet:wrapped" && !contains(ld, "packet:wrapped"));
        if (wanted && !contains(density, piece)) add(std::string(piece));
        if (dot == std::string_view::npos) break;
        at = dot + std::string_view("·").size();
      }
    }
  }

  if (chips.empty()) return density;
  std::string joined;
  for (const std::string& c : chips) strings::append_segment(joined, c);
  // Trailing dots go first so the join can't show two separators in a row. A line made of nothing
  // else becomes empty, and the chips then stand alone.
  std::string shortened = trimmed_end_dots(density);
  if (shortened.empty()) return joined;
  return shortened + " · " + joined;
}

// The steps build on each other: ok is settled before the recovery actions, the verify status and
// the failure texts read it, and the interrupted test must precede the verify status and the
// incomplete rule.
OutcomeFacts classify_outcome(const OutcomePayload& p, std::optional<std::uint64_t> elapsed_ms,
                              std::string_view locale) {
  OutcomeFacts f;
  f.zh = model::locale_is_zh(locale);

  // A nag about unverified edits is not a failure: a payload with ok false whose next step is such
  // a nag ends as ok. A context overflow is the exception and stays failed.
  f.nag = model::is_unverified_edits_nag(p.blockers) || model::is_unverified_edits_nag(p.next) ||
          model::is_unverified_edits_nag(p.needs_you);
  const bool overflow_kind = p.failure_kind == "context_overflow";
  if (f.nag) {
    f.context_overflow = overflow_kind && !p.ok;
    f.ok = !f.context_overflow;
  } else {
    f.ok = p.ok;
    f.context_overflow = !f.ok && overflow_kind;
  }
  f.recovery_kinds = p.recovery_kinds;
  // Reported actions win. The defaults fill in for a failed turn without them, and an overflow
  // gets "compact" first.
  if (!f.ok && f.recovery_kinds.empty())
    f.recovery_kinds = f.context_overflow ? std::vector<std::string>{"compact", "new_session", "details"}
                                          : std::vector<std::string>{"doctor", "details"};
  // Comes after the defaults on purpose: an overflowed turn that also nags has just been given
  // some, and they go as well.
  if (f.nag) f.recovery_kinds.clear();

  std::string density = assemble_density_line(p);
  // Reads the density line with its chips but before the suffix below, which would otherwise feed
  // the test its own answer.
  f.interrupted = model_outcome::is_interrupted_outcome(p.terminal_state, p.blockers, density, p.verify);
  if (f.interrupted && !contains(density, "interrupted"))
    density = density.empty() ? "0 files · interrupted" : trimmed_end_dots(density) + " · interrupted";
  f.density_line = model_outcome::sanitize_density_line_for_receipt(density);

  const std::string lv = utf8::ascii_lower(p.verify);
  // When a turn was cut short, a missing status, or a "failed" whose text speaks of the
  // interruption, is no verdict on the work, so it becomes "skipped" or "not-run". A "failed" with
  // another text still goes through normalisation.
  if (f.interrupted && (p.verify_status.empty() || (p.verify_status == "failed" && contains(lv, "interrupt"))))
    f.verify_status = contains(lv, "not-run") ? "not-run" : "skipped";
  else
    f.verify_status = model::normalize_verify_status(p.verify_status, p.verify, f.ok && !f.interrupted);

  if (p.duration_ms && *p.duration_ms > 0) {
    // A tiny engine figure against a long running clock is a unit slip.
    const bool suspicious =
        *p.duration_ms < 250 && elapsed_ms && *elapsed_ms >= 1000 && *elapsed_ms > *p.duration_ms * 10;
    // An engine figure of 120 ms against a clock of 5000 ms yields 5000, as 5000 exceeds 1200.
    // With 200 and 1500 the figure stays, as 1500 doesn't exceed 2000. The product can't overflow
    // because it is reached only below 250.
    f.duration_ms = suspicious ? elapsed_ms : p.duration_ms;
  } else {
    f.duration_ms = elapsed_ms;
  }
  const std::uint64_t tools = p.tool_count.value_or(0);
  f.display_ms = f.duration_ms ? *f.duration_ms : (tools >= 2 ? 1000 : 1);
  // No duration is made up: the texts leave it out instead.
  if (f.duration_ms) f.duration_text = classic_telemetry::format_duration_ms(f.display_ms);

  if (p.tool_count) f.tool_text = counted(*p.tool_count, "tool");
  if (p.edit_count) f.edit_text = counted(*p.edit_count, "edit");
  // Worded by the decided f.ok, not the payload's flag: two errors read "2 recovered errors" in a
  // turn that ended well and "2 failed" otherwise.
  if (p.tool_failed)
    f.failed_text = f.ok ? counted(*p.tool_failed, "recovered error") : std::to_string(*p.tool_failed) + " failed";
  if (p.thinking_ms) f.thinking_text = classic_telemetry::format_thinking_duration(*p.thinking_ms, locale);

  f.read_guard = read_guard_blockers(p.blockers);
  // Texts saying that no check took place don't count as a result. The bare word must match
  // exactly, so "incomplete: 2 tests" remains meaningful.
  f.verify_meaningful = !((contains(lv, "incomplete") && contains(lv, "no verify")) ||
                          contains(lv, "turn failed before verify") || lv == "incomplete");
  f.transport_failure = !f.ok && transport_blockers(p.blockers);

  // A failed turn whose verification nobody reported failed as a turn, not
  // as a check: the "failed" status then only echoes the ok flag.
  const bool verify_reported = !utf8::trim(p.verify_status).empty() || !utf8::trim(p.verify).empty();
  // Two independent ways to be incomplete: a reported check that really failed, or a claim of
  // success that the honesty check disallows without a "passed" status. The read guard excuses the
  // first but not the second. Interrupted turns and transport failures skip both, so neither is
  // also shown as incomplete.
  if (!f.interrupted && !f.transport_failure)
    f.incomplete = (f.verify_status == "failed" && f.verify_meaningful && !f.read_guard && verify_reported) ||
                   (p.honesty_claimed && !p.honesty_allow_success && f.verify_status != "passed");

  if (p.change_count)
    f.change_count = saturate_u32(*p.change_count);
  else if (p.change_items)
    f.change_count = saturate_u32(p.change_items->size());
  // A reported count of 0 still sets this, which is why changed_files() tests the count as well.
  f.has_changes = (p.change_items && !p.change_items->empty()) || p.change_count.has_value();
  return f;
}

}  // namespace a2p_outcome
