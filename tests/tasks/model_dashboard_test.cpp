// The Agent Dashboard's rows: every kind from a rich model, hosted sessions
// folding into their tasks, the filter, both orders and the selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "support/model_fixture.hpp"
#include "support/tasks_fixture.hpp"
#include "tasks/model_tasks.hpp"

using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using model_tasks::DashboardStatusBucket;
using namespace std::chrono_literals;

using tasks_fixture::add_task;

namespace {

// Fields not passed in, such as peek and killable, keep their defaults, so a test that needs them
// sets them on the returned row before putting it into host_rows.
model::HostRosterRow host(std::string id, std::string kind, std::string title = "", bool pinned = false) {
  model::HostRosterRow h;
  h.host_id = std::move(id);
  h.kind = std::move(kind);
  h.title = std::move(title);
  h.pinned = pinned;
  return h;
}

// Keeps the order of the rows, so one comparison with a list of ids checks both which rows exist
// and how they are sorted.
std::vector<std::string> ids(const std::vector<DashboardNavEntry>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

// The pointer refers into the vector passed in and is null when no row has the id. A call on a
// temporary list is fine while the result is used within the same expression, as the age and token
// checks do; to keep the pointer longer, the list has to be stored in a variable first.
const DashboardNavEntry* find(const std::vector<DashboardNavEntry>& rows, std::string_view id) {
  for (const auto& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

// With no session, model or task set, the two fixed rows remain and the unknown values show as a
// dash. Only zh-CN gets translated texts here; ja-JP falls back to the English ones.
TEST(DashboardEntries, AFreshModelHasTheDispatchAndPrimaryRows) {
  struct Case {
    const char* locale;
    const char* dispatch;
    const char* primary;
    const char* state;
  } cases[] = {
      {"en", "[+ New Agent]", "primary · —", "Idle"},
      {"zh-CN", "[+ 新建会话]", "主会话 · —", "空闲"},
      {"ja-JP", "[+ New Agent]", "primary · —", "Idle"},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.locale = c.locale;
    const auto rows = m.dashboard_nav_entries();
    // Must stop the test on failure, because the checks below index rows 0 and 1.
    ASSERT_EQ(rows.size(), 2u) << c.locale;
    EXPECT_EQ(rows[0].title, c.dispatch) << c.locale;
    EXPECT_EQ(rows[1].title, c.primary) << c.locale;
    EXPECT_EQ(rows[1].state, c.state) << c.locale;
    // The detail joins the model and the state, so an unset model gives "— · Idle" in English.
    EXPECT_EQ(rows[1].detail, std::string("— · ") + c.state) << c.locale;
    EXPECT_EQ(rows[1].model, "—");
    EXPECT_EQ(rows[1].status_bucket, DashboardStatusBucket::Idle);
    EXPECT_TRUE(rows[1].tokens.empty() && rows[1].age.empty() && rows[1].peek.empty());
  }
}

// One model holds every source at once, so that the order across kinds is checked along with the
// texts of each row. Fields are set close to their limits to show shortening, fallbacks and
// hiding.
TEST(DashboardEntries, EveryKindFromARichModel) {
  auto m = frozen_model();
  m.locale = "en";
  m.running = true;
  // The title of the primary row carries only the first ten characters: "sess-0123456789" becomes
  // "sess-01234".
  m.session_id = "sess-0123456789";
  m.route.model = "an-extremely-long-model-name";
  m.route.ctx_window = 200000;
  m.route.goal_status = "Completed";  // only the exact lower-case words hide it
  m.route.goal_objective = "ship";
  m.route.goal_evidence = 2;
  m.route.loop_status = "armed";
  m.route.loop_id = "L1";
  model::Block user;
  user.id = "u1";
  user.kind = model::BlockKind::User;
  // The peek is the first line with text, trimmed: the leading blank line is skipped, the spaces
  // around "fix the build" go, and "more" is left out.
  user.body = "\n  fix the build  \nmore";
  m.blocks.push_back(user);
  // Arrives after the user block, yet the primary row must still peek at the user's text: a later
  // system notice does not replace it.
  model::Block note;
  note.id = "n1";
  note.kind = model::BlockKind::System;
  note.title = "system notice";
  m.blocks.push_back(note);
  add_task(m, "t-perm", "permission", "deploy");
  // An empty title makes the row fall back to the task id, which is checked below as "t-done".
  add_task(m, "t-done", "completed", "");
  // Two ways for a task to be hidden: the dismissed flag on a running row, and on the next line
  // the state word "dismissed" with the flag unset. Neither id may appear in the expected list.
  add_task(m, "t-gone", "running", "gone").dismissed = true;
  add_task(m, "t-dis", "dismissed", "dis");
  model_tasks::WorkerPaneRow w;
  w.name = "reviewer";
  w.phase = "working";
  w.agent_id = "a-1";
  // Each counter becomes one part of the worker's peek, joined by dots in a fixed order: output
  // lines, removed and added lines, failed tests, then the headline.
  w.output_lines = 40;
  w.lines_removed = 3;
  w.lines_added = 5;
  w.tests_failed = 2;
  w.headline = "review the diff";
  m.worker_rows.push_back(w);
  // Moved only after the tasks exist, so that their age becomes 3725 s = 1 h 2 min 5 s. The
  // seconds are dropped once hours are shown, hence "1h 2m".
  m.clock.advance(3725s);

  const auto rows = m.dashboard_nav_entries();
  // Dispatch, primary and worker rows lead whatever their state. The others are ordered by state
  // group, which puts the task waiting for permission first and the finished one last.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"dispatch", "primary", "worker:reviewer", "bg:t-perm", "loop",
                                                  "goal", "bg:t-done"}));
  const auto* p = find(rows, "primary");
  EXPECT_EQ(p->title, "primary · sess-01234");
  // A long model name is cut to 17 characters plus an ellipsis.
  EXPECT_EQ(p->model, "an-extremely-long…");
  // The window is known but no usage was reported, so the dash stands for the used part.
  EXPECT_EQ(p->tokens, "—/200k");
  EXPECT_EQ(p->peek, "fix the build");
  EXPECT_TRUE(p->live);
  EXPECT_EQ(p->status_bucket, DashboardStatusBucket::Work);

  const auto* perm = find(rows, "bg:t-perm");
  EXPECT_TRUE(perm->live);
  EXPECT_EQ(perm->age, "1h 2m");
  // The host id of a task row is "hs_bg_" plus the task id. Hosted sessions fold into their task,
  // and selection by host finds it, through this same form.
  EXPECT_EQ(perm->host_id, "hs_bg_t-perm");
  EXPECT_EQ(perm->detail, "background · permission");
  EXPECT_EQ(perm->status_bucket, DashboardStatusBucket::Need);
  EXPECT_FALSE(find(rows, "bg:t-done")->live);
  EXPECT_EQ(find(rows, "bg:t-done")->title, "t-done");

  const auto* wr = find(rows, "worker:reviewer");
  EXPECT_TRUE(wr->nested);
  EXPECT_EQ(wr->peek, "40 lines · −3 +5 · ✗2 tests · review the diff");
  // The status keeps its spelling in the detail, and the evidence count of 2 is added as "2 ev".
  EXPECT_EQ(find(rows, "goal")->detail, "goal · Completed · 2 ev");
  // With only an id set for the loop, the id serves as its title.
  EXPECT_EQ(find(rows, "loop")->title, "L1");
}

// Ages switch format at a full minute: 59 s stays "59s", while 60 s reads "1m 0s" with the zero
// seconds kept.
TEST(DashboardEntries, BackgroundAgesAndContextTokens) {
  struct Age {
    std::chrono::seconds after;
    const char* age;
  } ages[] = {{59s, "59s"}, {60s, "1m 0s"}, {3725s, "1h 2m"}};
  for (const auto& a : ages) {
    // A fresh model for each case, since advancing the same clock again would add up the ages.
    auto m = frozen_model();
    add_task(m, "t", "running", "t");
    m.clock.advance(a.after);
    EXPECT_EQ(find(m.dashboard_nav_entries(), "bg:t")->age, a.age);
  }
  auto m = frozen_model();
  // Without a window the used count stands alone, cut to one decimal: 12345 gives "12.3k".
  m.route.ctx_used = 12345;
  EXPECT_EQ(find(m.dashboard_nav_entries(), "primary")->tokens, "12.3k");
  // A used count of zero is treated as unknown and shown as a dash, not as "0/200k".
  m.route.ctx_used = 0;
  m.route.ctx_window = 200000;
  EXPECT_EQ(find(m.dashboard_nav_entries(), "primary")->tokens, "—/200k");
}

// A session whose host id names a listed task gives that task its title and pin instead of a row
// of its own. Sessions without such a task stay as "host:" rows.
TEST(DashboardEntries, HostedSessions) {
  auto m = frozen_model();
  m.locale = "en";
  add_task(m, "t1", "running", "task one");
  auto promoted = host("hs_bg_t1", "promoted_bg", "renamed", true);
  // No task t9 exists, so this session has nothing to fold into and keeps its own row.
  auto orphan = host("hs_bg_t9", "promoted_bg", "");
  // Asks for a pin, which the fold row must not take: it stays unpinned and sorts last.
  auto fold = host("hs_idle_fold", "fold", "3 idle", true);
  fold.peek = "folded";
  auto other = host("hs_x", "agent", "side job");
  // What makes the session's row live, as checked at the end of the test.
  other.killable = true;
  m.host_rows = {host("hs_primary", "primary", "", true), promoted, orphan, fold, other};

  const auto rows = m.dashboard_nav_entries();
  // The pin puts bg:t1 ahead of host:hs_bg_t9, although its title "renamed" sorts after
  // "hs_bg_t9". The pinned primary session marks the primary row and adds no second one.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"dispatch", "primary", "bg:t1", "host:hs_bg_t9", "host:hs_x",
                                                  "host:hs_idle_fold"}));
  EXPECT_TRUE(find(rows, "primary")->pinned);
  const auto* t1 = find(rows, "bg:t1");
  EXPECT_EQ(t1->title, "renamed");
  EXPECT_TRUE(t1->pinned);
  const auto* o = find(rows, "host:hs_bg_t9");
  // The key drops the prefix of the host id: "hs_bg_t9" gives "t9", and the fold's "hs_idle_fold"
  // gives "idle_fold". The empty title falls back to the whole host id.
  EXPECT_EQ(o->key, "t9");
  EXPECT_EQ(o->title, "hs_bg_t9");
  EXPECT_EQ(o->state, "idle");
  EXPECT_EQ(o->status_bucket, DashboardStatusBucket::Work);  // from the empty phase as received
  const auto* f = find(rows, "host:hs_idle_fold");
  EXPECT_FALSE(f->pinned);
  EXPECT_EQ(f->key, "idle_fold");
  EXPECT_EQ(f->status_bucket, DashboardStatusBucket::Idle);
  EXPECT_TRUE(find(rows, "host:hs_x")->live);
}

