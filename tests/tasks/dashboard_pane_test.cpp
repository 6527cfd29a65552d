// The Dashboard pane: its plain lines from fresh and rich models in English
// and Chinese, the card and background-task line forms, the line styler, and
// the pane as painted at its narrow and normal widths.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>

#include "screen/session_layout.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"
#include "support/tasks_fixture.hpp"
#include "tasks/dashboard_pane_paint.hpp"
#include "tasks/model_dashboard_pane.hpp"
#include "tasks/tasks_pane_style.hpp"

using model_tasks::BgTaskChrome;
using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using model_tasks::DashboardStatusBucket;
using namespace std::chrono_literals;

using tasks_fixture::add_task;
using tasks_fixture::add_worker;

namespace {

// Builds a hosted session with just these four fields set. The phase may stay empty: "3 idle"
// without one is listed further down as "session · 3 idle — idle".
model::HostRosterRow host(std::string id, std::string kind, std::string title, std::string phase = "") {
  model::HostRosterRow h;
  h.host_id = std::move(id);
  h.kind = std::move(kind);
  h.title = std::move(title);
  h.phase = std::move(phase);
  return h;
}

// Everything the pane shows at once: workers, tasks in every group, goal,
// loop, a hosted session, the checkpoint and the queue.
model::AppModel rich_model(const char* locale) {
  // Rows are added first and the clock moves 75 s afterwards, so a start time taken from the clock
  // while adding lies in the past and ages come out the same on each run.
  auto m = frozen_model();
  m.locale = locale;
  m.screen = Screen::Session;
  m.session_id = "sess-0123456789";
  m.route.model = "deep-model";
  m.route.ctx_used = 12345;
  m.route.ctx_window = 200000;
  m.route.goal_status = "active";
  m.route.goal_objective = "ship the release";
  m.route.goal_turns = "3/10";
  m.route.goal_evidence = 0;
  m.route.loop_status = "armed";
  m.route.loop_name = "nightly";
  m.route.loop_runs = 2;
  m.route.loop_max_runs = 5;
  m.route.checkpoint_kind = "budget";
  m.route.mode = "default";
  add_worker(m, "reviewer", "working", "fast").headline = "review the diff";
  add_worker(m, "tester", "needs_input", "fast");
  add_task(m, "t-perm", "permission", "deploy", "bg");
  add_task(m, "t-fail", "failed", "lint", "bg").detail = "3 errors in src/main.cpp";
  // The reference is finished with before the next add_task, since growing the list may move the
  // rows already in it.
  auto& build = add_task(m, "t-run", "running", "build", "bg");
  build.progress_done = 3;
  build.progress_total = 10;
  add_task(m, "t-done", "completed", "docs", "bg").tokens = 1200;
  m.host_rows = {host("hs_primary", "primary", ""), host("hs_side", "agent", "side job", "running")};
  m.attached_host_id = "hs_primary";
  model_prompt::PromptQueueItem q;
  q.id = "q1";
  q.text = "next step";
  m.prompt_queue.push_back(q);
  m.clock.advance(75s);
  m.dashboard_open = true;
  m.dashboard_selected = 1;
  return m;
}

// Ends each line with a newline, the last one too, so a blank line at the end of the pane still
// shows up as a difference.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Captures the pane twice at one size: first the painted frame, then, below "--", the styled lines
// with each span in brackets. The second half shows where spans begin and end, which the painted
// text alone does not tell.
std::string pane_snapshot(const model::AppModel& m, std::uint16_t width, std::uint16_t height) {
  const PaintSnapshot p =
      paint_frame(width, height, [&](termui::Frame& f) { dashboard_pane_paint::paint(f, m, f.area()); });
  std::ostringstream out;
  out << snapshot_text(p) << "--\n";
  for (const auto& line : dashboard_pane_paint::pane_lines(m, width, height)) {
    for (const auto& w : test_support::span_words(line)) out << " [" << w << "]";
    out << "\n";
  }
  return out.str();
}

}  // namespace

