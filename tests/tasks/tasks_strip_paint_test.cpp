// The tasks strip as painted: compact and expanded forms at three widths,
// the fitting rules, the chip rectangles, and what a click on × closes.

#include "tasks/tasks_strip_paint.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "input/mouse_routing.hpp"
#include "screen/session_layout.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"
#include "support/tasks_fixture.hpp"
#include "tasks/tasks_strip.hpp"

using model_tasks::BgTaskChrome;
using model_tasks::TaskStripItem;
using namespace std::chrono_literals;

namespace {

// The row is stamped from the model's own clock, so elapsed times are repeatable. The returned
// reference points into bg_tasks; finish with it before adding another task, because a growing
// vector would invalidate it.
BgTaskChrome& add_task(model::AppModel& m, std::string id, std::string state, std::string title,
                       std::string detail = "", std::string kind = "background") {
  BgTaskChrome row;
  row.task_id = std::move(id);
  row.kind = std::move(kind);
  row.state = std::move(state);
  row.title = std::move(title);
  row.detail = std::move(detail);
  row.started_at = m.clock.now();
  return m.bg_tasks.emplace_back(std::move(row));
}

// Three items of every colour: a blocked task, a running one with finished
// progress, a worker with test counts.
model::AppModel strip_model() {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  add_task(m, "bg-1", "permission", "deploy to staging", "permission · Bash · kubectl apply");
  auto& build = add_task(m, "bg-2", "running", "build the site", "npm run build");
  // The state stays running although progress is 4 of 4, so the finished-progress colour is tested
  // apart from a finished task.
  build.progress_done = 4;
  build.progress_total = 4;
  model_tasks::WorkerPaneRow w;
  w.name = "reviewer";
  w.agent_id = "a-7";
  w.phase = "working";
  w.model = "fast-model";
  w.tests_passed = 3;
  w.tests_failed = 1;
  m.worker_rows.push_back(w);
  m.prune_task_strip_rows();
  // Time moves only after the tasks are stamped, which makes them exactly 75 seconds old in the
  // snapshots.
  m.clock.advance(75s);
  return m;
}

// Bars around the rows make trailing blanks visible in a diff. The span words follow line by line,
// and the last line pins the chip columns, the left width and the item that × would close, which
// the painted text alone does not tell.
std::string strip_snapshot(const tasks_strip_paint::StripLines& s, std::uint16_t width) {
  const PaintSnapshot p = paint_lines(s.lines, width);
  std::ostringstream out;
  for (const auto& row : p.rows) out << "|" << row << "|\n";
  out << "--\n";
  for (const auto& line : s.lines) {
    for (const auto& w : test_support::span_words(line)) out << " [" << w << "]";
    out << "\n";
  }
  out << "chips row " << s.chip_row << " at " << s.chips.toggle_col << "/" << s.chips.close_col << " left "
      << s.chips.left_width << " item " << s.chip_item << "\n";
  return out.str();
}

// A line's plain text, all spans joined.
std::string row_text(const termui::Line& line) { return line.text(); }

// A left press on the first cell of `r`, routed as the loop routes it.
void press(model::AppModel& m, const termui::Rect& r) {
  termui::MouseEvent click;
  click.kind = termui::MouseKind::Down;
  click.button = termui::MouseButton::Left;
  click.column = r.x;
  click.row = r.y;
  input::route_mouse(m, click);
}

}  // namespace

TEST(TasksStripPaint, CompactAndExpandedSnapshots) {
  for (const std::uint16_t width : {120, 60, 30}) {
    for (const bool expanded : {false, true}) {
      auto m = strip_model();
      m.tasks_expanded = expanded;
      const auto strip = m.task_strip(SIZE_MAX);
      const auto rows = tasks_strip_paint::requested_rows(m, strip.total);
      // Expanded, three items need a header row plus one row each; folded, this model's layout
      // gets a single row.
      EXPECT_EQ(rows, expanded ? 4 : 1);
      const auto s = tasks_strip_paint::strip_lines(m, strip, width, rows);
      ASSERT_TRUE(s);
      const std::string name = std::string(expanded ? "expanded_" : "compact_") + std::to_string(width);
      test_support::expect_snapshot("tasks", "tasks_strip_" + name, strip_snapshot(*s, width));
    }
  }
}

