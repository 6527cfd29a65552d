// The tasks strip's items: what each source gives, their order, glyphs and
// tags, pruning of finished tasks and the shared dismissal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>

#include "base/utf8.hpp"
#include "support/model_fixture.hpp"
#include "tasks/model_tasks.hpp"

using model_tasks::BgTaskChrome;
using model_tasks::TaskStripItem;
using model_tasks::WorkerPaneRow;
using namespace std::chrono_literals;

namespace {

// Takes the start time from the model's test clock, so ages begin at zero and grow only when a
// test advances it. The returned reference is to the stored row, which lets callers set further
// fields such as dismissed or ended_at on it.
BgTaskChrome& add_task(model::AppModel& m, std::string id, std::string kind, std::string state,
                       std::string title = "") {
  BgTaskChrome row;
  row.task_id = std::move(id);
  row.kind = std::move(kind);
  row.state = std::move(state);
  row.title = std::move(title);
  row.started_at = m.clock.now();
  return m.bg_tasks.emplace_back(std::move(row));
}

// Leaves agent_id empty, in which case the strip item's id is "worker:" plus the name. Tests that
// set agent_id look the item up by that instead.
WorkerPaneRow worker(std::string name, std::string phase, std::string status = "") {
  WorkerPaneRow w;
  w.name = std::move(name);
  w.phase = std::move(phase);
  w.status = std::move(status);
  return w;
}

// Order is kept on purpose: most comparisons with it check the sorting as well as the membership.
std::vector<std::string> ids(const std::vector<TaskStripItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// Null when the id is absent. The pointer is into the given vector, so the list has to outlive it.
const TaskStripItem* find(const std::vector<TaskStripItem>& items, std::string_view id) {
  for (const auto& i : items)
    if (i.id == id) return &i;
  return nullptr;
}

}  // namespace

// Fills each source once, adds one finished task and one idle worker, and then checks both the
// common order and the texts each source derives from its fields.
TEST(TaskStripItems, EverySourceInOneSortedList) {
  auto m = frozen_model();
  m.locale = "en-US";
  add_task(m, "bg-done", "background", "completed", "Done thing");
  add_task(m, "bg-run", "background", "running", "build");
  add_task(m, "bg-perm", "background", "permission", "deploy");
  add_task(m, "mon-1", "monitor", "running", "");
  add_task(m, "bg-fail", "background", "failed", "lint");
  m.worker_rows.push_back(worker("alpha", "working"));
  m.worker_rows.push_back(worker("idle one", "idle", "done"));  // not live
  m.worker_rows.back().agent_id = "a-idle";
  m.route.goal_status = "active";
  m.route.goal_objective = "ship it";
  // The fraction is read out of the text and becomes the goal's progress, 3 of 10.
  m.route.goal_turns = "turn 3/10";
  m.route.loop_status = "degraded";
  m.route.loop_name = "nightly";
  m.route.loop_runs = 2;
  m.route.loop_max_runs = 5;
  m.route.checkpoint_kind = "budget";
  // Three prompts of different kinds still give a single row. It counts them all and has no total,
  // since a queue has no known end.
  m.prompt_queue = {{"q1", "a", model_prompt::PromptQueueKind::User, false},
                    {"q2", "b", model_prompt::PromptQueueKind::Goal, false},
                    {"q3", "c", model_prompt::PromptQueueKind::Auto, false}};

  const auto items = m.task_strip_items();
  // State rank decides first, so the permission request and the failures lead and the finished
  // task ends the list. Within one state the kind comes before the title: bg-run precedes
  // worker:alpha although "build" sorts after "alpha".
  EXPECT_EQ(ids(items), (std::vector<std::string>{"bg-perm", "bg-fail", "checkpoint", "loop:nightly", "bg-run",
                                                  "worker:alpha", "mon-1", "prompt-queue", "goal", "bg-done"}));

  const auto* run = find(items, "bg-run");
  EXPECT_TRUE(run->live);
  EXPECT_TRUE(find(items, "bg-perm")->live);
  EXPECT_FALSE(find(items, "mon-1")->live);  // only the "background" kind is killed
  // An empty title falls back to the task id.
  EXPECT_EQ(find(items, "mon-1")->title, "mon-1");

  const auto* w = find(items, "worker:alpha");
  EXPECT_EQ(w->kind, "worker");
  // The title shows a display word for the phase, "Responding" for "working", while the state is
  // mapped to the common word "running" that sorting and glyphs use.
  EXPECT_EQ(w->title, "alpha — Responding");
  EXPECT_EQ(w->state, "running");

  const auto* goal = find(items, "goal");
  EXPECT_EQ(goal->title, "ship it");
  EXPECT_EQ(goal->detail, "active · turn turn 3/10");
  EXPECT_EQ(goal->progress_done, 3u);
  EXPECT_EQ(goal->progress_total, 10u);

  // Status, runs so far against the maximum, and the command to use are joined into one detail.
  EXPECT_EQ(find(items, "loop:nightly")->detail, "degraded · run 2/5 · /loop run");

  const auto* cp = find(items, "checkpoint");
  EXPECT_EQ(cp->title, "Checkpoint · budget spent");
  EXPECT_EQ(cp->detail, "/checkpoint resume");

  const auto* q = find(items, "prompt-queue");
  EXPECT_EQ(q->title, "Prompt queue · 3");
  EXPECT_EQ(q->state, "queued");
  EXPECT_EQ(q->progress_done, 3u);
  EXPECT_FALSE(q->progress_total);
}

// Only the Chinese locale gets its own texts; Japanese uses the English ones. The command itself
// stays untranslated in both.
TEST(TaskStripItems, CheckpointTextsFollowTheTwoWayLanguageRule) {
  struct Case {
    const char* locale;
    const char* title;
    const char* detail;
  } cases[] = {
      {"en", "Checkpoint · budget spent", "/checkpoint resume"},
      {"zh-CN", "检查点 · 预算用尽", "/checkpoint resume 续跑"},
      {"ja-JP", "Checkpoint · budget spent", "/checkpoint resume"},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.locale = c.locale;
    m.route.checkpoint_kind = "budget";
    const auto items = m.task_strip_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, c.title) << c.locale;
    EXPECT_EQ(items[0].detail, c.detail) << c.locale;
  }
  auto m = frozen_model();
  m.locale = "en";
  // With a blocker but no kind, the checkpoint is still listed and its title says "paused".
  m.route.checkpoint_blocker = "tests red";
  m.route.checkpoint_goal_id = "g-0123456789abc";
  EXPECT_EQ(m.task_strip_items()[0].title, "Checkpoint · paused");
  // The detail joins the blocker, the goal and the command. The goal id is cut to nine characters
  // plus an ellipsis: "g-0123456789abc" becomes "g-0123456…".
  EXPECT_EQ(m.task_strip_items()[0].detail, "tests red · goal g-0123456… · /checkpoint resume");
}

