// The Agent Dashboard's rows: dispatch, the primary session, background
// tasks, workers, goal, loop and hosted sessions, derived afresh on every
// call, filtered and ordered; and the selection index kept meaningful while
// the list changes under it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <unordered_map>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "tasks/model_workers.hpp"

namespace model_tasks {
namespace {

using strings::contains;
using strings::contains_any;

// First sort key. Background, goal and loop share rank 3, so they mix and are ordered among
// themselves by pin, state and title.
std::uint8_t kind_rank(DashboardEntryKind kind) {
  switch (kind) {
    case DashboardEntryKind::Dispatch:
      return 0;
    case DashboardEntryKind::Primary:
      return 1;
    case DashboardEntryKind::Worker:
      return 2;
    case DashboardEntryKind::Background:
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      return 3;
  }
  return 3;
}

// Extra words an "s:" query may hit besides the row's own state text: "s:busy" finds a Work row
// whose state reads "Running". They must stay lower case, because the query is lowered before the
// comparison.
std::string_view bucket_words(DashboardStatusBucket bucket) {
  switch (bucket) {
    case DashboardStatusBucket::Need:
      return "needs-input awaiting blocked need";
    case DashboardStatusBucket::Fail:
      return "failed error fail";
    case DashboardStatusBucket::Work:
      return "working running busy thinking responding queued";
    case DashboardStatusBucket::Idle:
      break;
  }
  return "idle done completed stopped";
}

// The query after its two-byte or one-byte prefix, trimmed.
std::string_view rest_after(std::string_view q, std::size_t prefix) { return utf8::trim(q.substr(prefix)); }

// The texts of a row the filter reads.
struct FilterText {
  // Filled by position at both places that build it, and seven fields share one type, so a
  // reordering here would compile and silently search the wrong texts. The views borrow, so a
  // FilterText must not outlive the strings behind it.
  std::string_view title, state, detail, key, id, model, peek;
  DashboardStatusBucket bucket;
};

// The prefix picks the fields: "a:" reads title, key and id; "s:" reads the state; "#" reads
// title, detail, key and peek; no prefix reads all seven texts. A bare prefix keeps every row, so
// the list does not go blank while a query is being typed.
bool filter_matches(const FilterText& row, std::string_view query) {
  // Owns the lowered copy that `rest` points into below. " A: Fix " becomes "a: fix", and the text
  // after the prefix is trimmed to "fix".
  const std::string q = utf8::ascii_lower(utf8::trim(query));
  if (q.empty()) return true;
  const auto lower = [](std::string_view s) { return utf8::ascii_lower(s); };
  const auto joined = [](std::initializer_list<std::string_view> texts) {
    std::string out;
    // Texts are joined with single spaces, so a query may span neighbours: title "build" and state
    // "running" match "build run". Dropping the last space needs a non-empty list.
    for (const std::string_view t : texts) (out += t) += ' ';
    out.pop_back();
    return out;
  };
  if (q.starts_with("a:")) {
    const std::string_view rest = rest_after(q, 2);
    return rest.empty() || contains(lower(row.title), rest) || contains(lower(row.key), rest) ||
           contains(lower(row.id), rest);
  }
  if (q.starts_with("s:")) {
    const std::string_view rest = rest_after(q, 2);
    return rest.empty() || contains(lower(row.state), rest) || contains(bucket_words(row.bucket), rest);
  }
  if (q.starts_with('#')) {
    const std::string_view rest = rest_after(q, 1);
    return rest.empty() || contains(lower(joined({row.title, row.detail, row.key, row.peek})), rest);
  }
  return contains(lower(joined({row.title, row.state, row.detail, row.key, row.id, row.model, row.peek})), q);
}

}  // namespace

// Substring tests where the first hit wins, so the order matters: "failed, awaiting input" is
// Need, not Fail. A state that matches nothing is Work, which is how "Queued" and "Thinking" get
// there. The primary session is either Work or Idle.
DashboardStatusBucket dashboard_status_bucket(std::string_view state, DashboardEntryKind kind) {
  const std::string s = utf8::ascii_lower(state);
  if (kind == DashboardEntryKind::Primary)
    return contains_any(s, {"work", "run", "restor"}) ? DashboardStatusBucket::Work : DashboardStatusBucket::Idle;
  if (contains_any(s, {"permission", "need", "await", "blocked"})) return DashboardStatusBucket::Need;
  if (contains_any(s, {"fail", "error"})) return DashboardStatusBucket::Fail;
  if (contains_any(s, {"done", "complete", "idle", "stopped"})) return DashboardStatusBucket::Idle;
  return DashboardStatusBucket::Work;
}

// For rows that are already built. Background tasks call filter_matches directly with the same
// texts, so a change to the fields passed here must be made there too.
bool DashboardNavEntry::matches_filter(std::string_view query) const {
  return filter_matches({title, state, detail, key, id, model, peek, status_bucket}, query);
}

}  // namespace model_tasks