TEST(TasksStripPaint, RowsAskedForByLayoutAndState) {
  // Expanded strips take one header row plus at most three items: two items give 3 rows, five give
  // 4. The folded cases take one row, except Console with two items, which gets the header form.
  // No items or a pending permission gives 0, even when expanded.
  struct Case {
    const char* name;
    std::size_t items;
    layout_metrics::ShellLayout layout;
    bool expanded;
    bool permission;
    std::uint16_t rows;
  } cases[] = {
      {"none", 0, layout_metrics::ShellLayout::Console, true, false, 0},
      {"one item", 1, layout_metrics::ShellLayout::Console, false, false, 1},
      {"three minimal", 3, layout_metrics::ShellLayout::Minimal, false, false, 1},
      {"three standard", 3, layout_metrics::ShellLayout::Standard, false, false, 1},
      {"two console", 2, layout_metrics::ShellLayout::Console, false, false, 3},
      {"five expanded", 5, layout_metrics::ShellLayout::Minimal, true, false, 4},
      {"two expanded", 2, layout_metrics::ShellLayout::Minimal, true, false, 3},
      {"permission", 3, layout_metrics::ShellLayout::Console, true, true, 0},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.shell_layout = c.layout;
    m.tasks_expanded = c.expanded;
    if (c.permission) m.pending_permission.emplace();
    EXPECT_EQ(tasks_strip_paint::requested_rows(m, c.items), c.rows) << c.name;
  }
}

TEST(TasksStripPaint, FormsShowWhatTheirRowsHold) {
  auto m = strip_model();
  const auto strip = m.task_strip(SIZE_MAX);
  ASSERT_EQ(strip.total, 3u);

  // Folded strip, one row: the badge counts all three, only the first shows.
  const auto compact = tasks_strip_paint::strip_lines(m, strip, 100, 1);
  ASSERT_EQ(compact->lines.size(), 1u);
  EXPECT_TRUE(row_text(compact->lines[0]).starts_with("  ›  Tasks 3   ·  ⚠ deploy to staging")) << row_text(compact->lines[0]);
  EXPECT_EQ(row_text(compact->lines[0]).find("(+"), std::string::npos);
  EXPECT_EQ(compact->chip_item, "bg-1");

  // Console, folded, three rows: header, two items, the last with "(+1)".
  const auto console = tasks_strip_paint::strip_lines(m, strip, 100, 3);
  ASSERT_EQ(console->lines.size(), 3u);
  EXPECT_TRUE(row_text(console->lines[0]).starts_with("  ›  Tasks 3   ·  3 active · click to fold"));
  EXPECT_NE(row_text(console->lines[2]).find("  (+1)"), std::string::npos) << row_text(console->lines[2]);
  EXPECT_EQ(console->chip_row, 2);
  // × belongs to the item on its own row, the second, even though a third is hidden behind (+1).
  EXPECT_EQ(console->chip_item, strip.items[1].id);

  // The background tag shows only in the expanded rows.
  EXPECT_EQ(row_text(compact->lines[0]).find("bg "), std::string::npos);
  EXPECT_NE(row_text(console->lines[1]).find("⚠ bg deploy"), std::string::npos) << row_text(console->lines[1]);
}

TEST(TasksStripPaint, DetailThresholdsAndFinishedProgressColour) {
  const auto t = theme::theme();
  auto m = frozen_model();
  m.locale = "en";
  // Two tasks with equal progress: the first carries the detail, the second does not, and they end
  // up on different rows.
  auto& a = add_task(m, "a", "running", "first", "the detail");
  a.progress_done = 4;
  a.progress_total = 4;
  auto& b = add_task(m, "b", "running", "second", "");
  b.progress_done = 4;
  b.progress_total = 4;
  const auto strip = m.task_strip(SIZE_MAX);
  // Row 0 is the item itself in the one-row form but the header in the taller form, so the calls
  // below look at row 0 and row 1.
  const auto has_detail = [](const tasks_strip_paint::StripLines& s, std::size_t row) {
    return s.lines[row].text().find(" · the detail") != std::string::npos;
  };
  // Both sides of each limit: the one-row form shows the detail from 57 columns, the taller form
  // only from 65.
  EXPECT_FALSE(has_detail(*tasks_strip_paint::strip_lines(m, strip, 56, 1), 0));
  EXPECT_TRUE(has_detail(*tasks_strip_paint::strip_lines(m, strip, 57, 1), 0));
  EXPECT_FALSE(has_detail(*tasks_strip_paint::strip_lines(m, strip, 64, 3), 1));
  EXPECT_TRUE(has_detail(*tasks_strip_paint::strip_lines(m, strip, 65, 3), 1));

  // 4/4 is green on the chip row and grey on the row above it.
  const auto s = tasks_strip_paint::strip_lines(m, strip, 80, 3);
  // Both returns must have the same type for the lambda to compile, hence the explicit empty
  // optional. It makes a missing 4/4 figure differ from a real colour.
  const auto right_style = [](const termui::Line& line) {
    for (const auto& span : line.spans)
      if (span.content.find("4/4") != std::string::npos) return span.style.fg;
    return std::optional<termui::Color>{};
  };
  EXPECT_EQ(right_style(s->lines[1]), t.slot(7));
  EXPECT_EQ(right_style(s->lines[2]), t.slot(12));
}