// Covers how a state word maps to a bucket, how one row matches a query, and how the model applies
// its own search text.
TEST(DashboardFilter, BucketsAndQueries) {
  using K = DashboardEntryKind;
  using B = DashboardStatusBucket;
  // Case does not matter in the state words. The kind is passed too; a blocked primary row counts
  // as Idle, and an empty state counts as Work.
  const std::tuple<const char*, K, B> buckets[] = {
      {"Working", K::Primary, B::Work}, {"Restoring", K::Primary, B::Work}, {"blocked", K::Primary, B::Idle},
      {"permission", K::Background, B::Need}, {"Error", K::Worker, B::Fail}, {"Done", K::Worker, B::Idle},
      {"", K::Goal, B::Work},
  };
  for (const auto& [state, kind, want] : buckets) EXPECT_EQ(model_tasks::dashboard_status_bucket(state, kind), want) << state;

  auto m = frozen_model();
  m.locale = "zh-CN";
  // The two tasks carry "fix" in different places: t1 in its detail, t2 only in its state
  // "fixing". That is what separates the "#" query from the plain one below.
  add_task(m, "t1", "permission", "deploy").detail = "Fix the deploy";
  add_task(m, "t2", "fixing", "other").detail = "unrelated";
  m.host_rows = {host("hs_idle_fold", "fold", "idle sessions")};
  const auto rows = m.dashboard_nav_entries();
  const auto matching = [&](std::string_view q) {
    std::vector<std::string> out;
    for (const auto& r : rows)
      if (r.matches_filter(q)) out.push_back(r.id);
    return out;
  };
  // Blank text, or a prefix with nothing after it, filters nothing out.
  EXPECT_EQ(matching("   ").size(), rows.size());
  EXPECT_EQ(matching("a:").size(), rows.size());
  EXPECT_EQ(matching("#").size(), rows.size());
  EXPECT_EQ(matching("A:prim"), std::vector<std::string>{"primary"});
  EXPECT_EQ(matching("a:idle"), std::vector<std::string>{"host:hs_idle_fold"});
  // "s:" looks at the state group, so "need" finds the task whose state word is "permission". The
  // query word stays English under the zh-CN locale.
  EXPECT_EQ(matching("s:need"), std::vector<std::string>{"bg:t1"});
  // "#" ignores the state text and so misses t2, while the plain "fix" below finds both tasks.
  EXPECT_EQ(matching("#fix"), std::vector<std::string>{"bg:t1"});
  EXPECT_EQ(matching("fix"), (std::vector<std::string>{"bg:t1", "bg:t2"}));

  auto en = frozen_model();
  en.locale = "en";
  // No single field of the primary row reads "— idle": its title and model end in the dash, its
  // state is "Idle", and its detail has a dot in between. The match needs the fields joined by a
  // space and compared without case.
  en.dashboard_search_text = "— idle";
  EXPECT_EQ(ids(en.dashboard_nav_entries()), std::vector<std::string>{"primary"});
}