// One live word in either field is enough to list the worker, so a finished status does not hide a
// working phase or the other way round. Case is ignored, and waiting for input or being blocked
// counts as live.
TEST(TaskStripItems, WorkersLiveByPhaseOrStatus) {
  struct Case {
    const char* phase;
    const char* status;
    bool listed;
  } cases[] = {
      {"Working", "done", true},
      {"done", "Active", true},
      {"idle", "done", false},
      {"needs_input", "", true},
      {"", "blocked", true},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.worker_rows.push_back(worker("w", c.phase, c.status));
    EXPECT_EQ(m.task_strip_items().size(), c.listed ? 1u : 0u) << c.phase << "/" << c.status;
  }
}

// Four workers, each showing a different fallback for title, detail, progress or state.
TEST(TaskStripItems, WorkerTitleDetailProgressAndState) {
  auto m = frozen_model();
  // A name of nothing but spaces counts as empty for the title, which then falls back to the id.
  // The id keeps the spaces: "worker:" plus three of them.
  auto spaces = worker("   ", "working");
  auto named = worker("fix tests", "working");
  named.agent_id = "a1";
  // Already contained in the name "fix tests", so the title does not repeat it. The headline of
  // the next worker adds something new and is appended to its name.
  named.headline = "fix";
  // Test counts give progress with a total: 3 passed of 3 + 1 = 4.
  named.tests_passed = 3;
  named.tests_failed = 1;
  named.model = "a-very-long-model-name-here";
  auto lines = worker("writer", "working");
  lines.agent_id = "a2";
  lines.headline = "draft the doc";
  // Without test counts the output lines serve as progress, and no total is known.
  lines.output_lines = 120;
  lines.last_activity = "editing README";
  auto stalled = worker("slow", "working");
  stalled.agent_id = "a3";
  // Overrides the working phase: the item's state becomes "stalled", which has its own sort rank
  // of 1.
  stalled.stalled = true;
  m.worker_rows = {spaces, named, lines, stalled};

  const auto items = m.task_strip_items();
  const auto* s = find(items, "worker:   ");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->title.starts_with("worker:    — ")) << s->title;
  const auto* a1 = find(items, "a1");
  EXPECT_TRUE(a1->title.starts_with("fix tests — ")) << a1->title;
  // With no last activity to show, the detail is the model name, cut to 17 characters plus an
  // ellipsis.
  EXPECT_EQ(a1->detail, "a-very-long-model…");
  EXPECT_EQ(a1->progress_done, 3u);
  EXPECT_EQ(a1->progress_total, 4u);
  const auto* a2 = find(items, "a2");
  EXPECT_TRUE(a2->title.starts_with("writer draft the doc — ")) << a2->title;
  EXPECT_EQ(a2->detail, "editing README");
  EXPECT_EQ(a2->progress_done, 120u);
  EXPECT_FALSE(a2->progress_total);
  const auto* a3 = find(items, "a3");
  EXPECT_EQ(a3->state, "stalled");
  EXPECT_EQ(model_tasks::task_strip_sort_key(*a3).state, 1);
}

