/*
 * Turns events about parallel workers into model state: worker rows, counters, journal cards and
 * one shared flight line. Ledger and roster events keep the running picture, a needs-input event
 * maintains a card asking the user to decide, and merge and aggregate events append a result card.
 * The handlers share the flight line, so the latest one to set it wins, and the clearing helpers
 * drop it once its kind of work is over. The ledger, roster and needs-input handlers finish by
 * rebuilding the chrome from what they stored.
 */
#include "a2p/a2p_parallel.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/strings.hpp"
#include "model/model.hpp"

namespace a2p_parallel {
namespace {

using a2p_payload::count;
using a2p_payload::member;
using a2p_payload::text;
using model::AppModel;
using model::Block;
using model::BlockKind;
using strings::contains;
using strings::contains_any;

// The waiting count follows this prefix in the card's id, as in "needs-input-3", so the card is
// looked up by prefix and found whatever the count was.
constexpr std::string_view kNeedsInputPrefix = "needs-input-";

std::uint32_t sat32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t count_or_zero(const Json& payload, std::string_view key) { return count(payload, key).value_or(0); }

// A missing member or one that is not an array counts as length 0.
std::size_t array_length(const Json& payload, std::string_view key) {
  const Json* v = member(payload, key);
  return v && v->is_array() ? v->size() : 0;
}

// A stale line only described work that has moved on.
bool flight_line_is_stale(std::string_view line) {
  // "◆ parallel 1/3 done · 2 pending" is stale, but the same line with "needs input" is not. The
  // second test covers the "in flight" case too, so "2 in flight · 1 working" is kept.
  const bool stale = contains(line, "in flight") || (contains(line, "pending") && contains(line, "◆ parallel") &&
                                                     !contains_any(line, {"needs input", "/parallel"}));
  return stale && !contains_any(line, {"needs input", "working", "/parallel"});
}

void clear_stale_flight_line(AppModel& m) {
  if (m.parallel_flight_line && flight_line_is_stale(*m.parallel_flight_line)) m.parallel_flight_line.reset();
}

// Broader than the stale test: a line with either sign goes, including the merge and aggregate
// lines set below. A "⚠" line without those signs stays.
void clear_parallel_flight_line(AppModel& m) {
  if (m.parallel_flight_line && contains_any(*m.parallel_flight_line, {"◆ parallel", "⚡"}))
    m.parallel_flight_line.reset();
}

// Copies one worker from the payload; a missing count becomes 0 and a missing stalled flag false.
// The row may come back without a name, and apply_roster then drops it.
model_tasks::WorkerPaneRow worker_row(const Json& w) {
  model_tasks::WorkerPaneRow r;
  r.name = text(w, "name");
  r.phase = text(w, "phase");
  r.status = text(w, "status");
  r.headline = text(w, "headline");
  r.model = text(w, "model");
  r.isolation = text(w, "isolation");
  r.failure_reason = text(w, "failureReason");
  r.updated_at = text(w, "updatedAt");
  r.output_bytes = count_or_zero(w, "outputBytes");
  r.worktree_path = text(w, "worktreePath");
  r.stalled = a2p_payload::flag(w, "stalled").value_or(false);
  r.agent_id = text(w, "agentId");
  r.output_lines = sat32(count_or_zero(w, "outputLines"));
  r.tests_passed = sat32(count_or_zero(w, "testsPassed"));
  r.tests_failed = sat32(count_or_zero(w, "testsFailed"));
  r.verify_summary = text(w, "verifySummary");
  r.last_activity = text(w, "lastActivity");
  r.lines_added = sat32(count_or_zero(w, "linesAdded"));
  r.lines_removed = sat32(count_or_zero(w, "linesRemoved"));
  // The first token key present decides, even when its value is unusable.
  for (std::string_view key : {"outputTokens", "totalTokens", "total_tokens"}) {
    if (a2p_payload::present(w, key)) {
      r.tokens = count(w, key);
      break;
    }
  }
  return r;
}

// The counts stay 64 bits wide so that sums are made before sat32 caps them for the route.
struct RosterCounts {
  std::uint64_t needs_input = 0, working = 0, done = 0, failed = 0, total = 0;
};

// Pending covers both waiting and working, and the waiting ones are then named again: with 1
// waiting and 1 working the line says 2 pending and 1 needs input. Parts that are zero are left
// out, except for the done figure.
std::string summary_line(const RosterCounts& c) {
  std::string line = "◆ parallel " + std::to_string(c.done) + "/" + std::to_string(c.total) + " done";
  if (c.failed > 0) strings::append_segment(line, std::to_string(c.failed) + " failed");
  const std::uint64_t pending = c.needs_input + c.working;
  if (pending > 0) strings::append_segment(line, std::to_string(pending) + " pending");
  if (c.needs_input > 0) strings::append_segment(line, std::to_string(c.needs_input) + " needs input · /parallel");
  return line;
}

// The first name, or question, of an item: the first key present decides.
std::string first_present_text(const Json& item, std::initializer_list<std::string_view> keys,
                               std::string_view fallback) {
  // An item whose name is a number and whose id is "w1" gives the fallback, not "w1", because the
  // search stops at the name.
  for (std::string_view key : keys) {
    if (!a2p_payload::present(item, key)) continue;
    const Json* v = member(item, key);
    return v->is_string() ? v->get<std::string>() : std::string(fallback);
  }
  return std::string(fallback);
}

bool is_needs_input_block(const Block& b) { return b.id.starts_with(kNeedsInputPrefix); }

// Selects a freshly appended card; the journal takes the keys only when the
// prompt holds no draft, so typing is never redirected.
void select_card(AppModel& m) {
  m.selected = m.blocks.empty() ? 0 : m.blocks.size() - 1;
  if (m.input.empty()) m.journal_focus = true;
  m.follow_tail = false;
}

// Each call appends a new card, unlike the needs-input card, which is updated in place. The id
// takes the block count before the push, so with 12 blocks it is "merge-12". Selecting must follow
// the push, since select_card picks the last block.
void push_card(AppModel& m, std::string_view kind, bool ok, std::string title, std::string body) {
  Block card;
  card.id = std::string(kind) + "-" + std::to_string(m.blocks.size());
  card.title = std::move(title);
  card.body = std::move(body);
  card.collapsed = false;
  card.state = ok ? 1 : 0;
  card.kind = BlockKind::Outcome;
  card.tier = 0;
  m.push_block(std::move(card));
  select_card(m);
}

// The line break goes before the new line, so the body never ends in a stray one after real text.
// Adding an empty line to a body that has text makes the blank row used as a separator.
void add_line(std::string& body, std::string_view line) {
  if (!body.empty()) body += '\n';
  body += line;
}

}  // namespace

void apply_ledger(AppModel& m, const Json& payload) {
  const std::string line = text(payload, "line");
  // The line is taken only while work is pending. With nothing pending, or no text, the present
  // line is removed if it is stale and otherwise kept.
  if (count_or_zero(payload, "pending") > 0 && !line.empty())
    m.parallel_flight_line = line;
  else
    clear_stale_flight_line(m);
  m.rebuild_battlefield_chrome();
}

void apply_roster(AppModel& m, const Json& payload) {
  const std::string line = text(payload, "line");
  // An empty goal does not erase the known one, as a roster may come without it.
  if (std::string goal = text(payload, "goal"); !goal.empty()) m.parallel_goal = std::move(goal);

  // The rows are always replaced: a roster without a worker list leaves none.
  m.worker_rows.clear();
  if (const Json* workers = member(payload, "workers"); workers && workers->is_array()) {
    for (const Json& w : *workers) {
      model_tasks::WorkerPaneRow row = worker_row(w);
      if (!row.name.empty()) m.worker_rows.push_back(std::move(row));
    }
  }

  // A static empty object gives the reference below something lasting to bind to. When the counts
  // are missing or not an object, every count then reads as 0 except the total.
  static const Json kNoCounts = Json::object();
  const Json* counts_member = member(payload, "counts");
  const Json& counts = counts_member && counts_member->is_object() ? *counts_member : kNoCounts;
  RosterCounts c;
  c.needs_input = count_or_zero(counts, "needs_input");
  // Queued workers count as working, so they keep the roster active.
  c.working = count_or_zero(counts, "working") + count_or_zero(counts, "queued");
  c.done = count_or_zero(counts, "done");
  c.failed = count_or_zero(counts, "failed");
  // Without a stated total the named rows are counted, which is why the rows must be filled first.
  // A stated total of 0 is kept as it is.
  c.total = count(counts, "total").value_or(m.worker_rows.size());

  m.route.workers_needs_input = sat32(c.needs_input);
  m.route.workers_working = sat32(c.working);
  m.route.workers_done = sat32(c.done);
  // One waiting, 2 working and 3 done give "1ni/2w/3d". With a total of 0 the text is emptied.
  m.route.workers_line = c.total > 0 ? std::to_string(c.needs_input) + "ni/" + std::to_string(c.working) + "w/" +
                                           std::to_string(c.done) + "d"
                                     : std::string();

  const bool active = c.needs_input + c.working > 0;
  // While work goes on, the given text wins over a summary built from the counts. With no text and
  // a total of 0 the old line stays.
  if (active) {
    if (!line.empty())
      m.parallel_flight_line = line;
    else if (c.total > 0)
      m.parallel_flight_line = summary_line(c);
  } else if (line.empty()) {
    // Nothing is running and no text came: failures keep a summary on show, and a finish without
    // failures clears the line. Failures with a total of 0 leave it unchanged.
    if (c.failed > 0 && c.total > 0)
      m.parallel_flight_line = summary_line(c);
    else if (c.failed == 0)
      clear_parallel_flight_line(m);
  } else if (c.failed > 0 || c.total == 0) {
    m.parallel_flight_line = line;
  } else {
    // All workers finished without a failure, so the line is cleared even though the event brought
    // text.
    clear_parallel_flight_line(m);
  }

  // Waiting workers take precedence over working ones. With neither, this step leaves status and
  // flash untouched.
  if (c.needs_input > 0)
    m.flash_route("mode", "作业 · 待输入 · " + std::to_string(c.needs_input));
  else if (c.working > 0)
    m.status = "◆ 作业 " + std::to_string(c.done) + "/" + std::to_string(c.total) + " · " + std::to_string(c.working) +
               " working";
  m.rebuild_battlefield_chrome();
}

void apply_needs_input(AppModel& m, const Json& payload) {
  const std::uint64_t total = count_or_zero(payload, "total");
  const std::string line = text(payload, "line");
  // A total of 0 means nobody waits any more: the card is removed and the selection is pulled back
  // inside the shorter list, or to 0 if the list is now empty. The flight line is not touched
  // here.
  if (total == 0) {
    m.route.workers_needs_input = 0;
    m.blocks.erase_if(is_needs_input_block);
    m.selected = m.blocks.empty() ? 0 : std::min(m.selected, m.blocks.size() - 1);
    m.rebuild_battlefield_chrome();
    return;
  }
  m.route.workers_needs_input = sat32(total);
  const std::string n = std::to_string(total);

  // Text that already starts with one of the two signs is used as it is; other text gets the
  // warning sign and label in front. With no text the line is made from the count.
  if (line.empty())
    m.parallel_flight_line = "⚠ 作业 · 待输入 · " + n;
  else if (line.size() >= 3 && (line.starts_with("⚡") || line.starts_with("⚠")))
    m.parallel_flight_line = line;
  else
    m.parallel_flight_line = "⚠ 作业 · " + line;
  m.flash_route("mode", "作业 · 待输入 · " + n);

  std::string body;
  if (const Json* items = member(payload, "items"); items && items->is_array()) {
    std::size_t i = 0;
    for (const Json& item : *items) {
      // At most six items are listed, while the title still gives the full total: with 9 waiting,
      // the body shows 1 to 6.
      if (++i > 6) break;
      body += std::to_string(i) + ". " + first_present_text(item, {"name", "worker", "id"}, "worker") + ": " +
              first_present_text(item, {"question", "headline", "line"}, "needs input") + "\n";
    }
  }
  // Stands in when there is no usable item list. Like the listed items it ends in a line break, so
  // the break that starts the next part leaves one blank row.
  if (body.empty()) body = "作业被阻塞 · 回车打开 /parallel 面板\n";
  body += "\nreason   作业等待你的决策\naction   回车 · 打开面板回答第一个 worker";

  const std::string id = std::string(kNeedsInputPrefix) + n;
  const std::string title = "⚠ 作业 · 待输入 · " + n + " · 回车 → 面板";
  // This is a reference, not a copy, so the second search below also sees a card pushed in
  // between.
  const model::BlockList& blocks = m.blocks;
  const auto it = std::find_if(blocks.begin(), blocks.end(), is_needs_input_block);
  if (it != blocks.end()) {
    // The existing card is reused, so repeated events do not pile up cards. Its id changes with
    // the count, from "needs-input-2" to "needs-input-3" for example. The body goes through
    // assign_bounded because this path does not use push_block.
    Block& b = m.blocks[static_cast<std::size_t>(it - blocks.begin())];
    b.id = id;
    b.title = title;
    model::assign_bounded(b.body, body);
    b.collapsed = false;
    b.state = 0;
    b.tier = 0;
  } else {
    Block b;
    b.id = id;
    b.title = title;
    b.body = std::move(body);
    b.collapsed = false;
    b.state = 0;
    b.kind = BlockKind::System;
    b.tier = 0;
    m.push_block(std::move(b));
  }
  // The search is repeated because a push can make the first iterator invalid, and the card's
  // position is needed in both cases.
  const auto first = std::find_if(blocks.begin(), blocks.end(), is_needs_input_block);
  if (first != blocks.end()) m.selected = static_cast<std::size_t>(first - blocks.begin());
  m.follow_tail = true;
  m.rebuild_battlefield_chrome();
}

// Only the lengths of the three worker lists are used, and a missing ok flag counts as not ready.
// The summary, if given, replaces the whole built title, but the figures still appear in the body.
void apply_merge(AppModel& m, const Json& payload) {
  const bool ok = a2p_payload::flag(payload, "ok").value_or(false);
  const std::string summary = text(payload, "summary");
  const std::string extra = text(payload, "body");
  const std::string goal = text(payload, "goal");
  const std::string run_id = text(payload, "runId");
  const std::string r = std::to_string(array_length(payload, "ready"));
  const std::string f = std::to_string(array_length(payload, "failed"));
  const std::string p = std::to_string(array_length(payload, "pending"));
  // Comparing text works here because a count of zero is written as exactly "0".
  const bool any = r != "0" || f != "0" || p != "0";

  const std::string figures = r + " ready · " + f + " failed · " + p + " pending";
  std::string title;
  if (!summary.empty())
    title = "── " + summary + " ──";
  else
    title = std::string(ok    ? "── Merge · ready"
                        : any ? "── Merge · partial"
                              : "── Merge · empty") +
            " · " + figures + " ──";

  std::string body;
  if (!goal.empty()) add_line(body, "goal     " + goal);
  if (!run_id.empty()) add_line(body, "run      " + run_id);
  // Labels are padded to nine columns so that the values line up, as in the aggregate card below.
  add_line(body, "workers  " + figures);
  if (!extra.empty()) {
    add_line(body, "");
    add_line(body, extra);
  }
  add_line(body, "");
  add_line(body, "next     /parallel merge apply · or panel → Execute merge via agent");

  push_card(m, "merge", ok, std::move(title), std::move(body));
  m.parallel_flight_line = ok ? "⚡ merge ready · " + r + " workers · apply via agent" : "⚡ merge plan · " + figures;
  m.flash_route("mode", ok ? "Merge · ready" : "Merge · partial plan");
}

// Works like apply_merge, but the payload gives the counts as numbers instead of lists of workers.
void apply_aggregate(AppModel& m, const Json& payload) {
  const bool ok = a2p_payload::flag(payload, "ok").value_or(false);
  const std::string verdict = text(payload, "verdict");
  const std::string verdict_line = text(payload, "verdictLine");
  const std::string summary = text(payload, "summary");
  const std::string extra = text(payload, "body");
  const std::string goal = text(payload, "goal");
  const std::string run_id = text(payload, "runId");
  const std::string wall = text(payload, "wallClockLabel");
  const std::string d = std::to_string(count_or_zero(payload, "done"));
  const std::string t = std::to_string(count_or_zero(payload, "total"));
  const std::string f = std::to_string(count_or_zero(payload, "failed"));
  const std::string p = std::to_string(count_or_zero(payload, "pending"));
  // The verdict wins over the word derived from ok. This word is used only in the last form of the
  // title, when neither a verdict line nor a summary came.
  const std::string word = !verdict.empty() ? verdict : ok ? "READY" : "PLAN";

  std::string title;
  // With no texts at all, ok false and 3 of 4 done, the title is "── Aggregate · PLAN · 3/4 done
  // ──".
  if (!verdict_line.empty())
    title = "── Aggregate · " + verdict_line + " ──";
  else if (!summary.empty())
    title = "── Aggregate · " + summary + " ──";
  else
    title = "── Aggregate · " + word + " · " + d + "/" + t + " done ──";

  std::string body;
  if (!goal.empty()) add_line(body, "goal     " + goal);
  if (!run_id.empty()) add_line(body, "run      " + run_id);
  if (!wall.empty()) add_line(body, "wall     " + wall);
  add_line(body, "workers  " + d + "/" + t + " done · " + f + " failed · " + p + " pending");
  if (!extra.empty()) {
    add_line(body, "");
    add_line(body, extra);
  }
  add_line(body, "");
  add_line(body, "next     /parallel aggregate apply · /parallel apply · panel → Integrate");

  push_card(m, "aggregate", ok, std::move(title), std::move(body));
  // When ok is set the flight line says READY whatever the verdict text is. Otherwise the verdict
  // is named if there is one, and the failed and pending counts are added.
  if (ok)
    m.parallel_flight_line = "⚡ aggregate READY · " + d + "/" + t + " · wall " + wall;
  else if (!verdict.empty())
    m.parallel_flight_line = "⚡ aggregate " + verdict + " · " + d + "/" + t + " · " + f + " failed · " + p + " pending";
  else
    m.parallel_flight_line = "⚡ aggregate · " + d + "/" + t + " done · " + f + " failed · " + p + " pending";
  m.flash_route("mode", ok ? std::string("Aggregate · READY") : "Aggregate · " + verdict);
}

}  // namespace a2p_parallel
