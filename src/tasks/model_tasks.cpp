// The tasks strip's items: background tasks, live workers, the goal, the
// loop, a checkpoint and the prompt queue in one ordered list, derived from
// the model whenever it is needed; and the dismissal the strip and the
// dashboard share.

#include "tasks/model_tasks.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_set>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "tasks/model_workers.hpp"

namespace model_tasks {
namespace {

using strings::equals_any;

// Derives the strip from the model on demand and looks after the rows behind it. task_strip
// gathers the visible tasks as pointers and everything else as items, ranks them all by state,
// kind and title, and builds task items only for the places asked for. Ages of workers come from
// worker_first_seen, which only prune_task_strip_rows fills and trims, so pruning has to run for
// those ages to advance. dismiss_bg_task records an id in the set that task_strip and the
// Dashboard both consult, then prunes at once.
std::uint8_t kind_rank(std::string_view kind) {
  if (kind == "background") return 0;
  if (equals_any(kind, {"agent", "worker"})) return 1;
  if (kind == "monitor") return 2;
  if (kind == "checkpoint") return 3;
  if (kind == "queue") return 4;
  if (kind == "goal") return 5;
  if (kind == "loop") return 6;
  // Unknown kinds sort behind the known ones within the same state rank.
  return 7;
}

// `s` equals one of the lower-case `words` once its ASCII letters are folded.
bool iequals_any(std::string_view s, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [s](std::string_view w) { return utf8::ascii_lower_compare(s, w) == 0; });
}

// The first match wins, so the order of the tests matters. A blocked checkpoint ranks 0, any other
// checkpoint 1. A goal in state "completed" ranks 3, not 5, because its kind is tested before the
// finished states. Unknown states get 4, still ahead of finished work.
std::uint8_t state_rank(std::string_view kind, std::string_view state) {
  if (iequals_any(state, {"blocked", "needs_input", "needs-input", "permission"})) return 0;
  if (kind == "checkpoint" ||
      iequals_any(state, {"stalled", "failed", "infrastructure_fail", "degraded", "error", "timeout", "crashed"}))
    return 1;
  if (kind == "queue" || iequals_any(state, {"running", "active", "working", "queued", "launched", "starting"}))
    return 2;
  if (equals_any(kind, {"goal", "loop"})) return 3;
  if (iequals_any(state, {"done", "idle", "completed", "stopped"})) return 5;
  return 4;
}

// A task's key is taken from its row, without building its item.
TaskStripSortKey sort_key(std::string_view kind, std::string_view state, std::string_view title) {
  // The key holds a view of the title, so the row or item it came from must stay in place while
  // the key is in use.
  return {state_rank(kind, state), kind_rank(kind), title};
}

}  // namespace

// The lower key sorts first: urgency, then kind, then title. Titles that differ only in ASCII case
// are equal here, which is why task_strip adds a tie-break of its own.
bool operator<(const TaskStripSortKey& a, const TaskStripSortKey& b) {
  if (a.state != b.state) return a.state < b.state;
  if (a.kind != b.kind) return a.kind < b.kind;
  return utf8::ascii_lower_compare(a.title, b.title) < 0;
}

TaskStripSortKey task_strip_sort_key(const TaskStripItem& item) {
  return sort_key(item.kind, item.state, item.title);
}

// Narrower than the ranks above: "queued" ranks with running work but isn't counted as active, so
// the prompt queue's item adds to the strip's total only.
bool task_strip_state_active(std::string_view state) {
  return equals_any(state, {"needs_input", "permission", "running", "working", "blocked", "stalled"});
}

// Only the last list animates: `tick` picks the spinner frame modulo ten, so tick 23 shows frame
// 3, "⠸". Unknown states get a plain dot.
std::pair<std::string_view, termui::Style> task_strip_status_glyph(std::string_view state, std::uint64_t tick,
                                                                   const theme::Theme& t) {
  static constexpr std::array<std::string_view, 10> kSpinner = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
  const termui::Style fg;
  if (equals_any(state, {"done", "completed"})) return {"◆", fg.with_fg(t.slot(12))};
  if (equals_any(state, {"error", "failed", "crashed", "timeout", "infrastructure_fail"}))
    return {"×", fg.with_fg(t.slot(14)).bold()};
  if (equals_any(state, {"pause", "paused", "cancel", "cancelled", "canceled", "killed", "budget", "stopped", "laziness",
                         "degraded", "stagnation"}))
    return {"◇", fg.with_fg(t.slot(13))};
  if (equals_any(state, {"blocked", "stalled", "permission", "needs_input", "needs-input"}))
    return {"⚠", fg.with_fg(t.slot(13)).bold()};
  if (equals_any(state, {"active", "queued", "running", "working", "launched", "starting"}))
    return {kSpinner[tick % kSpinner.size()], fg.with_fg(t.slot(10))};
  return {"·", fg.with_fg(t.slot(7))};
}