// Dismissal and duplicate removal both go by item id alone, whichever source the item comes from.
TEST(TaskStripItems, IdsAreEmittedOnceAndDismissedOnesStayHidden) {
  auto m = frozen_model();
  add_task(m, "g1", "background", "running", "task named like the goal");
  m.route.goal_status = "running";
  // The same id as the task above. Two sources now claim "g1", and only one item may come out.
  m.route.goal_id = "g1";
  EXPECT_EQ(ids(m.task_strip_items()), std::vector<std::string>{"g1"});

  // Unlike a worker's status, the goal's status is compared with its case, so "Active" lists
  // nothing. The tasks are cleared next to make that visible.
  m.route.goal_status = "Active";  // exact words only
  m.bg_tasks.clear();
  EXPECT_TRUE(m.task_strip_items().empty());

  m.route.checkpoint_kind = "pause";
  // No task has this id. The call only records it, and that is enough to keep the checkpoint
  // hidden when its kind is set again.
  m.dismiss_bg_task("checkpoint");
  m.route.checkpoint_kind = "pause";  // the engine keeps reporting it
  EXPECT_TRUE(m.task_strip_items().empty());

  // The queue cannot be hidden.
  m.dismissed_bg_task_ids.insert("prompt-queue");
  m.prompt_queue = {{"q", "t", model_prompt::PromptQueueKind::User, false}};
  EXPECT_EQ(ids(m.task_strip_items()), std::vector<std::string>{"prompt-queue"});
}

// "Beta" is added before "alpha", so arrival order or a comparison with case would give b first.
// The lower-cased titles put a ahead, and the failed task leads despite its title "zzz".
TEST(TaskStripItems, SortKeyTiesOnTheLowerCasedTitle) {
  auto m = frozen_model();
  add_task(m, "b", "background", "running", "Beta");
  add_task(m, "a", "background", "running", "alpha");
  m.prompt_queue = {{"q", "t", model_prompt::PromptQueueKind::User, false}};
  add_task(m, "f", "background", "failed", "zzz");
  add_task(m, "d", "background", "done", "aaa");
  EXPECT_EQ(ids(m.task_strip_items()), (std::vector<std::string>{"f", "a", "b", "prompt-queue", "d"}));
}

