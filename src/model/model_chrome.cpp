// The chrome: the short stack of status lines above the journal, recomputed
// after every change that can alter it. Painters only draw `chrome_lines`.

#include <algorithm>

#include "a2p/model_outcome.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/request_focus.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "model/model_attention.hpp"

namespace model {
namespace {

using strings::contains;
using strings::contains_any;
using strings::equals_any;

// The test compares b with the room left above a, so the sum itself can never wrap: with a at
// UINT32_MAX the room is 0, and b = 1 gives UINT32_MAX instead of 0.
std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) { return b > UINT32_MAX - a ? UINT32_MAX : a + b; }

bool verify_failed(const model_outcome::LastOutcomeChrome& o) { return o.verify_status == "failed"; }

bool outcome_interrupted(const model_outcome::LastOutcomeChrome& o) {
  return model_outcome::is_interrupted_outcome(o.terminal_word, o.blockers, o.density, o.verify_status);
}

// The featured worker comes first: needs input, stalled, working, queued,
// failed, other, done.
int worker_rank(const model_tasks::WorkerPaneRow& w) {
  const std::string& p = w.phase;
  if (p == "needs_input" || p == "needs-input") return 0;
  // The stalled flag counts only together with a queued or active phase. A stalled row whose phase
  // is "done" falls through to 6, and one waiting for input has already returned 0.
  if (w.stalled && equals_any(p, {"queued", "working", "running", "launched"})) return 1;
  if (p == "working" || p == "running") return 2;
  if (p == "queued" || p == "launched") return 3;
  if (p == "error" || p == "failed") return 4;
  if (p == "done" || p == "completed") return 6;
  return 5;
}

std::string_view worker_glyph(const model_tasks::WorkerPaneRow& w) {
  const std::string& p = w.phase;
  if (p == "done" || p == "completed") return "◆";
  if (p == "error" || p == "failed") return "●";
  if (p == "needs_input" || p == "needs-input") return "⚠";
  // The flag is tested after the finished, failed and waiting phases, so a leftover flag can't
  // hide those glyphs. An unknown phase with the flag set gets ◇ here, although worker_rank gives
  // it 5.
  if (w.stalled) return "◇";
  if (p == "working" || p == "running") return "▶";
  if (p == "queued" || p == "launched") return "○";
  return "·";
}

// Returns nothing when no worker has activity text, or when the best one is finished while another
// is not. The caller still decides whether the line is worth a row.
std::optional<std::string> featured_worker_line(const std::vector<model_tasks::WorkerPaneRow>& workers, bool zh) {
  std::vector<std::pair<int, const model_tasks::WorkerPaneRow*>> ranked;
  // Rows with blank activity are left out, since the line would have nothing to say after the
  // name. The pointers refer into `workers`, which must stay unchanged until the line is built.
  for (const auto& w : workers)
    if (!utf8::trim(w.last_activity).empty()) ranked.emplace_back(worker_rank(w), &w);
  if (ranked.empty()) return std::nullopt;
  // The stable sort keeps the incoming order among workers of equal rank, so the featured worker
  // doesn't jump between equals from one rebuild to the next.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto& [rank, featured] = ranked.front();
  // Rank 6 in front means that every worker with text is finished, but the full list may hold
  // busier ones without text. With A done and B working but silent, only A is ranked; showing A as
  // live would mislead, so no line is given.
  if (rank == 6 && std::any_of(workers.begin(), workers.end(), [](const auto& w) {
        return equals_any(
            w.phase, {"error", "queued", "failed", "working", "running", "launched", "needs_input", "needs-input"});
      }))
    return std::nullopt;
  return "· " + std::string(zh ? "活动" : "live") + "  " + std::string(worker_glyph(*featured)) + " " + featured->name +
         " · " + std::string(utf8::trim(featured->last_activity));
}

// "needs input" in any case or the ribbon's "Jobs ·" count too, so that an
// English ribbon line is not followed by a second, Chinese one.
bool mentions_needs_input(std::string_view line) {
  return contains_any(line, {"待输入", "作业 ·", "Jobs ·"}) || contains(utf8::ascii_lower(line), "needs input");
}

}  // namespace

