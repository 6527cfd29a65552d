#pragma once
// Rows of background tasks and parallel workers that the model holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time_source.hpp"
#include "config/theme.hpp"
#include "termui/style.hpp"

namespace model_tasks {

// One background task, monitor or sub-agent run.
struct BgTaskChrome {
  std::string task_id;
  std::string kind;  // "background", "monitor", "worker" or the engine's word
  std::string title;
  std::string detail;
  std::string state;  // "running", "permission", "completed", "failed", ...
  std::string session_id;
  std::optional<std::uint32_t> progress_done;
  std::optional<std::uint32_t> progress_total;
  std::optional<std::uint64_t> tokens;  // largest count reported so far
  time_source::Instant started_at{};
  std::optional<time_source::Instant> ended_at;  // none while it runs
  bool dismissed = false;
  std::optional<bool> outcome;  // none while running; true when it ended well

  friend bool operator==(const BgTaskChrome&, const BgTaskChrome&) = default;
};

// One parallel worker of "parallel.roster".
struct WorkerPaneRow {
  std::string name;
  std::string phase;
  std::string status;
  std::string headline;
  std::string model;
  std::string isolation;
  std::string failure_reason;
  std::string updated_at;
  std::uint64_t output_bytes = 0;
  std::string worktree_path;
  bool stalled = false;
  std::string agent_id;
  std::uint32_t output_lines = 0;
  std::uint32_t tests_passed = 0;
  std::uint32_t tests_failed = 0;
  std::string verify_summary;
  std::string last_activity;
  std::uint32_t lines_added = 0;
  std::uint32_t lines_removed = 0;
  std::optional<std::uint64_t> tokens;  // output tokens

  friend bool operator==(const WorkerPaneRow&, const WorkerPaneRow&) = default;
};

// One row of the tasks strip, derived from the model on every build.
struct TaskStripItem {
  std::string id;    // background task id, worker id, goal/loop id, "checkpoint" or "prompt-queue"
  std::string kind;  // the engine's task kind, or "worker", "goal", "loop", "checkpoint", "queue"
  std::string title;
  std::string detail;
  std::string state;
  std::string age;  // time since start, "" when unknown or under a second
  std::optional<std::uint64_t> tokens;
  std::optional<std::uint32_t> progress_done;
  std::optional<std::uint32_t> progress_total;
  bool live = false;  // a running background task: closing it kills it

  friend bool operator==(const TaskStripItem&, const TaskStripItem&) = default;
};

// The strip's first items in order and counts of them all: thousands of
// tasks are ranked where they are, and only the items asked for are built.
struct TaskStrip {
  std::vector<TaskStripItem> items;  // the first ones, in order
  std::size_t total = 0;             // every item the strip lists
  std::size_t active = 0;            // those running or waiting on the user
};

// Where an item sorts: state rank (needs-the-user first, done last), kind
// rank, then the title with ASCII letters compared case-folded.
struct TaskStripSortKey {
  std::uint8_t state = 0;
  std::uint8_t kind = 0;
  std::string_view title;
  friend bool operator<(const TaskStripSortKey& a, const TaskStripSortKey& b);
};
TaskStripSortKey task_strip_sort_key(const TaskStripItem& item);
// Running, or waiting on the user: what the expanded strip counts as active.
bool task_strip_state_active(std::string_view state);
// The status glyph of a state word (a spinner frame while running) and its colour.
std::pair<std::string_view, termui::Style> task_strip_status_glyph(std::string_view state, std::uint64_t tick,
                                                                   const theme::Theme& t);
// "goal", "loop", "worker", "monitor", "bg" in the locale's words; "" for other kinds.
std::string_view task_strip_kind_tag(std::string_view kind, std::string_view locale);
// "turn 3/10" → (3, 10): the last word holding "/"; none for a total of 0.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_turns_fraction(std::string_view text);
// "budget" → "budget spent" ("预算用尽" in Chinese); unknown kinds unchanged.
std::string checkpoint_kind_label(std::string_view kind, std::string_view locale);

// What a dashboard row stands for; sorted Dispatch, Primary, Worker, then the rest.
enum class DashboardEntryKind : std::uint8_t { Dispatch = 0, Primary = 1, Background = 2, Worker = 3, Goal = 4, Loop = 5 };
// State groups, in display order.
enum class DashboardStatusBucket : std::uint8_t { Need = 0, Fail = 1, Work = 2, Idle = 3 };

// One Agent Dashboard row, derived from the model on every build.
struct DashboardNavEntry {
  std::string id;   // "dispatch", "primary", "bg:" task, "worker:" name, "goal", "loop", "host:" host id
  std::string key;  // the target's own key (session, task, worker or host id)
  std::string title;
  std::string state;
  std::string detail;
  std::string session_id;  // a worker's agent id
  std::string host_id;     // "hs_primary", "hs_bg_" task, a roster id; empty for dispatch, workers, goal, loop
  std::string tokens;      // context figures, primary only
  std::string model;
  std::string age;
  std::string peek;  // the line under the selected row
  bool pinned = false;
  bool live = false;
  DashboardEntryKind kind = DashboardEntryKind::Dispatch;
  DashboardStatusBucket status_bucket = DashboardStatusBucket::Work;
  bool nested = false;  // a worker, drawn under its parent

  // "a:" agent names, "s:" states and state groups, "#" texts, else every text.
  bool matches_filter(std::string_view query) const;

  friend bool operator==(const DashboardNavEntry&, const DashboardNavEntry&) = default;
};

DashboardStatusBucket dashboard_status_bucket(std::string_view state, DashboardEntryKind kind);

}  // namespace model_tasks