// Only the first items are built: they must be those of the whole list, in
// the order a stable sort on (state rank, kind rank, lower-cased title) gives,
// and the counts must cover every item.
TEST(TaskStripItems, TheFirstItemsAreThoseOfTheWholeList) {
  auto m = frozen_model();
  const char* titles[] = {"alpha", "Alpha", "ALPHA", "beta", "_x", "Zeta", "\xc3\xa9t\xc3\xa9", "", "alpha2"};
  const char* states[] = {"running", "RUNNING", "Failed", "permission", "completed", "weird", "Blocked"};
  const char* kinds[] = {"background", "monitor", "agent"};
  // 63 is 7 times 9, so each state meets each title exactly once, with the kinds cycling
  // alongside.
  for (int i = 0; i < 63; ++i)
    add_task(m, "t" + std::to_string(i), kinds[i % 3], states[i % 7], titles[i % 9]);
  // Hides one task, which must be missing from the totals as well as from the items.
  m.bg_tasks.find("t5")->dismissed = true;
  m.worker_rows.push_back(worker("alpha", "working"));
  m.route.goal_status = "active";
  m.prompt_queue = {{"q", "t", model_prompt::PromptQueueKind::User, false}};

  // A limit no list can reach asks for everything; this result is the reference for the limited
  // calls below.
  const auto whole = m.task_strip(SIZE_MAX);
  ASSERT_EQ(whole.total, 65u);  // 62 tasks, the worker, the goal, the queue
  ASSERT_EQ(whole.items.size(), whole.total);
  // The oracle sorts the items in arrival order: tasks, then the others.
  std::vector<TaskStripItem> oracle;
  // Starts from the order in which rows were added, because a stable sort leaves equal keys in
  // that order. Starting from the already sorted items would hide a mistake among ties.
  for (const BgTaskChrome& row : m.bg_tasks)
    if (!row.dismissed) oracle.push_back(*find(whole.items, row.task_id));
  for (const char* id : {"worker:alpha", "goal", "prompt-queue"}) oracle.push_back(*find(whole.items, id));
  std::stable_sort(oracle.begin(), oracle.end(), [](const TaskStripItem& a, const TaskStripItem& b) {
    const auto key = [](const TaskStripItem& i) {
      const auto k = model_tasks::task_strip_sort_key(i);
      // The sort key supplies only the ranks of state and kind. The title has to be lower-cased
      // and added here to complete the comparison.
      return std::tuple(k.state, k.kind, utf8::ascii_lower(i.title));
    };
    return key(a) < key(b);
  });
  EXPECT_EQ(ids(whole.items), ids(oracle));
  const auto active = std::count_if(whole.items.begin(), whole.items.end(), [](const TaskStripItem& i) {
    return model_tasks::task_strip_state_active(i.state);
  });
  // The count made while building has to agree with asking each finished item in turn.
  EXPECT_EQ(whole.active, static_cast<std::size_t>(active));

  // From none to more than there are. A limit of 0 returns no items but still the full counts, so
  // the counts cannot be taken from the items returned.
  for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{17}, whole.total,
                                  whole.total + 9}) {
    const auto part = m.task_strip(limit);
    EXPECT_EQ(part.total, whole.total) << limit;
    EXPECT_EQ(part.active, whole.active) << limit;
    // The limit is capped at the total so that the end iterator stays inside the list when the
    // limit is 9 too high.
    const std::vector<TaskStripItem> prefix(whole.items.begin(),
                                            whole.items.begin() + static_cast<std::ptrdiff_t>(std::min(limit, whole.total)));
    EXPECT_EQ(part.items, prefix) << limit;
  }
}

