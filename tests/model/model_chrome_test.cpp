// The chrome rebuild and its delivery ribbon.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "model/model.hpp"
#include "support/request_box.hpp"

using model::AppModel;
using Lines = std::vector<std::string>;

namespace {

// The fake environment is in place while the model is constructed and goes away on return, so the
// rows start from the same settings. Width 120 leaves the tables' ordinary lines uncut; rows about
// width or language override these fields afterwards.
AppModel fresh_model(std::string locale = "en") {
  env::ScopedFake fake;
  AppModel m;
  m.locale = std::move(locale);
  m.width = 120;
  return m;
}

// Returns a copy of the lines, while m.chrome_lines still holds the same result for checks that
// read the model directly.
Lines rebuilt(AppModel& m) {
  m.rebuild_battlefield_chrome();
  return m.chrome_lines;
}

// One row of a chrome table: how to set the model up, and the lines expected.
struct ChromeCase {
  // Runs on a fresh model before the rebuild, so it may override the width and locale that
  // fresh_model chose.
  std::function<void(AppModel&)> set;
  Lines lines;
  const char* why;
};

// Taking the array by reference lets N be deduced from the table, so adding a row needs no count.
// Each row gets its own model, and why names the row that failed.
template <std::size_t N>
void expect_chrome(const ChromeCase (&cases)[N]) {
  for (const auto& c : cases) {
    AppModel m = fresh_model();
    c.set(m);
    EXPECT_EQ(rebuilt(m), c.lines) << c.why;
  }
}

// The defaults describe a finished turn with nothing to report: ok, clean, verification passed and
// no attention text, which yields no line. Passing ok as false clears clean too; rows that need a
// mixed state set the fields afterwards.
model_outcome::LastOutcomeChrome outcome(std::string attention = "", bool ok = true) {
  model_outcome::LastOutcomeChrome o;
  o.needs_you = std::move(attention);
  o.ok = ok;
  o.clean = ok;
  o.verify_status = "passed";
  return o;
}

model_tasks::WorkerPaneRow worker(std::string name, std::string phase, std::string activity, bool stalled = false) {
  model_tasks::WorkerPaneRow w;
  w.name = std::move(name);
  w.phase = std::move(phase);
  w.last_activity = std::move(activity);
  w.stalled = stalled;
  return w;
}

// The keys flag has to be set, because a request without it gets the "Request waiting" line
// instead of the choice hints. The nested braces build {"questions": [{"question": "Q?"}]}, an
// array holding one object.
void ask_question(AppModel& m) {
  m.pending_permission.emplace();
  m.permission_has_keys = true;
  m.pending_permission->tool = "AskUserQuestion";
  m.pending_permission->input = nlohmann::json{{"questions", {{{"question", "Q?"}}}}};
}

// The rows fix an order of precedence: a pending request comes first, a track choice beats the
// plain workers' line, and attention text comes from the last outcome. Attention that reports an
// interruption, transport trouble or a missing verification gives no ribbon. Long attention is cut
// to 42 columns, the ellipsis included: 60 x's become 41 plus "…".
TEST(DeliveryRibbon, PicksTheOneLineToActOn) {
  const ChromeCase cases[] = {
      {[](AppModel&) {}, {}, "nothing pending"},
      {ask_question, {"◇ Your move · ↑↓ choose · Enter confirm · Esc skip"}, "question"},
      {[](AppModel& m) {
         ask_question(m);
         m.locale = "zh-CN";
       },
       {"◇ 你的回合 · ↑↓ 选择 · Enter 确认 · Esc 跳过"},
       "question, Chinese"},
      {[](AppModel& m) {
         // A tool other than the question and the form gets the y/a/n letters. The "a" is there
         // because always_allow_hint is left at its default; the next row turns it off and the
         // hint shrinks to y/n.
         m.pending_permission.emplace();
         m.pending_permission->tool = "Bash";
         m.permission_has_keys = true;
       },
       {"⚠ Permission pending · y/a/n"},
       "tool permission"},
      {[](AppModel& m) {
         m.pending_permission.emplace();
         m.pending_permission->tool = "Bash";
         m.pending_permission->always_allow_hint = false;
         m.permission_has_keys = true;
       },
       {"⚠ Permission pending · y/n"},
       "tool permission without always"},
      {[](AppModel& m) {
         m.pending_permission.emplace();
         m.pending_permission->tool = "McpElicitation";
         m.permission_has_keys = true;
       },
       {"◇ Your move · ↑↓ navigate · Enter · Esc cancel"},
       "form"},
      {[](AppModel& m) {
         // The keys flag is left unset here, so the prompt keeps the typing and the line tells how
         // to reach the request. Tab is offered since the box has been up for a while.
         m.screen = Screen::Session;
         m.pending_permission.emplace();
         m.pending_permission->tool = "Bash";
         test_support::box_shown_a_while(m);
       },
       {"⚠ Request waiting · Tab to answer · typing goes to the prompt"},
       "a request the prompt keeps the keys from"},
      {[](AppModel& m) {
         // Same situation with the box shown at this very moment: the Tab hint is withheld until
         // Tab would work.
         m.screen = Screen::Session;
         m.pending_permission.emplace();
         m.permission_shown_at = m.clock.now();
       },
       {"⚠ Request waiting"},
       "a request just come up: Tab does not turn yet"},
      {[](AppModel& m) { m.route.workers_needs_input = 2; },
       {"⚠ Jobs · needs input · 2 · Enter panel · Ctrl+B jobs · or type"},
       "workers waiting"},
      {[](AppModel& m) {
         // The track question is recognised from the text of next. It takes the one line
         // available, and the waiting workers are folded into it as "also 2 job(s)" rather than
         // lost.
         m.route.workers_needs_input = 2;
         m.last_outcome = outcome();
         m.last_outcome->next = "Which track? 1. safe 2. fast";
       },
       {"◇ Your move · reply 1–4 · also 2 job(s) · Enter panel"},
       "track choice and workers"},
      {[](AppModel& m) {
         // Density text is searched for a track question as well, in Chinese too, and plain "zh"
         // selects the same language as "zh-CN". With no workers waiting the longer hint is used.
         m.last_outcome = outcome();
         m.last_outcome->density = "哪一个方向";
         m.locale = "zh";
       },
       {"◇ 你的回合 · 回复 1/2/3/4 选 track（或自定义）"},
       "track choice"},
      {[](AppModel& m) { m.last_outcome = outcome(); }, {}, "no attention"},
      {[](AppModel& m) { m.last_outcome = outcome("Approve the deploy"); },
       {"◇ Needs attention · Approve the deploy"},
       "attention"},
      {[](AppModel& m) { m.last_outcome = outcome(std::string(60, 'x')); },
       {"◇ Needs attention · " + std::string(41, 'x') + "…"},
       "attention cut to 42 columns"},
      {[](AppModel& m) { m.last_outcome = outcome("Turn INTERRUPTED by user"); }, {}, "interrupted"},
      {[](AppModel& m) { m.last_outcome = outcome("upstream timeout"); }, {}, "transport trouble"},
      {[](AppModel& m) { m.last_outcome = outcome("unverified"); }, {}, "unverified nag"},
      {[](AppModel& m) { m.last_outcome = outcome("n/a"); }, {"⚠ 作业 · 待输入 · n/a"}, "placeholder attention"},
      {[](AppModel& m) {
         // The blocker's text reappears in the attention except for its lower-case first letter.
         // The comparison is case-sensitive, so this does not count as a restatement and the
         // ordinary attention line stays.
         m.last_outcome = outcome("Needs approval for the deploy job");
         m.last_outcome->blockers = "needs approval for the deploy";
       },
       {"◇ Needs attention · Needs approval for the deploy job"},
       "blocker differs in case"},
      {[](AppModel& m) {
         // With matching case the attention contains the blocker, and the line changes to the job
         // wording, which is Chinese even under the "en" locale.
         m.last_outcome = outcome("Needs approval for the deploy job");
         m.last_outcome->blockers = "Needs approval for the deploy";
       },
       {"⚠ 作业 · 待输入 · Needs approval for the deploy job"},
       "attention restates the blocker"},
  };
  for (const auto& c : cases) {
    AppModel m = fresh_model();
    c.set(m);
    // The ribbon is computed straight from the model's state, with no rebuild beforehand, and the
    // arguments 2 and 0 must give the same lines.
    EXPECT_EQ(m.delivery_ribbon_lines(2), c.lines) << c.why;
    EXPECT_EQ(m.delivery_ribbon_lines(0), c.lines) << c.why;
  }
}

// The rebuild puts the ribbon first, then a separate needs-input line, then the parallel summary.
// The separate line is dropped when the ribbon already speaks of the waiting workers. Its wording
// is Chinese in either locale, while the summary is English in either.
TEST(ChromeRebuild, NeedsInputLines) {
  const ChromeCase cases[] = {
      {[](AppModel& m) { m.route.workers_needs_input = 2; },
       {"⚠ Jobs · needs input · 2 · Enter panel · Ctrl+B jobs · or type",
        "◆ parallel 0/2 done · 2 needs input · /parallel"},
       "an English ribbon line is not repeated in Chinese"},
      {[](AppModel& m) {
         // The locale changes the ribbon alone. Waiting workers count towards the total, hence 0/2
         // done with nobody working or finished.
         m.locale = "zh-CN";
         m.route.workers_needs_input = 2;
       },
       {"⚠ 作业 · 待输入 · 2 · 回车面板 · Ctrl+B 作业条 · 或直接输入",
        "◆ parallel 0/2 done · 2 needs input · /parallel"},
       "Chinese ribbon line"},
      {[](AppModel& m) {
         // The question occupies the ribbon, so the workers need their own line. It shows
         // workers_line when that is set, in place of a plain count.
         ask_question(m);
         m.route.workers_needs_input = 1;
         m.route.workers_line = "1ni/0w/0d";
       },
       {"◇ Your move · ↑↓ choose · Enter confirm · Esc skip", "⚠ 作业 · 待输入 · 1ni/0w/0d · 回车 → 面板",
        "◆ parallel 0/1 done · 1 needs input · /parallel"},
       "a question leaves room for the workers' line"},
      {[](AppModel& m) {
         // With no workers_line the text falls back to the count, "3 decision(s)", and at width 59
         // the trailing Enter hint is left out.
         ask_question(m);
         m.route.workers_needs_input = 3;
         m.width = 59;
       },
       {"◇ Your move · ↑↓ choose · Enter confirm · Esc skip", "⚠ 作业 · 待输入 · 3 decision(s)",
        "◆ parallel 0/3 done · 3 needs input · /parallel"},
       "narrow width"},
      {[](AppModel& m) {
         // A workers_line that reports an interruption suppresses the needs-input line, yet the
         // summary still counts the three workers.
         ask_question(m);
         m.route.workers_needs_input = 3;
         m.route.workers_line = "Interrupted";
       },
       {"◇ Your move · ↑↓ choose · Enter confirm · Esc skip", "◆ parallel 0/3 done · 3 needs input · /parallel"},
       "interrupted workers"},
      {[](AppModel& m) { m.last_outcome = outcome("Approve the deploy"); },
       {"◇ Needs attention · Approve the deploy", "⚠ 作业 · 待输入 · Approve the deploy"},
       "outcome attention"},
      {[](AppModel& m) {
         // The cancelled turn loses the second line, but the ribbon is unaffected because it does
         // not depend on terminal_word here.
         m.last_outcome = outcome("Approve the deploy");
         m.last_outcome->terminal_word = "cancelled";
       },
       {"◇ Needs attention · Approve the deploy"},
       "no second line for an interrupted turn"},
  };
  expect_chrome(cases);
}

// These sections appear in the order route error, overview, then modes. The modes depend on the
// layout and on the minimal flag.
TEST(ChromeRebuild, RouteOverviewAndModes) {
  const ChromeCase cases[] = {
      {[](AppModel& m) { m.route.route_health = "error"; }, {"× route error"}, "error without a summary"},
      {[](AppModel& m) {
         // The summary is cut to 11 characters plus the ellipsis. With the 16-column prefix the
         // line comes to 28 columns, more than W, so the finished line is not cut a second time.
         m.width = 30;  // W = 26, the summary gets 12 columns
         m.route.route_health = "error";
         m.route.route_health_summary = "provider unreachable";
       },
       {"× route error · provider un…"},
       "only the summary is cut, to W - 14 columns"},
      {[](AppModel& m) { m.route.route_health = "Error"; }, {}, "health is compared exactly"},
      {[](AppModel& m) {
         m.overview_lines = {"first", "second", "third"};
       },
       {"first", "second"},
       "two overview lines"},
      {[](AppModel& m) {
         m.overview_lines = {"  ", " second "};
       },
       {" second "},
       "blank entry skipped, text as stored"},
      {[](AppModel& m) {
         // The Computer Use warning survives the default layout although the goal does not, so the
         // two must not share one layout check.
         m.route.computer_use_active = true;
         m.route.goal_status = "running";
         m.route.goal_objective = "ship";
       },
       {"⚠ Computer Use active · hands off · Esc stop"},
       "goal hidden in the minimal layout"},
      {[](AppModel& m) {
         m.shell_layout = layout_metrics::ShellLayout::Standard;
         m.route.goal_status = "running";
         m.route.goal_objective = "ship";
         m.route.loop_status = "paused";
         m.route.checkpoint_kind = "review";
       },
       {"◆ goal running · ship", "◇ loop paused", "◇ checkpoint review · /checkpoint resume"},
       "modes shown"},
      {[](AppModel& m) {
         // The minimal flag wins over the Standard layout: either one can hide the modes.
         m.shell_layout = layout_metrics::ShellLayout::Standard;
         m.minimal = true;
         m.route.loop_status = "paused";
       },
       {},
       "minimal flag hides the modes"},
  };
  expect_chrome(cases);
}

// The summary counts workers from the route, while the live line features a single entry of
// worker_rows, chosen by phase and stall. The two sources are independent, so a row can set one
// without the other.
TEST(ChromeRebuild, ParallelWorkers) {
  const ChromeCase cases[] = {
      {[](AppModel& m) {
         // The total is working plus done, 2 + 1 = 3, and the two still working are the pending
         // ones.
         m.route.workers_working = 2;
         m.route.workers_done = 1;
       },
       {"◆ parallel 1/3 done · 2 pending"},
       "summary"},
      {[](AppModel& m) {
         // Adding 1 to the largest 32-bit value would wrap to 0 and print "1/0 done"; the total
         // has to stop at the maximum instead.
         m.route.workers_working = 4294967295u;
         m.route.workers_done = 1;
       },
       {"◆ parallel 1/4294967295 done · 4294967295 pending"},
       "the total saturates"},
      {[](AppModel& m) {
         m.parallel_flight_line = "  3 in flight  ";
         m.worker_rows = {worker("a", "done", "wrote x")};
       },
       {"3 in flight", "· live  ◆ a · wrote x"},
       "ledger and a done worker"},
      {[](AppModel& m) {
         m.parallel_flight_line = "all quiet";
         m.worker_rows = {worker("a", "done", "wrote x")};
       },
       {},
       "quiet ledger hides itself and the idle worker"},
      {[](AppModel& m) {
         // The quiet ledger is still hidden, but a failure outranks a finished worker and is shown
         // regardless. Its activity is trimmed.
         m.parallel_flight_line = "all quiet";
         m.worker_rows = {worker("a", "done", "wrote x"), worker("b", "failed", "  boom  ")};
       },
       {"· live  ● b · boom"},
       "a failed worker is featured"},
      {[](AppModel& m) {
         // Worker b has no activity text, so it cannot be featured. That leaves a, which is done,
         // and a finished worker is not shown as live while the route reports one working.
         m.route.workers_working = 1;
         m.worker_rows = {worker("a", "done", "ok"), worker("b", "running", "")};
       },
       {"◆ parallel 0/1 done · 1 pending"},
       "all ranked workers done while another runs"},
      {[](AppModel& m) {
         // The waiting worker is last in the list and still wins, ahead of the stalled and the
         // queued one, so rank decides and not position.
         m.locale = "zh";
         m.worker_rows = {worker("a", "queued", "wait"), worker("b", "running", "x", true),
                          worker("c", "needs-input", "ask")};
       },
       {"· 活动  ⚠ c · ask"},
       "needs input ranks first"},
      {[](AppModel& m) {
         m.worker_rows = {worker("a", "queued", "wait"), worker("b", "running", "x", true)};
       },
       {"· live  ◇ b · x"},
       "a stalled worker ranks before a queued one"},
      {[](AppModel& m) { m.worker_rows = {worker("a", "thinking", "hmm")}; }, {}, "unknown phase is no activity"},
  };
  expect_chrome(cases);
}

TEST(ChromeRebuild, OutcomeAndTodoLines) {
  const ChromeCase cases[] = {
      {[](AppModel& m) {
         m.last_outcome = outcome();
         m.last_outcome->agents_finished = 3;
       },
       {"3 agents finished · Ctrl+B"},
       "finished agents"},
      {[](AppModel& m) {
         m.last_outcome = outcome();
         m.last_outcome->agents_finished = 3;
         m.last_outcome->density = "3 agents done";
       },
       {},
       "the density line already says it"},
      {[](AppModel& m) {
         m.last_outcome = outcome();
         m.last_outcome->agents_finished = 3;
         m.last_outcome->verify_status = "failed";
       },
       {},
       "verification failed"},
      {[](AppModel& m) {
         // The outcome is not ok and the blocker mentions permission. The match ignores case, as
         // the capital P here and the upper-case word in the next row show.
         m.last_outcome = outcome("", false);
         m.last_outcome->blockers = "Need Permission for Bash";
       },
       {"⚠ Permission blocked · approve & retry · Ctrl+O always-approve"},
       "permission block"},
      {[](AppModel& m) {
         // The outcome is ok and clean, but failed verification is enough to let the permission
         // line through. The word is found in density this time.
         m.locale = "zh";
         m.last_outcome = outcome("", true);
         m.last_outcome->verify_status = "failed";
         m.last_outcome->density = "PERMISSION denied";
       },
       {"⚠ 权限阻塞 · 批准后重试 · Ctrl+O always-approve"},
       "permission block of a verify failure"},
      {[](AppModel& m) {
         m.last_outcome = outcome("", true);
         m.last_outcome->blockers = "need permission";
       },
       {},
       "a clean outcome shows no block"},
      {[](AppModel& m) {
         m.todo_lines = {"◻ one", "◻ two"};
         m.todo_done = 5;
         m.todo_total = 5;
       },
       {"◻ one"},
       "all done: no summary, first open item"},
      {[](AppModel& m) {
         // Seven done of five counts as finished, so no negative open count can appear. The
         // checked entry is passed over and the open one keeps its indent.
         m.todo_lines = {"☑ one", "  ☐ two"};
         m.todo_done = 7;
         m.todo_total = 5;
       },
       {"  ☐ two"},
       "done count above the total"},
      {[](AppModel& m) {
         m.todo_lines = {"✓ a", "◻ b"};
         m.todo_done = 3;
         m.todo_total = 5;
       },
       {"■ Todos  3/5 done · 2 open", "◻ b"},
       "summary line"},
      {[](AppModel& m) {
         m.todo_lines = {"x", "   ■ Todos 1/2", "◻ b"};
       },
       {"   ■ Todos 1/2", "◻ b"},
       "own head line"},
      {[](AppModel& m) { m.todo_lines = {"plan: Todos 1/2"}; }, {"plan: Todos 1/2"}, "Todos and a slash"},
  };
  expect_chrome(cases);
}

// Width limits both the number of lines and their length: three lines at width 30, five at width
// 40. Sections that come later lose out first.
TEST(ChromeRebuild, LineLimits) {
  AppModel m = fresh_model();
  m.width = 30;
  m.overview_lines = {"a", "b"};
  m.route.route_health = "error";
  m.route.computer_use_active = true;
  m.todo_lines = {"◻ open"};
  m.todo_total = 3;
  EXPECT_EQ(rebuilt(m), (Lines{"× route error", "a", "b"}));

  m.width = 40;
  EXPECT_EQ(rebuilt(m).size(), 5u);
  // The open item needs two free slots when the todo section begins.
  EXPECT_EQ(m.chrome_lines.back(), "■ Todos  0/3 done · 3 open");

  // Width 0 means no known size and falls back to a budget of 64 columns: 63 characters and the
  // ellipsis.
  m = fresh_model();
  m.width = 0;
  m.overview_lines = {std::string(100, 'x')};
  ASSERT_EQ(rebuilt(m).size(), 1u);
  EXPECT_EQ(m.chrome_lines[0], std::string(63, 'x') + "…");

  // The budget is the width less 4, here 16. At width 8 that would give 4, which the minimum
  // raises.
  m.width = 20;
  EXPECT_EQ(selection::str_display_width(rebuilt(m)[0]), 16u);

  m.width = 8;  // the budget never drops below 12 columns
  EXPECT_EQ(selection::str_display_width(rebuilt(m)[0]), 12u);

  // The head line is 130 columns long and ignores the narrow width. Clearing the overview makes it
  // the first line.
  m.todo_lines = {std::string(120, 't') + " Todos 1/2"};
  m.overview_lines.clear();
  m.width = 20;
  EXPECT_EQ(selection::str_display_width(rebuilt(m)[0]), 96u);  // todo lines are cut at 96 columns
}

TEST(ChromeRebuild, SessionOverviewIsTheSameRebuild) {
  // The stale line checks that the rebuild replaces chrome_lines instead of appending to it.
  AppModel m = fresh_model();
  m.overview_lines = {"x"};
  m.chrome_lines = {"stale"};
  m.rebuild_session_overview();
  EXPECT_EQ(m.chrome_lines, Lines{"x"});
}

}  // namespace