namespace model {
namespace {

using model_tasks::BgTaskChrome;
using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using model_tasks::DashboardStatusBucket;
using selection::truncate_to_display_width;

constexpr std::string_view kIdleFold = "hs_idle_fold";
constexpr std::string_view kPromotedPrefix = "hs_bg_";

// "hs_bg_t7" gives "t7", the task id used to find the task's row; an id without the prefix comes
// back whole.
std::string without_promoted_prefix(std::string_view host_id) {
  return std::string(host_id.starts_with(kPromotedPrefix) ? host_id.substr(kPromotedPrefix.size()) : host_id);
}

// "59s", "1m 0s", "1h 2m".
std::string seconds_age(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  // 3725 seconds: 3725 / 3600 = 1, then 3725 % 3600 = 125 and 125 / 60 = 2, giving "1h 2m". The
  // last 5 seconds are dropped, and hours keep counting past 24.
  return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
}

// A start later than `now` counts as 0; without the test, the cast to unsigned would turn a
// negative span into a huge age.
std::uint64_t seconds_since(Instant from, Instant now) {
  return now <= from ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - from).count());
}

// Zero and absent are treated alike. With only the window known, a dash stands for the used part;
// with neither, the text is empty.
std::string context_tokens(const model_route::RouteStatus& r) {
  const auto used = r.ctx_used.value_or(0);
  const auto window = r.ctx_window.value_or(0);
  if (used != 0 && window != 0)
    return model_tasks::compact_tokens_u64(used) + "/" + model_tasks::compact_tokens_u64(window);
  if (used != 0) return model_tasks::compact_tokens_u64(used);
  if (window != 0) return "—/" + model_tasks::compact_tokens_u64(window);
  return {};
}

// The newest journal line worth peeking at, else the last outcome's change.
std::string primary_peek(const AppModel& m) {
  // Walks from the newest block back. A block's title is preferred to its first non-blank body
  // line, and a block with neither lets the search go on to the next older one.
  for (auto b = m.blocks.rbegin(); b != m.blocks.rend(); ++b) {
    if (b->id == "__turn_progress__" || b->kind == BlockKind::Thinking || b->kind == BlockKind::System) continue;
    const std::string_view title = utf8::trim(b->title);
    if (!title.empty()) return truncate_to_display_width(title, 48);
    for (const std::string_view line : strings::split_lines(b->body))
      if (!utf8::trim(line).empty()) return truncate_to_display_width(utf8::trim(line), 48);
  }
  if (m.last_outcome) {
    const auto& o = *m.last_outcome;
    return truncate_to_display_width(!o.attention_changed.empty() ? o.attention_changed : o.changes, 48);
  }
  return {};
}