// The limit is inclusive: at exactly 12 s the task is still shown, and one millisecond later it is
// gone.
TEST(TaskStripItems, FinishedTasksLeaveTwelveSecondsAfterTheirEnd) {
  auto m = frozen_model();
  // Start and end are the same instant, so the age shown after the first advance is 12 s.
  add_task(m, "t", "background", "completed").ended_at = m.clock.now();
  m.clock.advance(12s);
  EXPECT_FALSE(m.prune_task_strip_rows());
  EXPECT_EQ(m.task_strip_items().size(), 1u);
  EXPECT_EQ(m.task_strip_items()[0].age, "12s");
  m.clock.advance(1ms);
  EXPECT_TRUE(m.task_strip_items().empty());  // hidden before the rows are pruned
  // Listing only hides the row and leaves it stored. It goes with the next prune, which returns
  // true when it removed something and false when there was nothing left to do.
  EXPECT_EQ(m.bg_tasks.size(), 1u);
  EXPECT_TRUE(m.prune_task_strip_rows());
  EXPECT_TRUE(m.bg_tasks.empty());
  EXPECT_FALSE(m.prune_task_strip_rows());
}

// Workers carry no start time here, so their age depends on the moment a prune first saw them
// live.
TEST(TaskStripItems, WorkerAgeRunsFromFirstSeenAndRestartsAfterAGap) {
  auto m = frozen_model();
  m.worker_rows.push_back(worker("w", "working"));
  // Records the first sighting. It has to run before the clock moves, or the 61.5 s would not be
  // counted.
  m.prune_task_strip_rows();
  m.clock.advance(61500ms);
  // Part seconds are dropped: 61.5 s reads "1m 1s".
  EXPECT_EQ(m.task_strip_items()[0].age, "1m 1s");
  m.worker_rows[0].phase = "done";
  // Forgets the sighting, as the worker is no longer live. The next live phase then counts from
  // its own start and gives 2 s, not 63.
  m.prune_task_strip_rows();
  EXPECT_TRUE(m.worker_first_seen.empty());
  m.worker_rows[0].phase = "working";
  m.prune_task_strip_rows();
  m.clock.advance(2s);
  EXPECT_EQ(m.task_strip_items()[0].age, "2s");
}

// The result tells the caller whether the dismissed task was still live, which holds only for
// unfinished tasks of the "background" kind. Whatever the answer, the row is removed and its id
// remembered.
TEST(TaskStripItems, DismissalReportsLiveBackgroundTasks) {
  struct Case {
    const char* kind;
    const char* state;
    bool live;
  } cases[] = {
      {"background", "running", true},  {"background", "permission", true}, {"background", "completed", false},
      {"monitor", "running", false},    {"agent", "running", false},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    add_task(m, "t", c.kind, c.state);
    // Shows that only the named row is removed.
    add_task(m, "other", "background", "running");
    EXPECT_EQ(m.dismiss_bg_task("t"), c.live) << c.kind << "/" << c.state;
    ASSERT_EQ(m.bg_tasks.size(), 1u);
    EXPECT_EQ(m.bg_tasks[0].task_id, "other");
    EXPECT_TRUE(m.dismissed_bg_task_ids.contains("t"));
  }
  auto m = frozen_model();
  EXPECT_FALSE(m.dismiss_bg_task("nothing"));
  // An unknown id is remembered too, so an item that turns up under it later stays hidden.
  EXPECT_TRUE(m.dismissed_bg_task_ids.contains("nothing"));
}

// Left out are other kinds, the state word "dismissed", the dismissed flag and ids in the shared
// set. A completed task is still offered, so d stays beside a.
TEST(TaskStripItems, TaskSwitcherEntriesAreLiveBackgroundRows) {
  auto m = frozen_model();
  add_task(m, "a", "background", "running");
  add_task(m, "b", "monitor", "running");
  add_task(m, "c", "background", "dismissed");
  add_task(m, "d", "background", "completed");
  add_task(m, "e", "background", "running").dismissed = true;
  add_task(m, "f", "background", "running");
  m.dismissed_bg_task_ids.insert("f");
  std::vector<std::string> got;
  for (const auto* row : m.task_switcher_entries()) got.push_back(row->task_id);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "d"}));
}