// A locale without a translation, here ja-JP, gets the English lines. The header says 1 although
// two cards are listed, because the [+ New Agent] card is not part of the count.
TEST(DashboardPaneLines, AFreshModel) {
  for (const char* locale : {"en", "ja-JP"}) {
    auto m = frozen_model();
    m.locale = locale;
    m.dashboard_selected = 0;
    // The mode label is asked of the theme for an empty mode and not spelled out, so the test pins
    // its place in the line while the wording stays with the theme.
    EXPECT_EQ(joined(m.tasks_pane_lines()),
              "■ Dashboard  1\n"
              "› ● [+ New Agent]  dispatch\n"
              "  ○ primary · —  Idle\n"
              "    ctx — · — · Idle\n"
              "  ▸ type a prompt · Enter dispatch · Ctrl+S dispatch+attach\n"
              "  → dispatch · new session  ·list\n"
              "  ❯ (type reply or dispatch prompt · Tab focus)\n"
              "\n"
              "── permission ──  " +
                  std::string(theme::Theme::short_mode_label("")) +
                  " · Shift+Tab cycle · Ctrl+O always-approve · /mode\n"
                  "── actions ──  Ctrl+B fold · × dismiss/kill bg · Tab·Enter·Ctrl+S · j/k · Esc\n")
        << locale;
  }
}

// Each locale has a snapshot of its own. These are the plain lines before any width or style is
// applied; the painted form is compared separately below.
TEST(DashboardPaneLines, RichModelInBothLanguages) {
  for (const char* locale : {"en", "zh-CN"}) {
    const auto m = rich_model(locale);
    test_support::expect_snapshot("tasks", std::string("dashboard_pane_lines_") + locale, joined(m.tasks_pane_lines()));
  }
}

TEST(DashboardPaneLines, HeaderCountsAndSections) {
  // Four tasks, one per group: counted in the header, listed need, fail, running, done.
  auto m = frozen_model();
  m.locale = "en";
  add_task(m, "a", "permission", "a", "bg");
  add_task(m, "b", "failed", "b", "bg");
  add_task(m, "c", "running", "c", "bg");
  add_task(m, "d", "done", "d", "bg");
  auto lines = m.tasks_pane_lines();
  // Five is the four tasks plus the idle primary session. The primary belongs to none of the four
  // named counts, so those add up to 4.
  EXPECT_EQ(lines[0], "■ Dashboard  5 · 1 awaiting · 1 failed · 1 working · 1 done");
  std::vector<std::string> sections;
  for (const auto& l : lines)
    if (l.starts_with("▾")) sections.push_back(l);
  // The order is by urgency and happens to match the order of adding. The idle primary gets no "▾"
  // heading.
  EXPECT_EQ(sections, (std::vector<std::string>{"▾ need input 1", "▾ failed 1", "▾ running 1", "▾ done 1"}));

  // No rows of its own: the route's worker counts and the active goal.
  auto r = frozen_model();
  r.locale = "en";
  // With no worker rows, the route's figures feed the header: 2 awaiting is taken as it is, and 4
  // working is these 3 plus the goal. The leading total counts cards, so it is 2, the primary and
  // the goal.
  r.route.workers_working = 3;
  r.route.workers_needs_input = 2;
  r.route.goal_status = "Completed";  // only the lower-case word is over
  lines = r.tasks_pane_lines();
  EXPECT_EQ(lines[0], "■ Dashboard  2 · 2 awaiting · 4 working");
  // Section headings count listed rows, not the route's workers: "running 1" is the goal alone,
  // and there is no "need" heading although the header has 2 awaiting. The worker figures get the
  // "◆ parallel" line instead.
  const auto running = std::find(lines.begin(), lines.end(), "▾ running 1");
  ASSERT_NE(running, lines.end());
  EXPECT_EQ(*(running + 1), "  ◆ goal · Completed — Completed");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("▾ need"); }), 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "◆ parallel  0 done · 3 working · 2 need input"), lines.end());

  // Nine running tasks: the monitor is the one left out; failed ones by title.
  auto n = frozen_model();
  n.locale = "en";
  // The monitor goes in first, so its absence comes from its kind and not from being the last to
  // arrive.
  add_task(n, "mon", "running", "watch", "monitor");
  for (int i = 0; i < 8; ++i) add_task(n, "r" + std::to_string(i), "running", "r" + std::to_string(i), "bg");
  add_task(n, "fb", "failed", "b", "bg");
  add_task(n, "fa", "failed", "a", "bg");
  // An empty title sorts ahead of "a" and "b", and the row then shows its id, "fe". Sorting by id
  // would put it last, after fa and fb, so the order checked below tells the two apart.
  add_task(n, "fe", "failed", "", "bg");
  const std::string text = joined(n.tasks_pane_lines());
  EXPECT_EQ(text.find("watch"), std::string::npos);
  EXPECT_LT(text.find("· fe —"), text.find("· a —"));
  EXPECT_LT(text.find("· a —"), text.find("· b —"));
}