// Token, line or byte count; the diff; verification; the detail.
std::string worker_peek(const model_tasks::WorkerPaneRow& w, const std::string& detail) {
  std::string peek;
  // One size measure at most: tokens, else lines, else bytes. A token count of 0 is treated as
  // missing, so it falls through to the output counts.
  if (w.tokens.value_or(0) != 0)
    strings::append_segment(peek, model_tasks::compact_tokens_u64(*w.tokens));
  else if (w.output_lines != 0)
    strings::append_segment(peek, std::to_string(w.output_lines) + " lines");
  else if (w.output_bytes != 0)
    strings::append_segment(peek, model_tasks::format_bytes_short(w.output_bytes));
  std::string diff;
  if (w.lines_removed != 0) diff = "−" + std::to_string(w.lines_removed);
  // The leading space appears only after a removed count: 3 removed and 5 added give "−3 +5", 5
  // added alone gives "+5".
  if (w.lines_added != 0) diff += (diff.empty() ? "+" : " +") + std::to_string(w.lines_added);
  strings::append_segment(peek, diff);
  // A written summary replaces the test counts, and failed tests hide the passed count.
  if (!w.verify_summary.empty())
    strings::append_segment(peek, truncate_to_display_width(w.verify_summary, 28));
  else if (w.tests_failed != 0)
    strings::append_segment(peek, "✗" + std::to_string(w.tests_failed) + " tests");
  else if (w.tests_passed != 0)
    strings::append_segment(peek, "✓" + std::to_string(w.tests_passed) + " tests");
  strings::append_segment(peek, detail);
  return peek;
}

// An empty or finished status hides the goal or loop row entirely, rather than showing it as idle.
bool goal_or_loop_shown(std::string_view status) {
  return !status.empty() && !strings::equals_any(status, {"completed", "stopped", "done", "idle", "none"});
}

// A shown background task, and what promoted hosted sessions change of its row.
struct TaskRow {
  // Points into the model's task list, and the views below point into its host roster, so a
  // TaskRow is good only until the model changes.
  const BgTaskChrome* task = nullptr;
  std::string_view host_id;  // the last promoted session's
  std::string_view title;    // the last non-empty title such a session gave
  bool host_pinned = false;
};

// The promoted session's title wins, then the task's own, then its id. The result is a view of one
// of those stored strings, which is why Ranked can hold it without a copy.
std::string_view task_title(const TaskRow& r) {
  if (!r.title.empty()) return r.title;
  return r.task->title.empty() ? r.task->task_id : r.task->title;
}

// The filter reads this same text, so words cut off past 72 columns cannot be found by a search.
std::string task_detail(const BgTaskChrome& t) {
  return t.detail.empty() ? t.kind + " · " + t.state : truncate_to_display_width(t.detail, 72);
}

// `pinned` is handed in because ranking has already combined the roster's pin with the user's;
// working it out again here could disagree with the row's place.
DashboardNavEntry task_entry(const TaskRow& r, bool pinned, Instant now) {
  const BgTaskChrome& task = *r.task;
  DashboardNavEntry e;
  e.id = "bg:" + task.task_id;
  e.key = task.task_id;
  e.title = task_title(r);
  e.state = task.state;
  e.session_id = task.session_id;
  // A task with no promoted session gets the id such a session would have, "hs_bg_" plus the task
  // id, so select_dashboard_host can find its row either way.
  e.host_id = r.host_id.empty() ? std::string(kPromotedPrefix) + task.task_id : std::string(r.host_id);
  e.detail = e.peek = task_detail(task);
  e.age = seconds_age(seconds_since(task.started_at, now));
  e.live = task.state == "running" || task.state == "permission";
  e.pinned = pinned;
  e.kind = DashboardEntryKind::Background;
  e.status_bucket = model_tasks::dashboard_status_bucket(task.state, e.kind);
  return e;
}

// One row's place: kind rank, pinned first, the state group (unless sorted
// by name), the title with ASCII letters case-folded, then arrival order.
struct Ranked {
  // Sorting moves these small records, not the rows. `title` is a view into a built row or the
  // model, so `built` must not grow once the first record exists.
  std::uint8_t kind = 0;
  bool pinned = false;
  DashboardStatusBucket bucket{};
  std::string_view title;
  std::size_t place = 0;
  bool task = false;      // a TaskRow; else a built row
  std::size_t index = 0;  // into the tasks or the built rows
};