TEST(TasksStripPaint, OverlongTitleBecomesOneCutSpanAndTheChipsStayRight) {
  const auto t = theme::theme();
  auto m = frozen_model();
  m.locale = "en";
  add_task(m, "a", "running", std::string(200, 'x'));
  const auto s = tasks_strip_paint::strip_lines(m, m.task_strip(SIZE_MAX), 60, 1);
  ASSERT_TRUE(s);
  const auto& spans = s->lines[0].spans;
  EXPECT_EQ(spans[0].style.fg, t.slot(5));
  EXPECT_TRUE(spans[0].content.ends_with("…"));
  EXPECT_EQ(s->chips.left_width, 50u);  // 60 - 7 - 3
  EXPECT_EQ(s->lines[0].width(), 60u);
  // The × chip takes the last 3 columns, 57 to 59, and a 200-character title does not push it out.
  EXPECT_EQ(s->chips.close_col + 3, 60u);
}

TEST(TasksStripPaint, NarrowWidthsSaturateInsteadOfWrapping) {
  auto m = strip_model();
  const auto strip = m.task_strip(SIZE_MAX);
  EXPECT_FALSE(tasks_strip_paint::strip_lines(m, strip, 11, 1));
  // Widths are 16-bit unsigned, so a reserve larger than the width would wrap to a column near
  // 65535 if subtracted plainly. The gap of two columns before the toggle must hold at these sizes
  // too.
  for (std::uint16_t w = 12; w < 20; ++w) {
    const auto s = tasks_strip_paint::strip_lines(m, strip, w, 4);
    ASSERT_TRUE(s) << w;
    EXPECT_GE(s->chips.toggle_col, s->chips.left_width + 2) << w;
  }
}

TEST(TasksStripPaint, PaintRecordsTheChipsWhereTheyAreDrawn) {
  auto m = strip_model();
  m.tasks_expanded = true;
  // The area spans rows 2 to 5: a header, then three items. The chips therefore belong to row 5,
  // and the rectangles are in frame coordinates, not relative to the area.
  const termui::Rect area{0, 2, 100, 4};
  const auto p = paint_frame(100, 8, [&](termui::Frame& f) { tasks_strip_paint::paint(f, m, area); });
  ASSERT_TRUE(m.tasks_strip_toggle_rect && m.tasks_strip_close_rect && m.tasks_strip_text_rect);
  EXPECT_EQ(m.tasks_strip_toggle_rect->y, 5);
  // The glyph sits one cell in from the chip's left edge. The press helper clicks on that edge, so
  // the cell beside the glyph has to count as part of the chip too.
  EXPECT_EQ(p.buffer.at(m.tasks_strip_toggle_rect->x + 1, 5).symbol(), "↗");
  EXPECT_EQ(p.buffer.at(m.tasks_strip_close_rect->x + 1, 5).symbol(), "×");
  EXPECT_EQ(m.tasks_strip_close_rect->right(), 100);
  // The text area covers the header and the item rows and stops before the toggle, so one click
  // cannot mean both.
  EXPECT_EQ(m.tasks_strip_text_rect->y, 2);
  EXPECT_EQ(m.tasks_strip_text_rect->height, 4);
  EXPECT_LE(m.tasks_strip_text_rect->right(), m.tasks_strip_toggle_rect->x);
  EXPECT_EQ(m.tasks_strip_close_item, m.task_strip_items()[2].id);

  // Too narrow: nothing painted, nothing to click.
  paint_frame(11, 8, [&](termui::Frame& f) { tasks_strip_paint::paint(f, m, {0, 2, 11, 4}); });
  EXPECT_FALSE(m.tasks_strip_toggle_rect || m.tasks_strip_close_rect || m.tasks_strip_text_rect);
  EXPECT_TRUE(m.tasks_strip_close_item.empty());
}