// Table checks of the helpers, called directly without a model.
TEST(TaskStripHelpers, GlyphsTagsFractionsAndCheckpointLabels) {
  const auto t = theme::theme();
  struct Glyph {
    const char* state;
    std::uint64_t tick;
    const char* glyph;
    std::size_t slot;
    bool bold;
  } glyphs[] = {
      {"completed", 0, "◆", 12, false}, {"failed", 0, "×", 14, true},  {"degraded", 0, "◇", 13, false},
      {"stalled", 0, "⚠", 13, true},    {"running", 0, "⠋", 10, false}, {"running", 13, "⠸", 10, false},
      {"Running", 0, "·", 7, false},    {"", 0, "·", 7, false},
  };
  for (const auto& g : glyphs) {
    // State words are matched with their case: "running" gets the spinner, whose glyph changes
    // with the tick, while "Running" falls through to the plain dot like an empty state. Failed
    // and stalled are the bold ones, and no case sets a background colour.
    const auto [glyph, style] = model_tasks::task_strip_status_glyph(g.state, g.tick, t);
    EXPECT_EQ(glyph, g.glyph) << g.state;
    EXPECT_EQ(style.fg, t.slot(g.slot)) << g.state;
    EXPECT_EQ(termui::has(style.add_modifier, termui::Modifier::Bold), g.bold) << g.state;
    EXPECT_FALSE(style.bg) << g.state;
  }

  EXPECT_EQ(model_tasks::task_strip_kind_tag("background", "en"), "bg");
  // No Japanese tag for this kind, so the upper-case "BG" is used, in contrast to the lower-case
  // English one. An empty locale gives the Chinese tag.
  EXPECT_EQ(model_tasks::task_strip_kind_tag("background", "ja-JP"), "BG");
  EXPECT_EQ(model_tasks::task_strip_kind_tag("background", ""), "后台");
  EXPECT_EQ(model_tasks::task_strip_kind_tag("monitor", "ja"), "監視");
  EXPECT_EQ(model_tasks::task_strip_kind_tag("queue", "en"), "");

  using Fraction = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // Leading text and a plus sign are accepted. Rejected are a zero total, which could not be
  // divided by, spaces around the slash, and 4294967296, one more than 32 bits can hold. A count
  // above its total, as in 12/5, passes unchanged.
  const std::pair<const char*, Fraction> fractions[] = {
      {"turn 3/10", std::pair{3u, 10u}}, {"+4/8", std::pair{4u, 8u}}, {"3/0", std::nullopt},
      {"a/b", std::nullopt},             {"4 / 8", std::nullopt},     {"12/5", std::pair{12u, 5u}},
      {"", std::nullopt},                {"4294967296/9", std::nullopt},
  };
  for (const auto& [text, want] : fractions) EXPECT_EQ(model_tasks::parse_turns_fraction(text), want) << text;

  EXPECT_EQ(model_tasks::checkpoint_kind_label("laziness", "en"), "under-delivery");
  EXPECT_EQ(model_tasks::checkpoint_kind_label("laziness", "zh-CN"), "偷工");
  // A kind without a label is returned as it is, in either language.
  EXPECT_EQ(model_tasks::checkpoint_kind_label("custom", "zh-CN"), "custom");
}

// A total of zero makes "3/0" unusable, so the evidence count 7 becomes the progress without a
// total. With no objective set, the title is built from the status.
TEST(TaskStripItems, GoalWithoutFractionFallsBackToEvidence) {
  auto m = frozen_model();
  m.route.goal_status = "active";
  m.route.goal_turns = "3/0";
  m.route.goal_evidence = 7;
  const auto items = m.task_strip_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].title, "Goal · active");
  EXPECT_EQ(items[0].progress_done, 7u);
  EXPECT_FALSE(items[0].progress_total);
}
