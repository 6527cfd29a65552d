// The texts of the Outcome block: the one-line receipt that titles it and
// the card of labelled lines a turn that needs attention gets under it.

#include <algorithm>
#include <cstdio>
#include <limits>

#include "a2p/a2p_outcome_parts.hpp"
#include "a2p/classic_telemetry.hpp"
#include "a2p/model_outcome.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model_attention.hpp"
#include "tasks/model_workers.hpp"

namespace a2p_outcome {
namespace {

using strings::append_segment;
using strings::contains;

// Room for the largest finite double written out in full.
std::string fixed(double v, int decimals) {
  // The largest double has 309 digits before the point; with a sign, the point, the 4 decimals
  // used at most here and the closing zero that makes about 316 bytes, so 400 is enough.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// The colon sits right after the label in both languages. add_late_next searches for that exact
// start, and card_field in the turn code looks for "Blocked:" and "Changes:", so a change to this
// shape must be made there too.
std::string labelled(bool zh, std::string_view en, std::string_view cn, std::string_view text) {
  return std::string(zh ? cn : en) + ": " + std::string(text);
}

// A next step worth a card line: concrete, and no credential hint.
bool next_worth_showing(std::string_view next) {
  // One match drops the whole step, not just the matching word. An empty step is dropped as well,
  // so callers need no test of their own.
  return !next.empty() && !model::is_low_value_next_step(next) && !contains(next, "apiurl") &&
         !contains(next, "apikey");
}

// Presence decides, not value: a count reported as zero still gets its arrow, while a missing one
// is left out. With both missing the result is empty.
std::string token_fragment(const OutcomePayload& p, std::string_view locale) {
  if (p.input_tokens && p.output_tokens)
    return model_tasks::compact_tokens_u64(*p.input_tokens) + "↑" + model_tasks::compact_tokens_u64(*p.output_tokens) +
           "↓";
  if (p.input_tokens) return model_tasks::compact_tokens_u64(*p.input_tokens) + "↑";
  if (p.output_tokens) return classic_telemetry::format_output_tokens(*p.output_tokens, locale);
  return "";
}

// Builds the title of a turn that ended ok: time worked first, then the tally, then what was
// delivered, the next step and thinking. An empty result means the turn deserves no receipt, and
// place_outcome_block then leaves out or removes the block.
std::string clean_receipt(const OutcomePayload& p, const OutcomeFacts& f, std::string_view locale) {
  const std::string delivery = model_outcome::format_delivery_density_fragment(
      f.density_line, p.changes, f.has_changes, f.change_count, f.verify_status,
      f.edit_text ? std::optional<std::string_view>(*f.edit_text) : std::nullopt);
  const bool explore_only = !delivery.empty() && model_outcome::density_is_explore_only(delivery);
  // A turn is meaningful when it changed files, has an edit text, passed its checks or has a
  // delivery text beyond quiet zero or mere exploring. This one flag decides below whether a quick
  // turn is hidden and how much detail the title carries.
  const bool meaningful = f.changed_files() || f.edit_text || f.verify_status == "passed" ||
                          (!delivery.empty() && !model_outcome::density_is_quiet_zero(delivery) && !explore_only);
  // The count is read from the text itself: "0 tools" counts as none, "12 tools" as some.
  const bool tool_nonzero = f.tool_text && !f.tool_text->starts_with("0");
  // A quick turn with nothing to show gets no receipt: 249 ms is hidden, 250 ms is not. A turn of
  // unknown length is not hidden, since there is no duration to compare.
  if (f.duration_ms && *f.duration_ms < 250 && !meaningful && !tool_nonzero) return "";

  std::string title;
  // Without a duration text the milliseconds are written out, raised to at least 1 so that the
  // title does not read "0ms". With no duration at all the title claims no time.
  if (f.duration_ms)
    title = f.duration_text.empty() ? "✓ Worked for " + std::to_string(std::max<std::uint64_t>(f.display_ms, 1)) + "ms."
                                    : "✓ Worked for " + f.duration_text + ".";
  else
    title = f.zh ? "✓ 完成" : "✓ Done";

  const std::uint64_t tools = p.tool_count.value_or(0);
  const bool show_tokens = p.input_tokens || p.output_tokens;
  std::uint64_t tokens = p.input_tokens.value_or(0);
  const std::uint64_t out = p.output_tokens.value_or(0);
  // The test is made before adding because an unsigned sum would wrap to a small number. With an
  // output count of the maximum minus 2, only 2 more fit, so an input of 5 gives the maximum.
  tokens = tokens > std::numeric_limits<std::uint64_t>::max() - out ? std::numeric_limits<std::uint64_t>::max()
                                                                    : tokens + out;
  // The tool count is capped before the cast, since a plain cast would turn 4294967296 into 0.
  const std::string tally = classic_telemetry::format_turn_tally(
      static_cast<std::uint32_t>(std::min<std::uint64_t>(tools, std::numeric_limits<std::uint32_t>::max())),
      show_tokens, tokens, "", locale);
  // Tokens alone do not earn a tally: some tool must have run or the turn must be meaningful.
  if (!tally.empty() && (tools > 0 || meaningful)) append_segment(title, tally);

  // A turn without results still gets details once it lasted a minute and used tools or explored.
  // At 59999 ms with 3 tools and no changes, the title ends after the tally and even the next step
  // is left out.
  const bool more =
      f.verify_status == "passed" || meaningful || (f.display_ms >= 60000 && (tool_nonzero || explore_only));
  if (!more) return title;
  // One description at most is added, the most telling first: the delivery text, then the passed
  // checks, then the tool text. The last is used only where there is no tally, which is itself
  // built from the tool count.
  if (meaningful && !delivery.empty()) {
    append_segment(title, delivery);
  } else if (f.verify_status == "passed") {
    append_segment(title, "checks passed");
  } else if (tool_nonzero || !delivery.empty()) {
    if (tally.empty())
      append_segment(title, f.tool_text ? *f.tool_text : delivery);
    else if (!delivery.empty() && !explore_only)
      append_segment(title, delivery);
  }

  // White space is collapsed first, so a next step of several lines still fits a one-line title.
  // The limit of 40 is in display columns, not bytes, so wide Chinese characters use it up twice
  // as fast.
  const std::string next = strings::collapse_white_space(p.next);
  if (!model::is_low_value_next_step(next))
    append_segment(title, std::string(f.zh ? "下一步 " : "next ") + selection::truncate_to_display_width(next, 40));
  if (meaningful) {
    // The arrows stand in for a missing tally, which would have been given the token sum.
    if (tally.empty()) append_segment(title, token_fragment(p, locale));
    if (f.thinking_text) append_segment(title, *f.thinking_text);
  }
  return title;
}

// An unknown kind gives an empty label, which card_lines skips, so a new kind stays invisible
// until it is added here. The views point at literals and stay valid after the call.
std::string_view recovery_label(std::string_view kind, bool zh) {
  if (kind == "compact") return zh ? "压缩上下文" : "Compact context";
  if (kind == "new_session") return zh ? "新开会话" : "New session";
  if (kind == "details") return zh ? "详情" : "Details";
  if (kind == "doctor") return zh ? "运行 /doctor" : "Run /doctor";
  return "";
}

void add_agent_lines(std::vector<std::string>& lines, const OutcomePayload& p, const OutcomeFacts& f) {
  // A stated count wins over the length of the list, so 5 finished agents with 2 listed give a
  // heading for 5 and two rows. The list is counted only when the stated count is 0.
  const std::uint32_t n =
      p.agents_finished > 0 ? p.agents_finished
                            : static_cast<std::uint32_t>(std::min<std::size_t>(p.agent_completions.size(), UINT32_MAX));
  if (n == 0) return;
  lines.push_back(model::agents_finished_line(f.zh, n));
  for (const AgentCompletion& a : p.agent_completions)
    lines.push_back("  " + a.label + " · " +
                    (a.status == "failed" ? (f.zh ? "失败" : "Failed") : (f.zh ? "完成" : "Done")));
}

// Missing figures are left out, and with neither present no line is added, so the card gets no
// blank row.
void add_metrics_line(std::vector<std::string>& lines, const OutcomePayload& p, const OutcomeFacts& f) {
  std::string line;
  if (p.cost_usd) append_segment(line, "$" + fixed(*p.cost_usd, 2));
  if (p.num_turns) append_segment(line, std::to_string(*p.num_turns) + (f.zh ? " 轮" : " turns"));
  if (!line.empty()) lines.push_back(std::move(line));
}

// Both labels are padded to nine columns so that the values line up.
void add_plan_lines(std::vector<std::string>& lines, const OutcomePayload& p) {
  if (!p.todos.empty()) lines.push_back("todos    " + p.todos);
  if (!p.plan.empty()) lines.push_back("plan     " + p.plan);
}

// Adds the next step only if the card has no such line yet. After the failed branch of card_lines,
// which may have written a shortened one, this prevents a second; in the failed-checks branch it
// is what writes the line.
void add_late_next(std::vector<std::string>& lines, const OutcomePayload& p, const OutcomeFacts& f) {
  if (!next_worth_showing(p.next)) return;
  const std::string prefix = std::string(f.zh ? "下一步" : "Next") + ":";
  if (std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); })) return;
  lines.push_back(labelled(f.zh, "Next", "下一步", p.next));
}

}  // namespace