// Every row the filter keeps, ranked; a background task's row is built
// only when it is asked for, since an engine may run tens of thousands.
struct DashboardRows {
  std::vector<DashboardNavEntry> built;
  std::vector<TaskRow> tasks;
  std::vector<Ranked> ranked;  // in arrival order until sorted
  bool by_state = true;
  // Read from the clock once, so all ages in one listing are measured from the same moment.
  Instant now{};

  // `place` differs for every ranked row, so no two compare equal and the unstable sorts below
  // still give the same order each time. A pin lifts a row only within its kind rank: a pinned
  // background task stays below an unpinned worker.
  bool less(const Ranked& a, const Ranked& b) const {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.pinned != b.pinned) return a.pinned;
    if (by_state && a.bucket != b.bucket) return a.bucket < b.bucket;
    const int title = utf8::ascii_lower_compare(a.title, b.title);
    return title != 0 ? title < 0 : a.place < b.place;
  }
  // Puts the rows of places [first, end) in order there; with `settled`,
  // those before `first` already are.
  void sort(std::size_t first, std::size_t end, bool settled = false) {
    const auto by = [this](const Ranked& a, const Ranked& b) { return less(a, b); };
    const auto at = [this](std::size_t i) { return ranked.begin() + static_cast<std::ptrdiff_t>(i); };
    // Moves the `first` smallest rows to the front without ordering them, so a page far down the
    // list costs no full sort. With first 1000 and end 1020, only those 20 places end up sorted.
    if (first > 0 && !settled) std::nth_element(ranked.begin(), at(first), ranked.end(), by);
    // Sorting up to `end` also leaves every later row no smaller than the sorted ones. That is
    // what lets the next stretch be asked for with `settled`.
    if (end == ranked.size())
      std::sort(at(first), ranked.end(), by);
    else
      std::partial_sort(at(first), at(end), ranked.end(), by);
  }
  // Each ranked row is built once: a built row is moved out.
  DashboardNavEntry entry(const Ranked& r) {
    // Moving a built row out also spoils the title its record views, so it must not be compared
    // again. Callers therefore sort a stretch before taking rows from it.
    return r.task ? task_entry(tasks[r.index], r.pinned, now) : std::move(built[r.index]);
  }
};