// The titles run against the state order, so the two orders differ in where bg:a ("zeta", needs
// input) lands: before the running tasks by state, at the end by name.
TEST(DashboardOrder, ByStateAndByName) {
  auto m = frozen_model();
  add_task(m, "a", "needs input", "zeta");
  add_task(m, "b", "failed", "yak");
  // Pins are stored by row id, prefix included. This one keeps the failed task ahead of bg:a in
  // both orders.
  m.dashboard_pins.insert("bg:b");
  add_task(m, "c", "running", "beta");
  add_task(m, "d", "running", "Alpha");
  add_task(m, "e", "running", "ab");
  add_task(m, "f", "running", "abc");
  model_tasks::WorkerPaneRow w;
  w.name = "w";
  w.phase = "done";
  m.worker_rows.push_back(w);
  // The finished worker still precedes the tasks, as kind outranks state. Running tasks follow
  // their lower-cased titles: "ab" before its extension "abc", then "Alpha", then "beta".
  EXPECT_EQ(ids(m.dashboard_nav_entries()), (std::vector<std::string>{"dispatch", "primary", "worker:w", "bg:b",
                                                                      "bg:a", "bg:e", "bg:f", "bg:d", "bg:c"}));
  m.dashboard_group_by_name = true;
  EXPECT_EQ(ids(m.dashboard_nav_entries()), (std::vector<std::string>{"dispatch", "primary", "worker:w", "bg:b",
                                                                      "bg:e", "bg:f", "bg:d", "bg:c", "bg:a"}));
}