TEST(DashboardPaneLines, AttachedHostPeekSearchComposeAndRename) {
  auto m = frozen_model();
  m.locale = "en";
  auto side = host("hs_side", "agent", "side job", "running");
  // Seven lines against a peek that shows five: the oldest two drop out and l3 to l7 remain.
  side.peek_lines = {"l1", "l2", "l3", "l4", "l5", "l6", "l7"};
  m.host_rows = {host("hs_primary", "primary", ""), side, host("hs_idle_fold", "", "3 idle")};
  m.attached_host_id = "hs_side";
  m.dashboard_selected = 2;  // dispatch, primary, the side session
  auto lines = m.tasks_pane_lines();
  // "2/2" is the attached session's place among the sessions. The "3 idle" row is not one of them,
  // or the second number would be 3.
  EXPECT_EQ(lines[0], "■ Dashboard  3 · 2/2");
  const auto peek = std::find(lines.begin(), lines.end(), "  ── peek · side job ──");
  ASSERT_NE(peek, lines.end());
  EXPECT_EQ(std::vector<std::string>(peek + 1, peek + 6),
            (std::vector<std::string>{"  │ l3", "  │ l4", "  │ l5", "  │ l6", "  │ l7"}));
  // The hosted sessions have lines of their own; the selected one is marked.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "› ◇ session · side job — running"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  · session · 3 idle — idle"), lines.end());

  // An attached id that matches no row falls back to the first place, 1/2, rather than dropping
  // the figure.
  m.attached_host_id = "hs_gone";
  EXPECT_EQ(m.tasks_pane_lines()[0], "■ Dashboard  3 · 1/2");

  // A filter of blanks is shown but hides nothing: the side session is still the selected target
  // below. The expected line ends in four spaces, one after the colon and the three typed.
  m.dashboard_search_text = "   ";
  m.input = "first line\nsecond";
  lines = m.tasks_pane_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  filter:    "), lines.end());
  const auto target = std::find(lines.begin(), lines.end(), "  → restore+reply · side job  ·list");
  ASSERT_NE(target, lines.end());
  // The line break in the draft becomes a space, so the draft takes a single line of the pane.
  EXPECT_EQ(*(target + 1), "  ❯ first line second");
  m.dashboard_search_active = true;
  m.dashboard_search_text = "si";
  // A draft of blanks counts as empty and brings the placeholder back. While search is active,
  // "Search:" with a cursor stands in for the "filter:" line.
  m.input = "   ";
  m.dashboard_compose_active = true;
  lines = m.tasks_pane_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Search: si▌"), lines.end());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const auto& l) { return l.starts_with("  → ") && l.ends_with("  ·compose"); }));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ❯ (type reply or dispatch prompt · Tab focus)"), lines.end());
  // Rename takes the place of the compose lines: both the "→" target and the "❯" draft go, even
  // though compose and search are still switched on.
  m.dashboard_rename_active = true;
  m.dashboard_rename_text = "new";
  lines = m.tasks_pane_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  rename: new▌  (Enter save · Esc cancel)"), lines.end());
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                           [](const auto& l) { return l.starts_with("  ❯") || l.starts_with("  → "); }));
}