// Collects all rows first and ranks them last. The order matters: hosted sessions may still change
// a task's title and pin, and adding to `rows` could move the strings that ranked titles view.
DashboardRows dashboard_rows(const AppModel& m) {
  const bool zh = locale_is_zh(m.locale);
  const Instant now = m.clock.now();
  const auto pinned = [&m](std::string_view id) { return m.dashboard_pins.contains(std::string(id)); };
  DashboardRows out;
  out.by_state = !m.dashboard_group_by_name;
  out.now = now;
  std::vector<DashboardNavEntry>& rows = out.built;

  DashboardNavEntry dispatch;
  dispatch.id = dispatch.key = "dispatch";
  dispatch.title = zh ? "[+ 新建会话]" : "[+ New Agent]";
  dispatch.state = zh ? "调度" : "dispatch";
  dispatch.detail = zh ? "输入提示词后 Enter 开新会话 · Ctrl+S 开并进入"
                       : "type a prompt · Enter dispatch · Ctrl+S dispatch+attach";
  dispatch.kind = DashboardEntryKind::Dispatch;
  // Being alone in its rank, this row is not moved by its bucket, but an "s:" query reads it:
  // "s:queued" keeps the row.
  dispatch.status_bucket = DashboardStatusBucket::Work;
  rows.push_back(std::move(dispatch));

  {
    // The English state is kept beside the shown one because the bucket is found by English
    // substrings; the Chinese text would match none and make a running session Idle. Running
    // outranks restoring.
    const std::string_view state_en = m.running ? "Working" : m.hydrating ? "Restoring" : "Idle";
    const std::string state = zh ? (m.running ? "进行中" : m.hydrating ? "恢复中" : "空闲") : std::string(state_en);
    const std::string model_text = m.route.model.empty() ? "—" : truncate_to_display_width(m.route.model, 18);
    DashboardNavEntry p;
    p.id = "primary";
    p.key = m.session_id;
    p.title = (zh ? "主会话 · " : "primary · ") +
              (m.session_id.empty() ? std::string("—") : std::string(utf8::first_chars(m.session_id, 10)));
    p.state = state;
    p.detail = model_text + " · " + state;
    p.session_id = m.session_id;
    p.host_id = "hs_primary";
    p.model = model_text;
    p.tokens = context_tokens(m.route);
    if (m.turn_started_at) p.age = classic_telemetry::format_duration_instant(*m.turn_started_at, now);
    p.peek = primary_peek(m);
    // Either source pins it: the user's pins, or a primary entry in the host roster, which gives
    // no row of its own.
    p.pinned = pinned("primary") || std::any_of(m.host_rows.begin(), m.host_rows.end(), [](const HostRosterRow& h) {
                 return h.kind == "primary" && h.pinned;
               });
    p.live = m.running;
    p.kind = DashboardEntryKind::Primary;
    p.status_bucket = model_tasks::dashboard_status_bucket(state_en, DashboardEntryKind::Primary);
    rows.push_back(std::move(p));
  }

  // Marks where the tasks fall in arrival order: dispatch and primary come before them, everything
  // added from here on after.
  const std::size_t tasks_before = rows.size();
  // Any one of three marks hides a task: its own flag, the model's set of dismissed ids, or its
  // state.
  for (const BgTaskChrome& task : m.bg_tasks)
    if (!task.dismissed && !m.dismissed_bg_task_ids.contains(task.task_id) && task.state != "dismissed")
      out.tasks.push_back({&task, {}, {}, false});

  for (const auto& w : m.worker_rows) {
    const std::string phase(model_tasks::worker_phase_label(w));
    DashboardNavEntry e;
    // Built from the name, so a pin follows the worker's name and not its agent id or position.
    e.id = "worker:" + w.name;
    e.key = w.name;
    e.title = w.name.empty() ? std::string("worker") : w.name;
    e.state = phase;
    e.session_id = w.agent_id;
    e.model = w.model;
    e.nested = true;
    // The headline, else the last activity, else phase and model. The choice also ends the peek
    // text.
    e.detail = !w.headline.empty()        ? truncate_to_display_width(w.headline, 72)
               : !w.last_activity.empty() ? truncate_to_display_width(w.last_activity, 72)
                                          : phase + " · " + w.model;
    e.peek = worker_peek(w, e.detail);
    // These must match the text of worker_phase_label; a label changed there would quietly stop
    // counting as live here.
    e.live = strings::equals_any(phase, {"Queued", "Running", "Thinking", "Responding"});
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Worker;
    e.status_bucket = model_tasks::dashboard_status_bucket(phase, e.kind);
    rows.push_back(std::move(e));
  }

  if (goal_or_loop_shown(m.route.goal_status)) {
    DashboardNavEntry e;
    e.id = e.key = "goal";
    e.title = m.route.goal_objective.empty() ? std::string(zh ? "目标" : "goal")
                                           : truncate_to_display_width(m.route.goal_objective, 40);
    e.state = m.route.goal_status;
    e.detail = "goal · " + m.route.goal_status;
    if (m.route.goal_evidence) e.detail += " · " + std::to_string(*m.route.goal_evidence) + " ev";
    e.peek = e.detail;
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Goal;
    e.status_bucket = model_tasks::dashboard_status_bucket(m.route.goal_status, e.kind);
    rows.push_back(std::move(e));
  }

  if (goal_or_loop_shown(m.route.loop_status)) {
    DashboardNavEntry e;
    // The id is fixed while the key carries the loop's own id, so a pin stays on this row when
    // another loop takes its place.
    e.id = "loop";
    e.key = m.route.loop_id;
    e.title = !m.route.loop_name.empty() ? m.route.loop_name : !m.route.loop_id.empty() ? m.route.loop_id : "loop";
    e.state = m.route.loop_status;
    e.detail = e.peek = "loop · " + m.route.loop_status;
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Loop;
    e.status_bucket = model_tasks::dashboard_status_bucket(m.route.loop_status, e.kind);
    rows.push_back(std::move(e));
  }

  // Hosted sessions: a promoted background task folds into its own row,
  // the first shown one of that id.
  std::unordered_map<std::string_view, std::size_t> first_task;
  // The index is built only when a promoted session needs it. Filling it from the last task to the
  // first lets the earliest of several equal ids write last and win; an empty list never enters
  // the loop.
  if (std::any_of(m.host_rows.begin(), m.host_rows.end(), [](const HostRosterRow& h) { return h.kind == "promoted_bg"; }))
    for (std::size_t i = out.tasks.size(); i-- > 0;) first_task[out.tasks[i].task->task_id] = i;
  for (const HostRosterRow& h : m.host_rows) {
    // Tested before the kind, so whatever kind the entry carries, it keeps its own key and the
    // Idle bucket.
    if (h.host_id == kIdleFold) {
      DashboardNavEntry e;
      e.id = "host:" + h.host_id;
      e.key = "idle_fold";
      e.title = h.title;
      e.state = "idle";
      e.detail = e.peek = h.peek;
      e.host_id = h.host_id;
      e.kind = DashboardEntryKind::Background;
      e.status_bucket = DashboardStatusBucket::Idle;
      rows.push_back(std::move(e));
      continue;
    }
    // The primary session already has its row above; a second one would list it twice.
    if (h.kind == "primary") continue;
    const std::string key = without_promoted_prefix(h.host_id);
    if (h.kind == "promoted_bg") {
      // If no shown task has the id, control falls through and the session gets a row of its own:
      // "hs_bg_t7" becomes id "host:hs_bg_t7" with key "t7".
      if (const auto at = first_task.find(key); at != first_task.end()) {
        TaskRow& task = out.tasks[at->second];
        // Several sessions may name one task: the last host id and last non-empty title win, while
        // a pin, once set, stays.
        task.host_id = h.host_id;
        if (h.pinned) task.host_pinned = true;
        if (!h.title.empty()) task.title = h.title;
        continue;
      }
    }
    DashboardNavEntry e;
    e.id = "host:" + h.host_id;
    e.key = key;
    e.title = h.title.empty() ? h.host_id : h.title;
    e.state = h.phase.empty() ? std::string("idle") : h.phase;
    e.detail = e.peek = h.peek;
    e.session_id = h.session_id;
    e.host_id = h.host_id;
    e.pinned = h.pinned || pinned(e.id);
    e.live = h.killable;
    e.kind = DashboardEntryKind::Background;
    e.status_bucket = model_tasks::dashboard_status_bucket(h.phase, e.kind);
    rows.push_back(std::move(e));
  }

  // Arrival order: the rows before the tasks, the tasks, the rows after.
  const bool filtered = !utf8::trim(m.dashboard_search_text).empty();
  // The place is the number of rows ranked so far, so filtered rows leave no gaps and the numbers
  // still rise in arrival order.
  const auto add_built = [&](std::size_t i) {
    const DashboardNavEntry& e = rows[i];
    if (filtered && !e.matches_filter(m.dashboard_search_text)) return;
    out.ranked.push_back(
        {model_tasks::kind_rank(e.kind), e.pinned, e.status_bucket, e.title, out.ranked.size(), false, i});
  };
  for (std::size_t i = 0; i < tasks_before; ++i) add_built(i);
  // Tasks mostly share a few states: the group of the last one is kept.
  std::string_view bucket_state;
  DashboardStatusBucket bucket{};
  for (std::size_t i = 0; i < out.tasks.size(); ++i) {
    const TaskRow& t = out.tasks[i];
    const std::string& id = t.task->task_id;
    // The test for an empty pin set saves building a "bg:" string for every task when nothing is
    // pinned.
    const bool pin = t.host_pinned || (!m.dashboard_pins.empty() && pinned("bg:" + id));
    // The test for the first task is needed: `bucket_state` starts empty, so a first task with an
    // empty state would otherwise look already classified and take the default bucket.
    if (i == 0 || t.task->state != bucket_state) {
      bucket_state = t.task->state;
      bucket = model_tasks::dashboard_status_bucket(bucket_state, DashboardEntryKind::Background);
    }
    if (filtered) {
      // Filters without building the row. The detail is passed a second time as the peek, as
      // task_entry gives both the same text, and a task has no model.
      const std::string detail = task_detail(*t.task);
      const std::string row_id = "bg:" + id;
      if (!model_tasks::filter_matches({task_title(t), t.task->state, detail, id, row_id, {}, detail, bucket},
                                       m.dashboard_search_text))
        continue;
    }
    out.ranked.push_back({model_tasks::kind_rank(DashboardEntryKind::Background), pin, bucket, task_title(t),
                          out.ranked.size(), true, i});
  }
  for (std::size_t i = tasks_before; i < rows.size(); ++i) add_built(i);
  return out;
}

}  // namespace