// Only the rows asked for are built: every window and every search must
// agree with the whole list, and the whole list be a stable sort of the rows
// in arrival order by kind, pin, state group (unless by name) and lower-cased
// title.
TEST(DashboardOrder, WindowsAreSlicesOfTheWholeList) {
  auto m = frozen_model();
  m.locale = "en";
  // Chosen to expose a wrong comparison: the three spellings of alpha tie once lower-cased, "_x"
  // sorts before "Zeta" only when the Z is lower-cased, and the accented title has bytes that
  // ASCII lower-casing leaves alone.
  const char* titles[] = {"alpha", "Alpha", "ALPHA", "beta", "_x", "Zeta", "\xc3\xa9t\xc3\xa9", "", "shard"};
  const char* states[] = {"running", "RUNNING", "Failed", "permission", "completed", "weird", "blocked"};
  // Seven states and nine titles have no common divisor, so the pairs repeat only after 63 tasks,
  // and 150 tasks give each pair at least twice. The repeats create real ties, which show whether
  // the sort is stable.
  for (int i = 0; i < 150; ++i) add_task(m, "t" + std::to_string(i), states[i % 7], titles[i % 9]);
  // Hidden by the flag on the row, while t4 on the next line is hidden only through the shared set
  // of ids. Both have to work.
  m.bg_tasks.find("t3")->dismissed = true;
  m.dismissed_bg_task_ids.insert("t4");
  m.dashboard_pins = {"bg:t7", "bg:t30", "host:hs_x"};
  tasks_fixture::add_worker(m, "Beta", "working");
  tasks_fixture::add_worker(m, "alpha", "done");
  m.route.goal_status = "running";
  m.route.loop_status = "armed";
  // The sessions for t11 and t12 fold into their tasks. The one for t3 names a hidden task and
  // therefore stays a row of its own.
  m.host_rows = {host("hs_bg_t11", "promoted_bg", "zz renamed", true), host("hs_bg_t3", "promoted_bg", "orphan"),
                 host("hs_bg_t12", "promoted_bg", ""), host("hs_x", "agent", "alpha side"),
                 host("hs_idle_fold", "fold", "2 idle")};

  // Written out by hand so that the expected order does not depend on the model's sort. t4 has to
  // be skipped by id because its row carries no flag, and the two folded sessions are left out.
  std::vector<std::string> arrival = {"dispatch", "primary"};
  for (const auto& row : m.bg_tasks)
    if (!row.dismissed && row.task_id != "t4") arrival.push_back("bg:" + row.task_id);
  for (const char* id : {"worker:Beta", "worker:alpha", "goal", "loop", "host:hs_bg_t3", "host:hs_x",
                         "host:hs_idle_fold"})
    arrival.push_back(id);

  for (const bool by_name : {false, true}) {
    for (const char* filter : {"", "alpha", "a:shard", "s:fail", "#renamed"}) {
      m.dashboard_group_by_name = by_name;
      m.dashboard_search_text = filter;
      const std::string what = std::string(by_name ? "by name" : "by state") + " / " + filter;
      const auto whole = m.dashboard_nav_entries();
      ASSERT_EQ(m.dashboard_row_count(), whole.size()) << what;

      // The filter is lifted to fetch the candidate rows and then put back, because the window,
      // index and count calls below work on the filtered list.
      m.dashboard_search_text.clear();
      const auto unfiltered = m.dashboard_nav_entries();
      m.dashboard_search_text = filter;
      std::vector<DashboardNavEntry> oracle;
      for (const std::string& id : arrival) {
        const auto* row = find(unfiltered, id);
        ASSERT_TRUE(row) << id;
        // Contents come from the model's own unfiltered rows, so this test proves selection and
        // order; the texts of the rows are checked in the other tests.
        if (row->matches_filter(filter)) oracle.push_back(*row);
      }
      const auto rank = [](DashboardEntryKind k) {
        return k == DashboardEntryKind::Dispatch ? 0 : k == DashboardEntryKind::Primary ? 1
                                                   : k == DashboardEntryKind::Worker    ? 2
                                                                                        : 3;
      };
      std::stable_sort(oracle.begin(), oracle.end(), [&](const DashboardNavEntry& a, const DashboardNavEntry& b) {
        const auto key = [&](const DashboardNavEntry& e) {
          // The pin is negated because false sorts before true, which puts pinned rows first. The
          // state group compares by the enum's declared order, and a constant 0 takes it out of
          // play when sorting by name.
          return std::tuple(rank(e.kind), !e.pinned, by_name ? 0 : static_cast<int>(e.status_bucket),
                            utf8::ascii_lower(e.title));
        };
        return key(a) < key(b);
      });
      EXPECT_EQ(whole, oracle) << what;

      for (const auto& [first, count] : std::vector<std::pair<std::size_t, std::size_t>>{
               {0, 1}, {1, 1}, {5, 3}, {whole.size() - 1, 1}, {whole.size() - 2, 9}, {whole.size(), 1}}) {
        const std::size_t end = std::min(first + count, whole.size());
        // A start beyond the end must give an empty window: with one row in the list, {5, 3} has
        // its end cut to 1 and its start too.
        const std::vector<DashboardNavEntry> slice(whole.begin() + static_cast<std::ptrdiff_t>(std::min(first, end)),
                                                   whole.begin() + static_cast<std::ptrdiff_t>(end));
        EXPECT_EQ(m.dashboard_nav_entries(first, count), slice) << what << " @" << first;
      }
      std::vector<DashboardNavEntry> beside;
      for (const auto& e : whole)
        if (!e.id.starts_with("bg:")) beside.push_back(e);
      // The same rows in the same order, with only the "bg:" ones removed and the filter still
      // applied.
      EXPECT_EQ(m.dashboard_rows_beside_tasks(), beside) << what;
      // The index returned is the position in the filtered, sorted list, so it can be used
      // directly as a selection. No match gives an empty result.
      for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(m.find_dashboard_row([&](const DashboardNavEntry& e) { return e.id == whole[i].id; }), i) << what;
      EXPECT_FALSE(m.find_dashboard_row([](const DashboardNavEntry&) { return false; })) << what;
    }
  }
  // The promoted session renames and pins its task; one naming a hidden task keeps its own row.
  m.dashboard_search_text.clear();
  const auto rows = m.dashboard_nav_entries();
  const auto* t11 = find(rows, "bg:t11");
  ASSERT_TRUE(t11);
  EXPECT_EQ(t11->title, "zz renamed");
  EXPECT_TRUE(t11->pinned);
}