TEST(DashboardPaneLines, CardsAndBackgroundTaskRows) {
  DashboardNavEntry w;
  w.id = "worker:w2";
  w.title = "w2";
  w.state = "Running";
  w.model = "fast";
  w.peek = "40 lines";
  w.kind = DashboardEntryKind::Worker;
  w.status_bucket = DashboardStatusBucket::Work;
  w.nested = true;
  // A nested card carries its branch on both lines, "├" then "│". With no context figures set,
  // "ctx —" holds their place before the model and the peek.
  EXPECT_EQ(model_tasks::format_dashboard_nav_card(w, false, false),
            (std::vector<std::string>{"  ├ ● w2  Running", "  │  ctx — · fast · 40 lines"}));
  w.pinned = true;
  // The glyph follows the bucket and the word follows the state: moving to Need turns "●" into "⚠"
  // while the text still reads "Running".
  w.status_bucket = DashboardStatusBucket::Need;
  EXPECT_EQ(model_tasks::format_dashboard_nav_card(w, true, true)[0], "› ├ ⚠📌 w2  Running");

  auto m = frozen_model();
  // Taken before the clock advances, so each task built from it is exactly 2 s old when its line
  // is made.
  const auto start = m.clock.now();
  m.clock.advance(2s);
  const auto t = [&](std::string id, std::string kind, std::string title, std::string state, std::string detail = "") {
    BgTaskChrome r;
    r.task_id = std::move(id);
    r.kind = std::move(kind);
    r.title = std::move(title);
    r.state = std::move(state);
    r.detail = std::move(detail);
    r.started_at = start;
    return r;
  };
  // Works on a copy and returns it, so a changed task can be written straight into the table. An
  // absent total differs from a zero one: 7 of nothing reads as "7 行", while 5 of 0 shows no
  // progress.
  const auto progress = [](BgTaskChrome r, std::optional<std::uint32_t> done, std::optional<std::uint32_t> total) {
    r.progress_done = done;
    r.progress_total = total;
    return r;
  };
  auto docs = t("t2", "bg", "Docs", "done");
  docs.tokens = 1200;
  // Age and end state hang on the exact word "done": it gets "◆" and drops the age, while "Done"
  // keeps "·" and "2s". An empty title falls back to the id and an empty kind to "task". The
  // finished Docs row shows its 1200 tokens as 1.2k.
  struct Case {
    const char* name;
    BgTaskChrome task;
    const char* key;
    bool zh;
    // One line, or two when the detail is long. 36 characters still go inline, cut to 27 and an
    // ellipsis; 37 move to an indented line of their own, uncut. A detail equal to the title apart
    // from case is left out, as "fIX" is beside "Fix".
    std::vector<std::string> lines;
  } cases[] = {
      {"running", t("t1", "bg", "Build", "running"), "", false, {"  ◇ bg · Build — running · 2s"}},
      {"selected", t("t1", "bg", "Build", "running"), "t1", false, {"› ◇ bg · Build — running · 2s"}},
      {"done zh", docs, "", true, {"  ◆ 后台 · Docs — 完成 · ↓ 1.2k 词元"}},
      {"progress", progress(t("t3", "", "", "x"), 3, 10), "", false, {"  · task · t3 — x · 2s · 3/10"}},
      {"zero total", progress(t("t3", "", "", "x"), 5, 0), "", false, {"  · task · t3 — x · 2s"}},
      {"monitor zh", progress(t("m", "monitor", "", "x"), 7, std::nullopt), "", true, {"  · 监视 · m — x · 2s · 7 行"}},
      {"capital Done", t("t4", "bg", "d", "Done"), "", false, {"  · bg · d — Done · 2s"}},
      {"detail like title", t("t5", "bg", "Fix", "done", "fIX"), "", false, {"  ◆ bg · Fix — done"}},
      {"detail inline", t("t6", "bg", "a", "done", std::string(36, 'd')), "", false,
       {"  ◆ bg · a — done · " + std::string(27, 'd') + "…"}},
      {"detail own line", t("t7", "bg", "a", "done", std::string(37, 'd')), "", false,
       {"  ◆ bg · a — done", "    " + std::string(37, 'd')}},
      // An empty key selects nothing, even a task without an id.
      {"empty key", t("", "bg", "anon", "done"), "", false, {"  ◆ bg · anon — done"}},
  };
  // Lines are appended to what the vector holds, so each case starts with an empty one.
  for (const auto& c : cases) {
    std::vector<std::string> out;
    model::push_bg_task_pane_lines(out, c.task, c.key, c.zh, m.clock.now());
    EXPECT_EQ(out, c.lines) << c.name;
  }
}