// The first matching case wins: a pending permission, then workers that need input, then the last
// outcome. Each path gives one line cut to the sticky budget, or none, and an empty result leaves
// the row free for the later sections of rebuild_battlefield_chrome.
std::vector<std::string> AppModel::delivery_ribbon_lines(std::size_t max_lines) const {
  max_lines = std::clamp<std::size_t>(max_lines, 1, 2);
  const bool zh = locale_is_zh(locale);
  const std::size_t w = journal_format::sticky_truncate_budget(width);
  const auto one = [w](std::string line) {
    return std::vector<std::string>{selection::truncate_to_display_width(line, w)};
  };

  // The request exists but keys don't go to its box. The hint about Tab is given only while the
  // prompt has the keys; with the focus elsewhere the plain waiting line is shown.
  if (pending_permission && !permission_has_keys)
    // Tab named only where it turns to the box now.
    return one(request_focus::keys_now(*this) != request_focus::Keys::Prompt
                   ? (zh ? "⚠ 请求等待中" : "⚠ Request waiting")
               : zh ? "⚠ 请求等待中 · Tab 回答 · 输入进入提示框"
                    : "⚠ Request waiting · Tab to answer · typing goes to the prompt");
  // On the box: only keys that answer the request on it.
  if (pending_permission) {
    if (pending_permission->is_question())
      return one(zh ? "◇ 你的回合 · ↑↓ 选择 · Enter 确认 · Esc 跳过"
                    : "◇ Your move · ↑↓ choose · Enter confirm · Esc skip");
    if (pending_permission->is_elicitation())
      return one(zh ? "◇ 你的回合 · ↑↓ 移动 · Enter · Esc 取消" : "◇ Your move · ↑↓ navigate · Enter · Esc cancel");
    // "a" is listed only when the request carries an always-allow hint, so the line doesn't offer
    // a key that has no meaning for this request.
    const std::string keys = pending_permission->always_allow_hint ? "y/a/n" : "y/n";
    return one((zh ? "⚠ 权限待决 · " : "⚠ Permission pending · ") + keys);
  }
  const std::uint32_t needs = route.workers_needs_input.value_or(0);
  const bool track_choice = last_outcome && model_outcome::outcome_looks_like_track_choice(*last_outcome);
  if (needs > 0) {
    const std::string n = std::to_string(needs);
    // Both facts share one line here, because returning for the jobs alone would hide the track
    // choice, which is otherwise reached only when no worker needs input.
    if (track_choice)
      return one(zh ? "◇ 你的回合 · 回复 1–4 选 track · 另有 " + n + " 作业待决 · 回车面板"
                    : "◇ Your move · reply 1–4 · also " + n + " job(s) · Enter panel");
    return one(zh ? "⚠ 作业 · 待输入 · " + n + " · 回车面板 · Ctrl+B 作业条 · 或直接输入"
                  : "⚠ Jobs · needs input · " + n + " · Enter panel · Ctrl+B jobs · or type");
  }
  if (!last_outcome) return {};
  if (track_choice)
    return one(zh ? "◇ 你的回合 · 回复 1/2/3/4 选 track（或自定义）" : "◇ Your move · reply 1/2/3/4 to pick a track");

  const std::string& attention = last_outcome->needs_you;
  if (attention.empty()) return {};
  // These texts are tested before sanitizing, on the raw attention, and give no ribbon line.
  if (contains(utf8::ascii_lower(attention), "interrupt") || attention_looks_like_transport_auth(attention) ||
      is_unverified_edits_nag(attention))
    return {};
  const std::string sanitized = sanitize_blocker_display(attention);
  // The raw text is used when sanitizing leaves nothing or when it repeats a blocker of the
  // receipt. This wording contains "待输入", so mentions_needs_input matches it and section 2 adds no
  // second line.
  if (attention_restates_receipt_blocker(attention, last_outcome->blockers) || sanitized.empty())
    return one("⚠ 作业 · 待输入 · " + attention);
  // The text is cut to 42 columns before the prefix is added; `one` then cuts the whole line
  // again, which matters when the sticky budget is smaller.
  const std::string cut = selection::truncate_to_display_width(sanitized, 42);
  return one((zh ? "◇ 待处理 · " : "◇ Needs attention · ") + cut);
}