// The selection is an index into the filtered list, so each change of search or focus has to bring
// it back onto a row. The steps build on each other, and their order matters.
TEST(DashboardSelection, ClampOpenAndSelectByHost) {
  auto m = frozen_model();
  m.locale = "en";
  add_task(m, "t1", "running", "one");
  m.dashboard_selected = 7;
  m.clamp_task_switcher_selected();
  // There are three rows (dispatch, primary, the task), so 7 is cut to the last index, 2. An empty
  // list gives 0 with no selected entry, and the compose label then falls back to "primary".
  EXPECT_EQ(m.dashboard_selected, 2u);
  m.dashboard_search_text = "nothing matches this";
  m.clamp_task_switcher_selected();
  EXPECT_EQ(m.dashboard_selected, 0u);
  EXPECT_FALSE(m.selected_dashboard_entry());
  EXPECT_EQ(m.dashboard_compose_target_label(), "primary");

  // Opening aims at the primary row, or row 0 when a search removed it.
  m.dashboard_search_text = "one";
  m.todos_pane_open = true;
  m.open_task_switcher();
  EXPECT_TRUE(m.dashboard_open && m.tasks_expanded);
  EXPECT_FALSE(m.todos_pane_open);
  EXPECT_EQ(m.dashboard_selected, 0u);
  m.dashboard_search_text.clear();
  m.open_task_switcher();
  EXPECT_EQ(m.dashboard_selected, 1u);
  EXPECT_EQ(m.dashboard_compose_target_label(), "reply · primary");

  m.select_dashboard_host("hs_bg_t1");
  // The task has no roster row here; its derived host id "hs_bg_t1" is enough to find it.
  EXPECT_EQ(m.dashboard_selected, 2u);
  EXPECT_EQ(m.dashboard_compose_target_label(), "restore+reply · one");
  // Neither this id nor the next has a row in this model, so the selection stays where it was.
  m.select_dashboard_host("hs_idle_fold");
  m.select_dashboard_host("hs_unknown");
  EXPECT_EQ(m.dashboard_selected, 2u);
  m.select_dashboard_host("hs_primary");
  EXPECT_EQ(m.dashboard_selected, 1u);

  // An attached session takes precedence over the primary row when the switcher opens.
  m.attached_host_id = "hs_bg_t1";
  m.open_task_switcher();
  EXPECT_EQ(m.dashboard_selected, 2u);

  m.dashboard_search_active = true;
  m.dashboard_rename_text = "x";
  m.dashboard_arm = std::pair{std::string("bg:t1"), m.clock.now()};
  // Drops the search mode, the rename text and the armed row, but must leave the dashboard itself
  // open.
  m.clear_dashboard_ui_state();
  EXPECT_FALSE(m.dashboard_search_active || m.dashboard_arm);
  EXPECT_TRUE(m.dashboard_rename_text.empty());
  EXPECT_TRUE(m.dashboard_open);
}