// Locales are matched by prefix, so "en-US" counts as "en", and a locale that is neither English
// nor Japanese gets the Chinese tag. Kinds missing from the table, such as "queue", give an empty
// view. The views point at static text and stay valid after the call.
std::string_view task_strip_kind_tag(std::string_view kind, std::string_view locale) {
  struct Tag {
    std::string_view kind, zh, en, ja;
  };
  static constexpr Tag kTags[] = {
      {"goal", "目标", "goal", "goal"},          {"loop", "循环", "loop", "loop"},
      {"worker", "工人", "worker", "worker"},    {"monitor", "监视", "monitor", "監視"},
      {"background", "后台", "bg", "BG"},
  };
  for (const Tag& tag : kTags) {
    if (tag.kind != kind) continue;
    if (locale.starts_with("en")) return tag.en;
    if (locale.starts_with("ja")) return tag.ja;
    return tag.zh;
  }
  return {};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_turns_fraction(std::string_view text) {
  text = utf8::trim(text);
  if (text.empty()) return std::nullopt;
  std::string_view word = text;
  // The last word with a slash wins, so "turn 3/10" gives 3 and 10, and so does "1/2 then 3/10".
  // Without a slash the whole text is kept, and the search below then finds none.
  for (std::string_view w : strings::split_white_space(text))
    if (strings::contains(w, "/")) word = w;
  const auto slash = word.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto done = strings::parse_unsigned<std::uint32_t>(utf8::trim(word.substr(0, slash)));
  const auto total = strings::parse_unsigned<std::uint32_t>(utf8::trim(word.substr(slash + 1)));
  // A zero total is refused, so a returned pair always has a usable denominator.
  if (!done || !total || *total == 0) return std::nullopt;
  return std::pair{*done, *total};
}

std::string checkpoint_kind_label(std::string_view kind, std::string_view locale) {
  struct Label {
    std::string_view kind, en, zh;
  };
  static constexpr Label kLabels[] = {
      {"pause", "paused", "已暂停"},
      {"budget", "budget spent", "预算用尽"},
      {"cancel", "cancelled", "已取消"},
      {"failed", "failed", "失败"},
      {"laziness", "under-delivery", "偷工"},
      {"stagnation", "no progress", "无进展"},
      {"infrastructure_fail", "infrastructure", "基础设施故障"},
  };
  for (const Label& l : kLabels)
    if (l.kind == kind) return std::string(model::locale_is_zh(locale) ? l.zh : l.en);
  // An unknown kind serves as its own label.
  return std::string(kind);
}

}  // namespace model_tasks