// Returns one page of the filtered, sorted list, deriving the whole list again on each call.
std::vector<DashboardNavEntry> AppModel::dashboard_nav_entries(std::size_t first, std::size_t count) const {
  DashboardRows rows = dashboard_rows(*this);
  if (first >= rows.ranked.size()) return {};
  // Taking the minimum before adding keeps a huge `count` from overflowing. With 100 rows, first
  // 95 and count 20, end is 95 + 5 = 100.
  const std::size_t end = first + std::min(count, rows.ranked.size() - first);
  rows.sort(first, end);
  std::vector<DashboardNavEntry> out;
  out.reserve(end - first);
  for (std::size_t i = first; i < end; ++i) out.push_back(rows.entry(rows.ranked[i]));
  return out;
}

// Counts rows after the filter and skips the sort, but still derives every row, so a caller should
// keep the result rather than ask in a loop.
std::size_t AppModel::dashboard_row_count() const { return dashboard_rows(*this).ranked.size(); }

// Drops the task records before sorting, so tasks add nothing to the sort. Hosted sessions stay,
// though they share the Background kind. Positions in this result are not positions in the full
// list, so they must not be used as `dashboard_selected`.
std::vector<DashboardNavEntry> AppModel::dashboard_rows_beside_tasks() const {
  DashboardRows rows = dashboard_rows(*this);
  std::erase_if(rows.ranked, [](const Ranked& r) { return r.task; });
  rows.sort(0, rows.ranked.size());
  std::vector<DashboardNavEntry> out;
  out.reserve(rows.ranked.size());
  for (const Ranked& r : rows.ranked) out.push_back(rows.entry(r));
  return out;
}