TEST(DashboardSelection, ARosterKeepsTheSelectedRowByIdThenFollowsTheAttachedHost) {
  auto m = frozen_model();
  m.locale = "en";
  add_task(m, "t1", "running", "one");
  add_task(m, "t2", "running", "two");
  m.dashboard_selected = 3;
  // Rows are dispatch, primary, "one", "two", so index 3 is t2. Stop here if not, as the moves
  // below start from it.
  ASSERT_EQ(m.selected_dashboard_entry()->id, "bg:t2");
  // A pinned hosted session sorts ahead of the tasks: the selection moves with its row.
  const auto roster = [](const char* attached) {
    // Braces of key and value pairs make a JSON object, and the extra pair around them makes
    // "sessions" an array with one entry.
    return nlohmann::json{{"attachedId", attached},
                          {"sessions", {{{"hostId", "hs_side"}, {"kind", "agent"}, {"title", "side"}, {"pinned", true}}}}};
  };
  m.apply_a2p("host.roster", roster(""));
  EXPECT_EQ(m.selected_dashboard_entry()->id, "bg:t2");
  // The pinned session takes index 2 and pushes both tasks down by one, so t2 moves from 3 to 4.
  EXPECT_EQ(m.dashboard_selected, 4u);
  // The sessions are the same as before; only the attached id changes, and that alone moves the
  // selection off t2.
  m.apply_a2p("host.roster", roster("hs_side"));
  EXPECT_EQ(m.selected_dashboard_entry()->id, "host:hs_side");
}