namespace model {
namespace {

using model_tasks::BgTaskChrome;
using model_tasks::TaskStripItem;
using model_tasks::WorkerPaneRow;
using selection::truncate_to_display_width;
using strings::equals_any;

constexpr auto kFinishedStays = std::chrono::seconds(12);

// Strictly longer: a row that ended exactly 12 seconds ago still shows. A row without an end time
// never expires. task_strip and prune_task_strip_rows share this test, so a row hidden for its age
// is also one that pruning removes.
bool finished_long_ago(const BgTaskChrome& row, Instant now) {
  return row.ended_at && now - *row.ended_at > kFinishedStays;
}

// Phase or status alone is enough, so a worker whose phase says "done" stays live while its status
// is "running". Both are lower-cased first because the words in the lists are.
bool worker_is_live(const WorkerPaneRow& w) {
  const std::string phase = utf8::ascii_lower(w.phase);
  const std::string status = utf8::ascii_lower(w.status);
  return equals_any(phase, {"queued", "working", "running", "pending", "blocked", "starting", "needs_input"}) ||
         equals_any(status, {"queued", "active", "working", "running", "pending", "blocked", "needs_input"});
}

// task_strip and prune_task_strip_rows must both use this id, as it is the key under which a
// worker's first-seen time is kept.
std::string worker_id(const WorkerPaneRow& w) { return w.agent_id.empty() ? "worker:" + w.name : w.agent_id; }

TaskStripItem worker_item(const WorkerPaneRow& w, std::string id, std::string age) {
  const std::string_view label = model_tasks::worker_phase_label(w);
  std::string name(utf8::trim(w.name));
  // Has to come before `id` is moved into the item below.
  if (name.empty()) name = id;
  const std::string_view headline = utf8::trim(w.headline);
  // The headline is added only if the name doesn't already contain it, so the title doesn't say
  // the same thing twice.
  if (!headline.empty() && headline != w.name && !strings::contains(name, headline))
    name += " " + truncate_to_display_width(headline, 36);

  TaskStripItem item;
  item.id = std::move(id);
  item.kind = "worker";
  item.title = truncate_to_display_width(name, 48) + " — " + std::string(label);
  if (!w.model.empty())
    item.detail = truncate_to_display_width(w.model, 18);
  else
    item.detail = truncate_to_display_width(w.last_activity, 28);
  // Test results come first: 7 passed and 1 failed show as 7 of 8. Without tests the number of
  // output lines is given, with no total.
  if (const std::uint32_t tests = w.tests_passed + w.tests_failed; tests != 0) {
    item.progress_done = w.tests_passed;
    item.progress_total = tests;
  } else if (w.output_lines != 0) {
    item.progress_done = w.output_lines;
  }
  // A stall overrides what the label says. The label is otherwise turned into the state words that
  // state_rank and the glyphs know: "Needs input" becomes "permission", which ranks first. Other
  // labels pass the raw phase on.
  if (w.stalled)
    item.state = "stalled";
  else if (label == "Done")
    item.state = "completed";
  else if (label == "Failed")
    item.state = "failed";
  else if (equals_any(label, {"Running", "Working", "Thinking", "Responding"}))
    item.state = "running";
  else if (label == "Needs input")
    item.state = "permission";
  else
    item.state = w.phase;
  item.age = std::move(age);
  item.tokens = w.tokens;
  return item;
}

// Used for both the sort key and the finished item, so an untitled task is sorted by the id it is
// shown under.
std::string_view task_title(const BgTaskChrome& row) { return row.title.empty() ? row.task_id : row.title; }

TaskStripItem task_item(const BgTaskChrome& row, Instant now) {
  TaskStripItem item;
  item.id = row.task_id;
  item.kind = row.kind;
  item.title = task_title(row);
  item.detail = row.detail;
  item.state = row.state;
  item.age = classic_telemetry::format_duration_instant(row.started_at, now);
  item.tokens = row.tokens;
  item.progress_done = row.progress_done;
  item.progress_total = row.progress_total;
  // Only background tasks that are running or waiting for permission count as live, the same test
  // dismiss_bg_task applies.
  item.live = row.kind == "background" && equals_any(row.state, {"running", "permission"});
  return item;
}

std::string loop_detail(const model_route::RouteStatus& r) {
  const std::string& status = r.loop_status;
  const bool degraded = status == "degraded";
  std::string runs;
  if (r.loop_runs) {
    runs = " · run " + std::to_string(*r.loop_runs);
    // A maximum of zero is treated like none: run 3 reads " · run 3", and with a maximum of 10 " ·
    // run 3/10".
    if (r.loop_max_runs && *r.loop_max_runs != 0) runs += "/" + std::to_string(*r.loop_max_runs);
  }
  return status + runs + (degraded ? " · /loop run" : "");
}

std::string checkpoint_detail(const model_route::RouteStatus& r, bool zh) {
  std::string detail = truncate_to_display_width(r.checkpoint_blocker, 40);
  // A blocker "disk full" with goal "g1" gives "disk full · goal g1 · /checkpoint resume"; without
  // a blocker the leading separator is dropped as well.
  if (!r.checkpoint_goal_id.empty())
    detail += (detail.empty() ? "goal " : " · goal ") + truncate_to_display_width(r.checkpoint_goal_id, 10);
  if (detail.empty()) return zh ? "/checkpoint resume 续跑" : "/checkpoint resume";
  return detail + " · /checkpoint resume";
}

}  // namespace

// The counts cover everything visible whatever the limit; the limit only bounds how many items are
// returned. Where ids clash the earlier source wins: tasks, then workers, goal, loop, checkpoint
// and queue.
model_tasks::TaskStrip AppModel::task_strip(std::size_t limit) const {
  const Instant now = clock.now();
  const bool zh = locale_is_zh(locale);
  const auto shown = [&](const BgTaskChrome& row) {
    // The age test hides an old finished row even before a prune has removed it.
    return !row.dismissed && !dismissed_bg_task_ids.contains(row.task_id) && !finished_long_ago(row, now);
  };
  // Background tasks may number tens of thousands: they are counted and
  // ranked in place, and only those asked for become items.
  std::vector<const BgTaskChrome*> tasks;
  for (const BgTaskChrome& row : bg_tasks)
    if (shown(row)) tasks.push_back(&row);
  std::vector<TaskStripItem> items;
  // Ids taken by an item: a task's row is found by its id, the few others
  // are kept here.
  std::unordered_set<std::string> emitted;
  const auto taken = [&](const std::string& id) {
    const BgTaskChrome* row = bg_tasks.find(id);
    return (row && shown(*row)) || emitted.contains(id);
  };
  const auto emit = [&](const std::string& id) { emitted.insert(id); };
  // Dismissal works by id, so workers, the goal, the loop and the checkpoint can be hidden through
  // the same set as tasks.
  const auto hidden = [&](const std::string& id) { return dismissed_bg_task_ids.contains(id) || taken(id); };

  for (const WorkerPaneRow& w : worker_rows) {
    if (!worker_is_live(w)) continue;
    std::string id = worker_id(w);
    if (hidden(id)) continue;
    const auto seen = worker_first_seen.find(id);
    emit(id);
    // A worker that no prune has recorded yet counts from `now`, so its age starts at zero.
    const Instant since = seen == worker_first_seen.end() ? now : seen->second;
    items.push_back(worker_item(w, std::move(id), classic_telemetry::format_duration_instant(since, now)));
  }

  // Only these two statuses give the goal an item; the Dashboard's own test lets more through.
  if (equals_any(route.goal_status, {"active", "running"})) {
    std::string id = route.goal_id.empty() ? "goal" : route.goal_id;
    if (!hidden(id)) {
      TaskStripItem item;
      item.kind = "goal";
      item.title = route.goal_objective.empty() ? "Goal · " + route.goal_status : route.goal_objective;
      item.detail = route.goal_turns.empty() ? route.goal_status : route.goal_status + " · turn " + route.goal_turns;
      // Turns such as "3/10" give a progress of 3 out of 10. When they can't be read as a
      // fraction, the evidence count is shown without a total.
      if (const auto fraction = model_tasks::parse_turns_fraction(route.goal_turns)) {
        item.progress_done = fraction->first;
        item.progress_total = fraction->second;
      } else {
        item.progress_done = route.goal_evidence;
      }
      item.state = route.goal_status;
      // The id is recorded before it is moved into the item; the other way round would record a
      // moved-from string.
      emit(id);
      item.id = std::move(id);
      items.push_back(std::move(item));
    }
  }

  if (equals_any(route.loop_status, {"armed", "active", "paused", "running", "waiting", "degraded", "scheduled"})) {
    // Falls back from the id to the name and then to a fixed word, so the loop can be dismissed
    // even when it has neither.
    std::string id = !route.loop_id.empty()     ? route.loop_id
                     : !route.loop_name.empty() ? "loop:" + route.loop_name
                                                : std::string("loop");
    if (!hidden(id)) {
      TaskStripItem item;
      item.kind = "loop";
      item.title = route.loop_name.empty() ? "Loop · " + route.loop_status : route.loop_name;
      item.detail = loop_detail(route);
      item.progress_done = route.loop_runs;
      item.progress_total = route.loop_max_runs;
      item.state = route.loop_status;
      emit(id);
      item.id = std::move(id);
      items.push_back(std::move(item));
    }
  }

  if ((!route.checkpoint_kind.empty() || !route.checkpoint_blocker.empty()) && !hidden("checkpoint")) {
    const std::string kind = route.checkpoint_kind.empty() ? std::string("pause") : route.checkpoint_kind;
    TaskStripItem item;
    item.id = "checkpoint";
    item.kind = "checkpoint";
    item.title = (zh ? "检查点 · " : "Checkpoint · ") + model_tasks::checkpoint_kind_label(kind, locale);
    item.detail = checkpoint_detail(route, zh);
    // The checkpoint's kind doubles as its state, so the glyph follows the reason: "failed" gives
    // "×", "pause" gives "◇".
    item.state = kind;
    emit(item.id);
    items.push_back(std::move(item));
  }

  // The queue cannot be hidden: only an id already taken skips it.
  if (!prompt_queue.empty() && !taken("prompt-queue")) {
    const auto n = static_cast<std::uint32_t>(prompt_queue.size());
    TaskStripItem item;
    item.id = "prompt-queue";
    item.kind = "queue";
    item.title = (zh ? "提示队列 · " : "Prompt queue · ") + std::to_string(n);
    item.detail = model_prompt::format_prompt_queue_subtitle(prompt_queue, zh);
    item.state = "queued";
    item.progress_done = n;
    items.push_back(std::move(item));
  }

  model_tasks::TaskStrip strip;
  strip.total = tasks.size() + items.size();
  // The bool adds 0 or 1. Both sums run before the limit is looked at, so a limit of 0 gives the
  // counts without any sorting.
  for (const BgTaskChrome* row : tasks) strip.active += model_tasks::task_strip_state_active(row->state);
  for (const TaskStripItem& item : items) strip.active += model_tasks::task_strip_state_active(item.state);
  if (limit == 0) return strip;

  // Tasks first, then the other items, each at its place in that order:
  // the place breaks ties, so the first `limit` are those of a full sort.
  struct Ranked {
    model_tasks::TaskStripSortKey key;
    std::size_t place;
    // Once the ranks are equal the titles are compared a single time and the result used for both
    // less and equal; going through the key's own operator would need a second comparison to
    // detect a tie.
    bool operator<(const Ranked& o) const {
      if (key.state != o.key.state || key.kind != o.key.kind) return key < o.key;
      const int title = utf8::ascii_lower_compare(key.title, o.key.title);
      return title != 0 ? title < 0 : place < o.place;
    }
  };
  std::vector<Ranked> ranked;
  ranked.reserve(strip.total);
  // `place` also says where an entry lives: below tasks.size() it indexes `tasks`, above that
  // `items`. With 5 tasks, place 7 is items[2].
  for (std::size_t i = 0; i < tasks.size(); ++i)
    ranked.push_back({model_tasks::sort_key(tasks[i]->kind, tasks[i]->state, task_title(*tasks[i])), i});
  for (std::size_t i = 0; i < items.size(); ++i)
    ranked.push_back({model_tasks::task_strip_sort_key(items[i]), tasks.size() + i});
  // Clamped to the size, so a limit of SIZE_MAX means everything and doesn't run past the end.
  const auto first = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ranked.size()));
  // Orders only the first `limit` entries. The rest are left in no particular order and are not
  // read again.
  std::partial_sort(ranked.begin(), first, ranked.end());

  strip.items.reserve(static_cast<std::size_t>(first - ranked.begin()));
  // Items may be moved out only now: the sort keys view their titles, and sorting is over. Each
  // place occurs once, so no item is moved twice.
  for (auto r = ranked.begin(); r != first; ++r)
    strip.items.push_back(r->place < tasks.size() ? task_item(*tasks[r->place], now)
                                                  : std::move(items[r->place - tasks.size()]));
  return strip;
}