TEST(TasksStripClose, EachKindOfItem) {
  // Only the live background task sends a kill. The finished task, the monitor, the worker and the
  // checkpoint are taken off the strip without a message, while the queue row opens its panel and
  // stays.
  struct Case {
    const char* name;
    std::function<void(model::AppModel&)> setup;
    std::string item;
    std::vector<std::string> sent;  // p2a types
    std::string status;
    bool item_stays;
  };
  const std::vector<Case> cases = {
      {"live task is killed", [](auto& m) { add_task(m, "t1", "running", "build"); }, "t1",
       {"background.task.kill"}, "background t1 · kill…", false},
      {"finished task is dismissed", [](auto& m) { add_task(m, "t1", "completed", "build").ended_at = m.clock.now(); },
       "t1", {}, "task t1 · dismissed", false},
      {"monitor is hidden, not killed", [](auto& m) { add_task(m, "m1", "running", "tail", "", "monitor"); }, "m1",
       {}, "task m1 · dismissed", false},
      {"worker is hidden from the strip", [](auto& m) { tasks_fixture::add_worker(m, "alpha", "running"); },
       "worker:alpha", {},
       "worker alpha · hidden from the strip · keeps working (dashboard)", false},
      {"checkpoint", [](auto& m) { m.route.checkpoint_kind = "budget"; }, "checkpoint", {},
       "checkpoint hidden · durable file kept · /checkpoint clear", false},
      {"queue opens its panel",
       [](auto& m) { m.prompt_queue = {{"q1", "later", model_prompt::PromptQueueKind::User, false}}; },
       "prompt-queue", {"prompt.queue.open"}, "queue first · panel open (your messages first)", true},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.locale = "en";
    // Starts expanded so that folding after the last item shows as a change.
    m.tasks_expanded = true;
    c.setup(m);
    std::vector<nlohmann::json> lines;
    {
      // The inner scope ends the capture before lines is read.
      test_support::P2aCapture capture(lines);
      tasks_strip::close_tasks_strip_head(m, c.item);
    }
    EXPECT_EQ(test_support::types_of(lines), c.sent) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
    // With one item per case, a non-empty list means that very item is still there.
    const auto items = m.task_strip_items();
    EXPECT_EQ(!items.empty(), c.item_stays) << c.name;
    EXPECT_EQ(m.tasks_expanded, c.item_stays) << c.name;  // the last item gone folds the strip
  }
  auto m = frozen_model();
  tasks_strip::close_tasks_strip_head(m, "anything");
  EXPECT_EQ(m.status, "no tasks");
}

TEST(TasksStripClose, TheCrossClosesTheRowItIsDrawnOn) {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  m.tasks_expanded = true;
  add_task(m, "first", "running", "alpha");
  add_task(m, "second", "running", "beta");
  termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
  ASSERT_TRUE(m.tasks_strip_close_rect);
  // Two items under the header put the chips on the last row, so × belongs to second, not to the
  // head of the list.
  EXPECT_EQ(m.tasks_strip_close_item, "second");

  std::vector<nlohmann::json> lines;
  {
    test_support::P2aCapture capture(lines);
    press(m, *m.tasks_strip_close_rect);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "background.task.kill");
  EXPECT_EQ(lines[0]["payload"], (nlohmann::json{{"taskId", "second"}}));
  // The row goes at once, without waiting for a reply to the kill. One item is left, so the strip
  // stays expanded.
  const auto items = m.task_strip_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "first");
  EXPECT_TRUE(m.tasks_expanded);
}

TEST(TasksStripClick, TheTextAreaTogglesThePaneBothWays) {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  // Open beforehand so that the first click can be seen to close it.
  m.todos_pane_open = true;
  add_task(m, "t", "running", "alpha");
  // Draws again before each press, because expanding changes the text area. On failure ASSERT_TRUE
  // leaves only this lambda, not the test, and it needs the lambda to return void.
  const auto click_text = [&] {
    termui::test_backend::render(100, 30, [&](termui::Frame& f) { session_layout::draw_session(f, m); });
    ASSERT_TRUE(m.tasks_strip_text_rect);
    press(m, *m.tasks_strip_text_rect);
  };
  click_text();
  // The strip and the dashboard open together, and the second click has to undo both.
  EXPECT_TRUE(m.tasks_expanded && m.dashboard_open);
  EXPECT_FALSE(m.todos_pane_open);
  EXPECT_EQ(m.status, "tasks pane · click strip/↗ or Ctrl+B to close");
  click_text();
  EXPECT_FALSE(m.tasks_expanded || m.dashboard_open);
  EXPECT_EQ(m.status, "tasks strip collapsed");
}
