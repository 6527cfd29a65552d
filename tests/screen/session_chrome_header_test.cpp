/*
 * Checks the one-row session header: project, route, goal and loop on the left, a cluster of
 * clickable chips on the right, then a toast or status. The tests build a frozen model, render the
 * row at the model's width and compare text, styles and chip rectangles. The rectangles must match
 * the painted columns, since both come from the same model but from separate calls. Width decides
 * what gives way, and the chips outlast both the left text and the status. The timing tests move
 * the model's own clock, so nothing here waits in real time.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"
#include "screen/session_layout.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/tasks_fixture.hpp"

namespace {

using layout_metrics::ShellLayout;
using namespace std::chrono_literals;

// Display column where `needle` starts in a painted row.
std::size_t col_of(const std::string& row, std::string_view needle) {
  // find gives a byte offset, but glyphs such as "■" take several bytes, so the text before the
  // match is measured in display columns. A missing needle records a failure and the test goes on,
  // because an ASSERT cannot be used in a function that returns a value.
  const std::size_t at = row.find(needle);
  EXPECT_NE(at, std::string::npos) << needle << " in " << row;
  return selection::str_display_width(std::string_view(row).substr(0, at));
}

// The model's width sets both the layout and the painted area, so it has to be set before this
// call.
PaintSnapshot paint_header(const model::AppModel& m) {
  return paint_lines(session_chrome::session_header_lines(m), m.width);
}

// The chip's count is the tasks strip's: "■ N" beside "Tasks N" never disagree.
TEST(HeaderDashboardChip, CountsWhatTheTasksStripLists) {
  model::AppModel m = frozen_model();
  EXPECT_EQ(session_chrome::header_dashboard_chip_label(m), "■ ›");
  m.dashboard_open = true;
  EXPECT_EQ(session_chrome::header_dashboard_chip_label(m), "■ ▾");
  m.dashboard_open = false;

  tasks_fixture::add_worker(m, "alpha", "running");
  tasks_fixture::add_worker(m, "beta", "queued");
  tasks_fixture::add_worker(m, "gamma", "done");  // finished workers leave the strip
  tasks_fixture::add_task(m, "bg-1", "running", "npm run watch");
  // add_task returns the stored task, so it can be dismissed in place; a dismissed task leaves the
  // count even while it runs.
  tasks_fixture::add_task(m, "bg-2", "running", "cargo build").dismissed = true;
  m.route.goal_status = "running";
  // An idle loop is not listed, unlike the running goal.
  m.route.loop_status = "idle";
  m.prompt_queue.push_back({});
  const std::size_t strip = m.task_strip_items().size();
  EXPECT_EQ(strip, 5u);  // alpha, beta, bg-1, the goal, the queue
  EXPECT_EQ(session_chrome::header_dashboard_chip_label(m), "■ " + std::to_string(strip) + " ›");
  // Route counts without worker rows list nothing on the strip.
  m.worker_rows.clear();
  m.route.workers_working = 4;
  // With the two live workers gone, bg-1, the goal and the queue remain; the 4 working workers in
  // the route add nothing.
  EXPECT_EQ(session_chrome::header_dashboard_chip_label(m), "■ 3 ›");
}

TEST(SessionHeader, EmptySessionShowsTheProductAndTheDashboardChip) {
  model::AppModel m = frozen_model();
  m.width = 40;
  const PaintSnapshot s = paint_header(m);
  // The widths add up to 40: 7 for the name, 29 blanks and 4 for the chip with its leading blank.
  // The chip's rectangle therefore starts at column 37 and leaves that blank out.
  EXPECT_EQ(s.rows[0], " Quorle" + std::string(29, ' ') + " ■ ›");
  EXPECT_EQ(s.styles, "0: 0-6 fg=#e4e4e4 bold; 7-36 fg=#525252; 37-39 fg=#767676\n");

  const auto rects = session_chrome::header_chip_rects(m, {0, 0, 40, 1});
  EXPECT_EQ(rects.dashboard, termui::Rect(37, 0, 3, 1));
  EXPECT_FALSE(rects.workers || rects.context || rects.todos);
}

TEST(SessionHeader, RichRowWithEveryChipAndTheirRectangles) {
  // The fake HOME makes the path print as ~/src/app on any machine; it must stay in scope while
  // the header is painted.
  env::ScopedFake fake(std::map<std::string, std::string>{{"HOME", "/home/ann"}});
  model::AppModel m = frozen_model();
  m.width = 170;
  m.shell_layout = ShellLayout::Standard;
  m.cwd = "/home/ann/src/app";
  m.git_branch = "main";
  m.route.effort = "X-High";
  m.route.difficulty = "complex";
  // The row shows this summary cut after "coder medium", with an ellipsis in place of the
  // reviewer.
  m.route.role_effort_summary = "planner high, coder medium, reviewer low";
  // This count feeds the ":: 2" chip. The 2 in the dashboard chip has another source, the goal and
  // the loop, and only happens to be equal.
  m.route.workers_working = 2;
  m.route.workers_needs_input = 1;
  m.route.goal_status = "running";
  m.route.goal_turns = "3/10";
  m.route.loop_status = "waiting";
  m.route.route_health = "warn";
  m.route.ctx_used = 50'000;
  m.route.ctx_window = 200'000;
  m.todo_done = 3;
  m.todo_total = 5;
  m.flash_route("model", "saved");

  const PaintSnapshot s = paint_header(m);
  const std::string& row = s.rows[0];
  EXPECT_TRUE(
      row.starts_with(" ⎇ main  ~/src/app · @xhigh · cplx · planner high, coder medium…  ⚠ Needs Input  G:running "
                      "3/10  L:waiting  !"))
      << row;
  // The goal and the loop are what the tasks strip lists.
  EXPECT_TRUE(row.ends_with(" ■ 2 › | :: 2 | 50K / 200K | 3/5 › | saved")) << row;

  const auto rects = session_chrome::header_chip_rects(m, {0, 0, 170, 1});
  // Stops the test before an empty optional is dereferenced below.
  ASSERT_TRUE(rects.dashboard && rects.workers && rects.context && rects.todos);
  EXPECT_EQ(rects.dashboard->x, col_of(row, "■ 2 ›"));
  EXPECT_EQ(rects.dashboard->width, 5);
  EXPECT_EQ(rects.workers->x, col_of(row, ":: 2"));
  EXPECT_EQ(rects.context->x, col_of(row, "50K / 200K"));
  EXPECT_EQ(rects.context->width, 10);
  EXPECT_EQ(rects.todos->x, col_of(row, "3/5 ›"));

  // Needs input turns the dashboard chip amber; open todos are amber and bold.
  EXPECT_EQ(s.style_at(rects.dashboard->x, 0), "fg=#e0af68");
  EXPECT_EQ(s.style_at(rects.todos->x, 0), "fg=#e0af68 bold");
  // The branch is muted, the path bold body text.
  EXPECT_EQ(s.style_at(1, 0), "fg=#767676");
  EXPECT_EQ(s.style_at(static_cast<std::uint16_t>(col_of(row, "~/src")), 0), "fg=#e4e4e4 bold");

  // Hovering the context chip shows the bar in the same columns.
  m.context_meter_hovered = true;
  const PaintSnapshot bar = paint_header(m);
  // The rectangles stay equal while hovered, so the click area does not shift under the pointer.
  // 50K of 200K gives the 25.0% in the bar.
  EXPECT_EQ(session_chrome::header_chip_rects(m, {0, 0, 170, 1}), rects);
  EXPECT_EQ(bar.rows[0].substr(0, 60), row.substr(0, 60));
  EXPECT_NE(bar.rows[0].find("█░░░ 25.0%"), std::string::npos) << bar.rows[0];
}

TEST(SessionHeader, TodoChipStatesAndHover) {
  model::AppModel m = frozen_model();
  m.width = 60;
  m.todo_done = 5;
  m.todo_total = 5;
  m.todo_board_visible = true;
  const PaintSnapshot s = paint_header(m);
  EXPECT_TRUE(s.rows[0].ends_with(" ■ › | 5/5 ✓ ▾")) << s.rows[0];
  const auto rects = session_chrome::header_chip_rects(m, {0, 0, 60, 1});
  EXPECT_EQ(s.style_at(rects.todos->x, 0), "fg=#9ece6a bold");

  m.hovered_target = clickable::ClickTarget{clickable::ClickTargetKind::HeaderDashboard, ""};
  // The rectangles from before the hover still apply, since hovering changes only the style and "■
  // ▾" is as wide as "■ ›".
  EXPECT_EQ(paint_header(m).style_at(rects.dashboard->x, 0), "fg=#bb9af7 underlined");
  m.dashboard_open = true;
  // The chip is still hovered here, so the open dashboard's bold style is shown to replace the
  // underline.
  EXPECT_EQ(paint_header(m).style_at(rects.dashboard->x, 0), "fg=#bb9af7 bold");
}

TEST(SessionHeader, RouteChipRules) {
  model::AppModel m = frozen_model();
  m.shell_layout = ShellLayout::Console;
  // An effort is trimmed, lowercased and shortened, so " Medium " becomes "@med"; "auto" and
  // "standard" print nothing. The role summary needs 100 columns: the case at 100 shows it, the
  // one at 99 does not.
  struct Case {
    const char* effort;
    const char* difficulty;
    const char* summary;
    std::uint16_t width;
    const char* chip;  // "" for none
  } cases[] = {
      {"X-High", "", "", 120, " · @xhigh"},
      {"auto", "standard", "", 120, ""},
      {" Medium ", "trivial", "a, b", 100, " · @med · triv · a, b"},
      {"low", "", "roles summary", 99, " · @low"},
      {"", "crit", "", 120, " · crit"},
  };
  for (const Case& c : cases) {
    m.width = c.width;
    m.route.effort = c.effort;
    m.route.difficulty = c.difficulty;
    m.route.role_effort_summary = c.summary;
    const std::string row = paint_header(m).rows[0];
    // The blank at the end makes sure that nothing more is attached to the chip.
    const std::string expected = std::string(" Quorle") + c.chip + " ";
    EXPECT_TRUE(row.starts_with(expected)) << c.effort << " → " << row;
  }
  // The Minimal layout and the minimal flag hide the route, goal and loop.
  m.width = 120;
  m.route.effort = "high";
  m.route.goal_status = "running";
  m.route.loop_status = "active";
  for (auto [layout, minimal] : {std::pair{ShellLayout::Minimal, false}, std::pair{ShellLayout::Standard, true}}) {
    m.shell_layout = layout;
    m.minimal = minimal;
    const std::string row = paint_header(m).rows[0];
    EXPECT_EQ(row.find("@high"), std::string::npos) << row;
    // Only the Minimal layout removes the goal; with the minimal flag under Standard the route
    // goes but "G:" stays. The loop is set but not checked.
    EXPECT_EQ(row.find("G:") == std::string::npos, layout == ShellLayout::Minimal) << row;
  }
}

TEST(SessionHeader, NarrowRowsDropLeftSpansFromTheEndAndKeepTheChips) {
  // With no HOME in the fake environment the path stays in full, which the widths below rely on.
  env::ScopedFake fake;
  model::AppModel m = frozen_model();
  m.shell_layout = ShellLayout::Standard;
  m.cwd = "/srv/projects/quorle";
  m.route.effort = "high";
  m.route.workers_needs_input = 2;
  m.route.goal_status = "failed";
  m.route.loop_status = "error";
  m.route.route_health = "error";
  // The four running tasks make up the whole count of "■ 4 ›"; the failed goal and the loop in
  // error add nothing to it.
  for (const char* id : {"t1", "t2", "t3", "t4"}) tasks_fixture::add_task(m, id, "running", id);
  // Spans go from the right end, and the path is cut only when it stands alone. At 34 the path
  // takes 21 columns and " · @high" 8; with a blank and the 6 of the chip that makes 36, so the
  // effort goes. At 12 the row is exactly full: 5 for " /sr…", 1 blank and 6 for the chip.
  struct Case {
    std::uint16_t width;
    const char* left;
  } cases[] = {
      {90, " /srv/projects/quorle · @high  ⚠ Needs Input  G:failed  L:error  x"},
      {70, " /srv/projects/quorle · @high  ⚠ Needs Input  G:failed"},
      {45, " /srv/projects/quorle · @high"},
      {34, " /srv/projects/quorle"},
      {26, " /srv/projects/quo…"},
      {12, " /sr…"},
  };
  for (const Case& c : cases) {
    m.width = c.width;
    const PaintSnapshot s = paint_header(m);
    EXPECT_TRUE(s.rows[0].starts_with(std::string(c.left) + " ")) << c.width << ": " << s.rows[0];
    // Looks for the health mark only past the expected left text, as the widest case has it inside
    // that text.
    EXPECT_EQ(s.rows[0].find(" x", std::string(c.left).size()), std::string::npos);
    // The right cluster is never cut by the header itself.
    const std::string full = session_chrome::session_header_lines(m)[0].text();
    EXPECT_TRUE(full.ends_with(" ■ 4 ›")) << full;
  }
}

}  // namespace

namespace {

// Painting also stores the header and chip rectangles in the model. Row 1 of the frame is used so
// that a rectangle relative to the header, rather than to the screen, would fail.
TEST(PaintSessionHeader, StoresTheRowAndChipRectangles) {
  model::AppModel m = frozen_model();
  m.width = 50;
  m.todo_total = 2;
  m.flash_route("model", "copied");
  const PaintSnapshot s = paint_frame(50, 3, [&](termui::Frame& f) {
    session_chrome::paint_session_header(f, m, {0, 1, 50, 1});
  });
  EXPECT_EQ(m.header_rect, termui::Rect(0, 1, 50, 1));
  // The toast sits right of the todo chip, so the chips' rectangles move left of it.
  EXPECT_TRUE(s.rows[1].ends_with(" ■ › | 0/2 › | copied")) << s.rows[1];
  // Both must be present before they are dereferenced; the context and workers chips have no data
  // here and stay empty.
  ASSERT_TRUE(m.header_todo_chip_rect && m.header_dashboard_chip_rect);
  EXPECT_EQ(m.header_todo_chip_rect->x, col_of(s.rows[1], "0/2 ›"));
  EXPECT_EQ(m.header_dashboard_chip_rect->x, col_of(s.rows[1], "■ ›"));
  EXPECT_FALSE(m.header_context_chip_rect || m.header_workers_chip_rect);
  // The last column belongs to the toast. Its background comes with painting into a frame: the
  // amber chips checked from the lines alone have none.
  EXPECT_EQ(s.style_at(49, 1), "fg=#e0af68 bg=#121214");
}

}  // namespace

namespace {

TEST(SessionHeader, StatusShowsRightOfTheChipsAndGivesWayFirst) {
  struct Case {
    std::uint16_t width;
    std::string tail;  // the row's end, trailing blanks removed
  };
  const std::vector<Case> cases = {
      {60, " ■ › | connected · scripted"},
      {30, " ■ › | connected · …"},  // cut to what the chips and the project leave
      {24, " ■ ›"},                  // too little room: the status goes, the chips stay
  };
  for (const Case& c : cases) {
    model::AppModel m = frozen_model();
    m.width = c.width;
    m.status = "connected · scripted";
    const PaintSnapshot s = paint_header(m);
    // The blanks at the end are trimmed first, because a shortened status need not reach the last
    // column.
    EXPECT_TRUE(trimmed_row(s, 0).ends_with(c.tail)) << c.width << ": " << s.rows[0];
    EXPECT_TRUE(s.rows[0].starts_with(" Quorle")) << s.rows[0];
  }
  model::AppModel m = frozen_model();
  m.width = 60;
  m.status = "connected · scripted";
  const PaintSnapshot s = paint_header(m);
  EXPECT_EQ(s.style_at(col_of(s.rows[0], "connected"), 0), "fg=#767676");  // muted
  // A live toast takes the place of the status.
  m.flash_route("mode", "Mode → plan");
  EXPECT_TRUE(trimmed_row(paint_header(m), 0).ends_with(" ■ › | Mode → plan"));
}

// Without an engine the header says so and never that anything is ready.
TEST(SessionHeader, NoReadyStatusBesideAMissingEngine) {
  struct Case {
    const char* status;
    std::chrono::seconds waited;
    bool gone;
    const char* tail;
  } cases[] = {
      {"ready · type a task", 0s, false, " ■ › | waiting for the engine…"},
      {"ready", 6s, false, " ■ › | no engine connected"},
      {"就绪", 0s, true, " ■ › | engine exited"},
      {"history closed", 0s, false, " ■ › | waiting for the engine… · history closed"},
  };
  for (const Case& c : cases) {
    model::AppModel m = frozen_model();
    m.locale = "en-US";
    m.width = 80;
    // The wait has to be stamped before the clock moves, so that the advance becomes the time
    // waited.
    m.engine_wait_since = m.clock.now();
    m.clock.advance(c.waited);
    m.agent_gone = c.gone;
    m.status = c.status;
    const PaintSnapshot s = paint_header(m);
    EXPECT_TRUE(trimmed_row(s, 0).ends_with(c.tail)) << c.status << ": " << s.rows[0];
    // In "■ › | " the message starts six columns after the square, so this reads the style of its
    // first letter.
    EXPECT_EQ(s.style_at(static_cast<std::uint16_t>(col_of(s.rows[0], "■") + 6), 0), "fg=#e0af68") << c.status;
  }
}

// fade_header_status answers true once, when the text has been up for 6000 ms; at 5999 ms it is
// still false.
TEST(SessionHeader, StatusClearsAfterSixSecondsOnScreen) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.status = "Ctrl+Q again to quit";
  // Draws the whole session screen, not just the header lines, since the time counts from when the
  // text is on screen.
  const auto draw = [&] { return paint_frame(80, 24, [&](termui::Frame& f) { session_layout::draw_session(f, m); }); };
  EXPECT_NE(draw().rows[0].find("Ctrl+Q again to quit"), std::string::npos);
  m.clock.advance(std::chrono::milliseconds(5999));
  EXPECT_FALSE(m.fade_header_status());
  m.clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(m.fade_header_status());   // the loop redraws once for it
  EXPECT_FALSE(m.fade_header_status());  // and only once
  EXPECT_EQ(draw().rows[0].find("Ctrl+Q"), std::string::npos);
  // The same text set again shows again, with its own six seconds.
  m.status = "Ctrl+Q again to quit";
  EXPECT_NE(draw().rows[0].find("Ctrl+Q again to quit"), std::string::npos);
  m.clock.advance(std::chrono::milliseconds(3000));
  m.status = "agent closed";  // a new text restarts the time
  // Drawn before the clock moves on, so the new text counts from here: 5000 ms is too short,
  // though 8000 ms have passed since the earlier text was drawn.
  draw();
  m.clock.advance(std::chrono::milliseconds(5000));
  EXPECT_FALSE(m.fade_header_status());
  // The pickers keep their status: only the session header's and the home
  // status bar's are timed.
  m.screen = Screen::Language;
  // That makes 10000 ms for this text, well past six seconds, so only the change of screen keeps
  // it from fading.
  m.clock.advance(std::chrono::milliseconds(5000));
  EXPECT_FALSE(m.fade_header_status());
  EXPECT_EQ(m.status, "agent closed");
}

}  // namespace