std::vector<TaskStripItem> AppModel::task_strip_items() const { return task_strip(SIZE_MAX).items; }

// Returns whether task rows were erased; changes to the workers' clocks are not reported. Erasing
// goes by the row's flag and age, not by the set of dismissed ids.
bool AppModel::prune_task_strip_rows() {
  const Instant now = clock.now();
  const std::size_t erased =
      bg_tasks.erase_if([now](const BgTaskChrome& row) { return row.dismissed || finished_long_ago(row, now); });

  // A worker that stops being live starts a fresh clock when it comes back.
  std::unordered_set<std::string> live;
  for (const WorkerPaneRow& w : worker_rows) {
    if (!worker_is_live(w)) continue;
    std::string id = worker_id(w);
    // try_emplace leaves an existing time alone, so a worker's age keeps counting across calls.
    worker_first_seen.try_emplace(id, now);
    live.insert(std::move(id));
  }
  std::erase_if(worker_first_seen, [&live](const auto& entry) { return !live.contains(entry.first); });
  return erased != 0;
}

// The id is recorded even when no task has it, which is how other strip items get dismissed. The
// result tells whether this call dismissed a background task that was still live, so repeating it
// for the same row gives false.
bool AppModel::dismiss_bg_task(std::string_view task_id) {
  dismissed_bg_task_ids.emplace(task_id);
  bool live = false;
  if (BgTaskChrome* row = bg_tasks.find(task_id)) {
    // Must be read before the flag is set, as it depends on the flag, and before the prune below,
    // which erases the row that `row` points to.
    live = !row->dismissed && row->kind == "background" && equals_any(row->state, {"running", "permission"});
    row->dismissed = true;
  }
  prune_task_strip_rows();
  return live;
}

// Finished tasks stay in this list until they are pruned, as no age is checked here. The pointers
// lead into bg_tasks, so they should not be kept across a prune or a dismissal.
std::vector<const BgTaskChrome*> AppModel::task_switcher_entries() const {
  std::vector<const BgTaskChrome*> out;
  for (const BgTaskChrome& row : bg_tasks)
    if (!row.dismissed && !dismissed_bg_task_ids.contains(row.task_id) && row.kind == "background" &&
        row.state != "dismissed")
      out.push_back(&row);
  return out;
}

}  // namespace model