// Each expected span reads as its text, a bar and its style, with "-" for no style. A line in one
// style keeps the leading blank in its single span; a row made of parts has that blank as a span
// of its own. Headings take their style from their words, in Chinese as well: "need input" and
// "已完成" differ.
TEST(DashboardPaneStyle, LineShapes) {
  struct Case {
    const char* line;
    std::vector<std::string> spans;
  } cases[] = {
      {"", {" |-"}},
      {"   ", {" |-"}},
      {"■ Dashboard  3", {" ■ Dashboard  3|e9 bold"}},
      {"▾ need input 2", {" ▾ need input 2|e13 bold"}},
      {"▾ 已完成 4", {" ▾ 已完成 4|e12 bold"}},
      {"▾ control", {" ▾ control|e8 bold"}},
      {"◆ parallel  0 done · 1 working · 2 need input", {" ◆ parallel  0 done · 1 working · 2 need input|e13 bold"}},
      {"    ctx — · fast", {"     ctx — · fast|e7"}},
      {"  │ peek", {"   │ peek|e7"}},
      {"  goal  ship it", {"   goal  ship it|e7"}},
      {"  ◇ bg · Build — running · 2s", {" |-", "  ◇ bg · Build|e5", " — |e8", "running · 2s|e7"}},
      {"  ◆ goal · x — failed", {" |-", "  ◆ goal · x|e13", " — |e8", "failed|e7"}},
      {"› ◇ bg · Build — running · 2s",
       {" |-", "›|e9 bold", "◇|e9", " bg|e8", " · |e8", "Build|e5", " — |e8", "running · 2s|e7"}},
      {"  · bg · job — queued", {" |-", "  |-", "·|e9", " bg|e8", " · |e8", "job|e5", " — |e8", "queued|e7"}},
      {"  ├ ⚠ w  Needs input", {" |-", "  |-", "├|e13 bold", " ⚠ w  Needs input|e5"}},
      // A working card is live, never red; a failed one is.
      {"› ● [+ New Agent]  dispatch", {" |-", "›|e9 bold", "●|e9", " [+ New Agent]  dispatch|e5"}},
      {"  ● primary · s  Working", {" |-", "  |-", "●|e9", " primary · s  Working|e5"}},
      {"  × bg · lint — failed", {" |-", "  |-", "×|e14 bold", " bg|e8", " · |e8", "lint|e5", " — |e8", "failed|e7"}},
      {"  ○ w  Done", {" |-", "  |-", "○|e12", " w  Done|e5"}},
  };
  // Accent slots 9 and 10 are one colour in the dark theme: the dump names 9.
  for (const auto& c : cases)
    EXPECT_EQ(test_support::span_words(tasks_pane_style::style_tasks_pane_line(c.line)), c.spans) << c.line;
}

TEST(DashboardPanePaint, NarrowAndNormalWidths) {
  // 22 columns is the least the layout gives the pane, so the narrow snapshots cover the tightest
  // wrapping, and 36 an ordinary width.
  for (const char* locale : {"en", "zh-CN"}) {
    const auto m = rich_model(locale);
    for (const std::uint16_t width : {22, 36})
      test_support::expect_snapshot("tasks", "dashboard_pane_" + std::string(locale) + "_" + std::to_string(width),
                                    pane_snapshot(m, width, 30));
  }
  // A short pane keeps its first lines; below 2 rows it shows none.
  const auto m = rich_model("en");
  // Two of the 5 rows carry no lines, which leaves 3. With a height of 1 the same subtraction
  // would go below zero, and the result has to be no lines rather than a huge unsigned count.
  EXPECT_EQ(dashboard_pane_paint::pane_lines(m, 36, 5).size(), 3u);
  EXPECT_TRUE(dashboard_pane_paint::pane_lines(m, 36, 1).empty());
}