// The first matching state picks the title: interrupted, then incomplete, then ok, then failed. An
// interrupted turn is therefore titled as such even if it is also marked incomplete.
std::string receipt_title(const OutcomePayload& p, const OutcomeFacts& f, std::string_view locale) {
  std::string title;
  if (f.interrupted) {
    title = model_outcome::format_interrupted_spine(f.duration_text, f.zh);
  } else if (f.incomplete) {
    title = f.zh ? "◇ 未验证完成" : "◇ Unverified";
    append_segment(title, f.duration_text);
    if (f.tool_text && !f.tool_text->starts_with("0")) append_segment(title, *f.tool_text);
    append_segment(title,
                   model_outcome::incomplete_root_cause_fragment(
                       p.blockers, f.failed_text ? std::optional<std::string_view>(*f.failed_text) : std::nullopt, 48));
  } else if (f.ok) {
    title = clean_receipt(p, f, locale);
  } else {
    title = model_outcome::format_incomplete_spine(
        f.duration_text,
        model_outcome::incomplete_root_cause_fragment(
            p.blockers, f.failed_text ? std::optional<std::string_view>(*f.failed_text) : std::nullopt, 56),
        f.zh);
  }
  // A full context replaces whatever title was chosen above, and only the duration is added again.
  if (f.context_overflow) {
    title = f.zh ? "● 上下文已满 · 本轮未完成" : "● Context full · turn incomplete";
    append_segment(title, f.duration_text);
  }
  return title;
}