// The index returned counts in the same filtered order as dashboard_nav_entries, so it can be
// stored in `dashboard_selected` directly.
std::optional<std::size_t> AppModel::find_dashboard_row(
    const std::function<bool(const DashboardNavEntry&)>& pred) const {
  DashboardRows rows = dashboard_rows(*this);
  // The row sought is mostly near the top: order a growing stretch at a time.
  const std::size_t n = rows.ranked.size();
  // `first` advances by the old stretch before it grows: the rounds cover 0 to 64, 64 to 576, then
  // 576 to 4672.
  for (std::size_t first = 0, stretch = 64; first < n; first += stretch, stretch *= 8) {
    const std::size_t end = std::min(n, first + stretch);
    // `settled` holds because the previous round left all smaller rows in front. It is also
    // required: rows already shown to `pred` were moved out, and partitioning again would compare
    // their spoiled titles.
    rows.sort(first, end, true);
    for (std::size_t i = first; i < end; ++i)
      if (pred(rows.entry(rows.ranked[i]))) return i;
  }
  return std::nullopt;
}

// An index past the end gives an empty page, and so no entry.
std::optional<DashboardNavEntry> AppModel::selected_dashboard_entry() const {
  auto rows = dashboard_nav_entries(dashboard_selected, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Run after the list may have shrunk, so the selection lands on the last row instead of pointing
// past it.
void AppModel::clamp_task_switcher_selected() {
  const std::size_t n = dashboard_row_count();
  if (n == 0)
    dashboard_selected = 0;
  else if (dashboard_selected >= n)
    dashboard_selected = n - 1;
}

void AppModel::open_task_switcher() {
  dashboard_open = true;
  tasks_expanded = true;
  dashboard_search_active = false;
  todos_pane_open = false;
  dashboard_rename_active = false;
  dashboard_compose_active = false;
  // select_dashboard_host leaves the selection alone when the attached session has no row, so the
  // old index may be out of range; the clamp at the end covers that.
  if (!attached_host_id.empty())
    select_dashboard_host(attached_host_id);
  else
    dashboard_selected = find_dashboard_row([](const DashboardNavEntry& r) {
                           return r.kind == DashboardEntryKind::Primary;
                         }).value_or(0);
  clamp_task_switcher_selected();
}

// Changes the selection only on a match; a host with no visible row leaves it where it was.
void AppModel::select_dashboard_host(std::string_view host_id) {
  if (host_id.empty() || host_id == kIdleFold) return;
  auto at = find_dashboard_row([host_id](const DashboardNavEntry& r) { return r.host_id == host_id; });
  if (!at && host_id == "hs_primary")
    at = find_dashboard_row([](const DashboardNavEntry& r) { return r.kind == DashboardEntryKind::Primary; });
  if (at) dashboard_selected = *at;
}

// Drops typed text, modes and an armed action, but leaves the pane's open flag, the selection and
// the pins as they are.
void AppModel::clear_dashboard_ui_state() {
  dashboard_search_active = false;
  dashboard_search_text.clear();
  dashboard_rename_active = false;
  dashboard_rename_text.clear();
  dashboard_arm.reset();
  dashboard_compose_active = false;
}

void AppModel::toggle_dashboard_pin_selected() {
  const auto row = selected_dashboard_entry();
  if (!row) return;
  // erase reports how many ids it removed, so one call both tests for the pin and takes it off.
  // Pins are kept by row id, which lets them survive reordering.
  if (dashboard_pins.erase(row->id) != 0) {
    status = "unpinned · " + row->id;
  } else {
    dashboard_pins.insert(row->id);
    status = "pinned · " + row->id;
  }
}

std::string AppModel::dashboard_compose_target_label() const {
  const bool zh = locale_is_zh(locale);
  const auto row = selected_dashboard_entry();
  // No row is selected when the filter hides everything; the label then names the primary session.
  if (!row) return zh ? "主会话" : "primary";
  switch (row->kind) {
    case DashboardEntryKind::Dispatch:
      return zh ? "调度 · 新会话" : "dispatch · new session";
    case DashboardEntryKind::Primary:
      return zh ? "回复 · 主会话" : "reply · primary";
    case DashboardEntryKind::Background:
      return (zh ? "前台+回复 · " : "restore+reply · ") + truncate_to_display_width(row->title, 28);
    case DashboardEntryKind::Worker:
      return (zh ? "工人 · " : "worker · ") + truncate_to_display_width(row->title, 28);
    // Goal and loop rows have no prefix of their own and show their title uncut.
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      break;
  }
  return row->title;
}

}  // namespace model