TEST(DashboardPanePaint, PlacedBesideTheJournalFromFortyEightColumns) {
  // The pane takes a third of the width, held between 22 and 60 columns: 48 / 3 = 16 is raised to
  // 22, 120 / 3 = 40 stands, and 200 / 3 = 66 is cut to 60. At 47 there is no pane at all.
  struct Case {
    std::uint16_t width;
    int pane;  // columns, 0 for none
  } cases[] = {{47, 0}, {48, 22}, {120, 40}, {200, 60}};
  for (const auto& c : cases) {
    // A new model for each width, so nothing that drawing might store in it reaches the next case.
    auto m = rich_model("en");
    const PaintSnapshot p = paint_frame(c.width, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
    // The pane's title row, then its left border on the row below.
    std::optional<std::uint16_t> title_row;
    for (std::uint16_t y = 0; y < p.rows.size(); ++y)
      if (p.rows[y].find(" Dashboard · Ctrl+\\ ") != std::string::npos) title_row = y;
    if (c.pane == 0) {
      // Without a pane there is no border to measure, so the case ends here.
      EXPECT_FALSE(title_row) << c.width;
      continue;
    }
    ASSERT_TRUE(title_row) << c.width;
    // Stays 0 if no border is found; the measured width is then the whole terminal, which matches
    // no case and fails the check.
    std::size_t col = 0;
    // Runs from the right edge down to column 0; testing before the decrement keeps the unsigned
    // index from wrapping. The last 20 columns are skipped so that the right border is not taken
    // for the left one. The narrowest pane still qualifies: at width 48 its border is at column
    // 26, below 28.
    for (std::uint16_t x = c.width; x-- > 0;)
      if (p.buffer.at(x, *title_row + 1).symbol() == "│" && x < c.width - 20) {
        col = x;
        break;
      }
    EXPECT_EQ(c.width - col, static_cast<std::size_t>(c.pane)) << c.width;
  }
}

// Wider terminals give the pane more room, and its help and header never
// lose words at the edge: what does not fit goes on to an indented row.
TEST(DashboardPanePaint, HelpAndHeaderReadWholeAtEveryWidth) {
  // These give panes of 26, 33 and 60 columns, the last one held at the upper limit, so the same
  // texts have to wrap at three different places.
  for (const std::uint16_t w : {80, 100, 200}) {
    auto m = rich_model("en");
    m.worker_rows.clear();  // fewer cards: the footers fit the pane's height
    m.host_rows.clear();
    const PaintSnapshot p = paint_frame(w, 60, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
    std::optional<std::uint16_t> title_row;
    for (std::uint16_t y = 0; y < p.rows.size(); ++y)
      if (p.rows[y].find(" Dashboard · Ctrl+\\ ") != std::string::npos) title_row = y;
    ASSERT_TRUE(title_row) << w;
    std::size_t col = 0;
    for (std::uint16_t x = w; x-- > 0;)
      if (p.buffer.at(x, *title_row + 1).symbol() == "│" && x < w - 20) {
        col = x;
        break;
      }
    const std::size_t pane = w - col;
    // Integer division rounds down before the limits apply: 80 / 3 is 26 and 100 / 3 is 33.
    EXPECT_EQ(pane, std::clamp<std::size_t>(w / 3, 22, 60)) << w;
    // The pane's own text, row by row, without the journal to its left.
    std::string text;
    // Starts below the title and right of the border, and ends each row with a newline. A phrase
    // broken across two rows is therefore not found, which is what makes the search below a test
    // of wrapping.
    for (std::uint16_t y = *title_row + 1; y < p.rows.size(); ++y) {
      std::string cells;
      for (std::uint16_t x = static_cast<std::uint16_t>(col + 1); x < w; ++x) cells += p.buffer.at(x, y).symbol();
      text += cells + "\n";
    }
    // The header's counts are looked for one by one because the wrap may fall between them. With
    // the worker rows gone, the one awaiting is the permission task.
    for (const char* words : {"Ctrl+B fold", "× dismiss/kill bg", "Tab·Enter·Ctrl+S", "j/k", "Esc", "Shift+Tab cycle",
                              "Ctrl+O always-approve", "/mode", "1 awaiting", "1 failed", "working", "1 done"})
      EXPECT_NE(text.find(words), std::string::npos) << w << ": " << words << "\n" << text;
  }
}