// Follows the same order of states as receipt_title, with one more branch for a turn that ended ok
// but failed its checks. An ordinary ok turn matches no branch and gets no lines.
std::vector<std::string> card_lines(const OutcomePayload& p, const OutcomeFacts& f) {
  std::vector<std::string> lines;
  const bool zh = f.zh;
  if (f.interrupted) {
    add_metrics_line(lines, p, f);
    add_plan_lines(lines, p);
  } else if (f.incomplete) {
    // Guidance made only of white space counts as missing, and the next step is used in its place.
    const std::string_view guidance = utf8::trim(p.honesty_guidance);
    const std::string_view g = guidance.empty() ? utf8::trim(p.next) : guidance;
    if (next_worth_showing(g))
      lines.push_back(labelled(zh, "Next", "下一步", selection::truncate_to_display_width(g, 96)));
    add_plan_lines(lines, p);
  } else if (!f.ok) {
    const std::string blocked = model::sanitize_blocker_display(p.blockers);
    if (!blocked.empty())
      lines.push_back(labelled(zh, "Blocked", "阻塞", selection::truncate_to_display_width(blocked, 96)));
    const std::string_view next = utf8::trim(p.next);
    if (next_worth_showing(next))
      lines.push_back(labelled(zh, "Next", "下一步", selection::truncate_to_display_width(next, 96)));
    add_agent_lines(lines, p, f);
    add_metrics_line(lines, p, f);
    add_plan_lines(lines, p);
    add_late_next(lines, p, f);
  } else if (f.verify_status == "failed") {
    lines.push_back(zh ? "── 本轮结果 ──" : "── Turn Outcome ──");
    if (!f.density_line.empty()) lines.push_back(f.density_line);
    // If the payload's own text on changes says nothing, the edit text replaces it; with neither,
    // the line is left out.
    if (changes_say_nothing(p)) {
      if (f.edit_text) lines.push_back(labelled(zh, "Changes", "变更", *f.edit_text));
    } else {
      lines.push_back(labelled(zh, "Changes", "变更", p.changes));
    }
    const std::string shown = model::format_verify_display(f.verify_status, p.verify);
    // The prefix is stripped because the label already says it; otherwise the line would repeat
    // the word "verify".
    lines.push_back(labelled(zh, "Verify", "验证", strings::strip_prefix_run(shown, "verify ")));
    // This branch writes the blocker line even when there is none, unlike the failed branch, which
    // leaves it out.
    if (p.blockers.empty() || p.blockers == "none")
      lines.push_back(labelled(zh, "Blocked", "阻塞", zh ? "无" : "none"));
    else
      lines.push_back(labelled(zh, "Blocked", "阻塞", selection::truncate_to_display_width(p.blockers, 96)));
    add_agent_lines(lines, p, f);
    add_metrics_line(lines, p, f);
    add_plan_lines(lines, p);
    add_late_next(lines, p, f);
  }

  // Recovery choices are offered only when the turn did not end ok and the user did not interrupt
  // it. An incomplete turn gets them too if it is not ok.
  if (!f.ok && !f.interrupted) {
    std::vector<std::string_view> labels;
    for (const std::string& kind : f.recovery_kinds)
      if (const std::string_view label = recovery_label(kind, zh); !label.empty()) labels.push_back(label);
    if (f.context_overflow) {
      // For a full context the lines gathered so far are thrown away in favour of tokens and cost.
      // This has to come before the recovery row is added, or that row would be lost as well.
      lines.clear();
      std::string tokens;
      if (p.input_tokens)
        append_segment(tokens, strings::replace_all(model_tasks::compact_tokens_u64(*p.input_tokens), "k", "K") +
                                   (zh ? " 输入" : " input"));
      if (p.output_tokens)
        append_segment(tokens, strings::replace_all(model_tasks::compact_tokens_u64(*p.output_tokens), "k", "K") +
                                   (zh ? " 输出" : " output"));
      // Four decimals here against two in add_metrics_line: a cost of 0.0123 reads "$0.0123" here
      // and "$0.01" there.
      if (p.cost_usd) append_segment(tokens, "$" + fixed(*p.cost_usd, 4));
      if (!tokens.empty()) lines.push_back(std::move(tokens));
    }
    // The choices share one row, three spaces apart, such as "Compact context   New session".
    if (!labels.empty()) {
      std::string row;
      for (std::string_view l : labels) {
        if (!row.empty()) row += "   ";
        row += l;
      }
      lines.push_back(std::move(row));
    }
  }
  return lines;
}

}  // namespace a2p_outcome