void AppModel::rebuild_session_overview() { rebuild_battlefield_chrome(); }

// Sections run in order of priority and share one row limit, so moving a section changes what
// survives on a small screen. The lines are gathered locally and replace `chrome_lines` at the
// end.
void AppModel::rebuild_battlefield_chrome() {
  const bool zh = locale_is_zh(locale);
  const std::size_t w = journal_format::sticky_truncate_budget(width);
  // A width of 0 is not treated as narrow: widths 1 to 39 give three rows, while 0 and 40 upward
  // give five.
  const std::size_t max_lines = width >= 1 && width <= 39 ? 3 : 5;
  std::vector<std::string> lines;
  const auto room = [&] { return lines.size() < max_lines; };
  const auto push = [&](std::string line) {
    // Lines past the limit are dropped silently, so a section may push without checking. The
    // `room` tests around sections mainly save the work of building a line.
    if (room()) lines.push_back(std::move(line));
  };
  const auto push_cut = [&](std::string_view line, std::size_t cols) {
    push(selection::truncate_to_display_width(line, cols));
  };

  // 1. What the user must act on.
  for (std::string& line : delivery_ribbon_lines(2)) push(std::move(line));

  // 2. Workers or the last outcome waiting for input.
  const std::uint32_t needs = route.workers_needs_input.value_or(0);
  if (room() && std::none_of(lines.begin(), lines.end(), mentions_needs_input)) {
    if (needs > 0) {
      // The engine's own wording is preferred; without it a count of 2 reads "2 decision(s)".
      const std::string text = route.workers_line.empty() ? std::to_string(needs) + " decision(s)" : route.workers_line;
      if (!contains(utf8::ascii_lower(text), "interrupt")) {
        // Width 0 counts as wide here too, so the panel hint is left out only for known widths
        // below 60.
        const bool wide = width == 0 || width >= 60;
        push_cut("⚠ 作业 · 待输入 · " + text + (wide ? " · 回车 → 面板" : ""), w);
      }
    } else if (last_outcome && !outcome_interrupted(*last_outcome)) {
      const std::string& attention = last_outcome->needs_you;
      if (!attention.empty() && !contains(utf8::ascii_lower(attention), "interrupt") &&
          !is_unverified_edits_nag(attention))
        push_cut("⚠ 作业 · 待输入 · " + attention, w);
    }
  }

  // 3. Route error.
  if (room() && route.route_health == "error") {
    // The summary's width is raised to at least 22 before 14 is subtracted. With w = 10 this
    // leaves 8 columns, where a plain unsigned subtraction would wrap to a huge number.
    std::string line = "× route error";
    if (!route.route_health_summary.empty())
      line +=
          " · " + selection::truncate_to_display_width(route.route_health_summary, std::max<std::size_t>(w, 22) - 14);
    push(std::move(line));
  }

  // 4. The engine's overview lines (the first two).
  for (std::size_t i = 0; i < 2 && i < overview_lines.size(); ++i)
    if (!utf8::trim(overview_lines[i]).empty()) push_cut(overview_lines[i], w);

  // 5, 6. Long-running modes.
  if (room()) {
    if (auto line = journal_format::format_computer_use_line(route)) push(std::move(*line));
  }
  if (room() && shell_layout != layout_metrics::ShellLayout::Minimal && !minimal) {
    for (auto format :
         {journal_format::format_goal_line, journal_format::format_loop_line, journal_format::format_checkpoint_line})
      if (auto line = format(route)) push(std::move(*line));
  }

  // 7. Parallel workers summary.
  const std::uint32_t working = route.workers_working.value_or(0);
  // Section 8 reads this to decide whether a featured worker belongs below the summary.
  bool summary_shown = false;
  if (room()) {
    // A present ledger line replaces the counts entirely: if it is blank or names no open work, no
    // summary is built from the numbers instead.
    if (!parallel_flight_line) {
      if (needs != 0 || working != 0) {
        const std::uint32_t done = route.workers_done.value_or(0);
        // Finished workers count towards the total but can't open the summary by themselves. Needs
        // 1, working 2 and done 3 give "3/6 done · 2 pending · 1 needs input · /parallel".
        const std::uint32_t total = add_saturating(add_saturating(needs, working), done);
        std::string line = "◆ parallel " + std::to_string(done) + "/" + std::to_string(total) + " done";
        if (working > 0) line += " · " + std::to_string(working) + " pending";
        if (needs > 0) line += " · " + std::to_string(needs) + " needs input · /parallel";
        push_cut(line, w);
        summary_shown = true;
      }
    } else {
      const std::string_view ledger = utf8::trim(*parallel_flight_line);
      if (!ledger.empty() &&
          contains_any(ledger, {"needs input", "pending", "failed", "working", "in flight", "/parallel"})) {
        push_cut(ledger, w);
        summary_shown = true;
      }
    }
  }

  // 8. The most relevant worker.
  if (room() && !worker_rows.empty()) {
    if (auto line = featured_worker_line(worker_rows, zh)) {
      // A line alone is not enough. For a single finished worker with activity text,
      // featured_worker_line returns a line, but without a summary, counts or an active phase it
      // is held back.
      const bool active =
          summary_shown || working > 0 || needs > 0 ||
          std::any_of(worker_rows.begin(), worker_rows.end(), [](const auto& wr) {
            return equals_any(wr.phase, {"queued", "failed", "needs_input", "needs-input", "working", "running"});
          });
      if (active) push_cut(*line, w);
    }
  }

  // 9. Finished agents of a clean turn.
  if (room() && last_outcome && last_outcome->ok && !verify_failed(*last_outcome) &&
      last_outcome->agents_finished > 0 && !contains(last_outcome->density, "agent"))
    push_cut(agents_finished_line(zh, last_outcome->agents_finished), w);

  // 10. A turn blocked on permissions.
  if (room() && last_outcome) {
    const std::string blockers = utf8::ascii_lower(last_outcome->blockers);
    const std::string density = utf8::ascii_lower(last_outcome->density);
    const bool permission = contains_any(blockers, {"need permission", "需授权"}) ||
                            contains_any(density, {"need permission", "permission"});
    // An ok turn without a failed verification gets no warning, even if its text mentions
    // permissions.
    const bool clean = last_outcome->ok && !verify_failed(*last_outcome);
    const bool already = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return contains_any(l, {"Permission blocked", "权限阻塞"});
    });
    if (permission && !clean && !already)
      push_cut(zh ? "⚠ 权限阻塞 · 批准后重试 · Ctrl+O always-approve"
                  : "⚠ Permission blocked · approve & retry · Ctrl+O always-approve",
               w);
  }

  // 11. Todo summary and the first open item.
  if (room() && !todo_lines.empty()) {
    // Counted before the heading is pushed, so two free rows mean one for the heading and one for
    // the item. With a single free row only the heading is tried.
    const std::size_t free_slots = max_lines - lines.size();
    const auto head = std::find_if(todo_lines.begin(), todo_lines.end(), [](const std::string& l) {
      const std::string_view s = utf8::trim_start(l);
      return strings::starts_with_any(s, {"■ Todos", "Todos ", "■ 待办", "■ Plan"}) ||
             (contains(l, "Todos") && contains(l, "/"));
    });
    if (head != todo_lines.end()) {
      if (!utf8::trim(*head).empty()) push_cut(*head, 96);
    } else if (todo_total > 0) {
      // Capping done at the total keeps the subtraction from wrapping: done 7 of 5 becomes 5 of 5
      // with 0 open, and then no line is pushed.
      const std::uint32_t done = std::min(todo_done, todo_total);
      const std::uint32_t open = todo_total - done;
      if (open > 0)
        push_cut("■ Todos  " + std::to_string(done) + "/" + std::to_string(todo_total) + " done · " +
                     std::to_string(open) + " open",
                 96);
    }
    if (free_slots >= 2) {
      const auto item = std::find_if(todo_lines.begin(), todo_lines.end(), [](const std::string& l) {
        return strings::starts_with_any(utf8::trim_start(l), {"◻", "☐"});
      });
      if (item != todo_lines.end()) push_cut(*item, 96);
    }
  }

  lines.resize(std::min(lines.size(), max_lines));
  chrome_lines = std::move(lines);
}

}  // namespace model
