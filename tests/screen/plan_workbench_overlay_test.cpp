/*
 * Paints the plan approval overlay from a model that was given a plan through apply_a2p, then
 * looks for expected text in the rows. The plan's window is set by scroll and its marker by
 * selected, both counted from 0, while comments name lines from 1. How many plan lines fit follows
 * from the screen height, and the hidden-line counts in the later tests rest on that number. Most
 * tests draw the overlay alone; the last goes through screen::draw to check where it sits over the
 * session.
 */
#include "screen/plan_workbench_overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>

#include "model/model.hpp"
#include "screen/draw.hpp"
#include "screen/session_layout.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using plan_workbench::PlanDecision;
using plan_workbench::PlanFocus;
using plan_workbench_overlay::OverlayRows;

namespace {

model::AppModel with_plan(std::size_t lines, std::string locale = "en") {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.locale = std::move(locale);
  std::string plan = "# Parser rewrite\n";
  for (std::size_t i = 1; i < lines; ++i) plan += std::to_string(i) + ". step\twith `code` " + std::to_string(i) + "\n";
  m.apply_a2p("plan.present", {{"content", plan}, {"path", "plans/parser.md"}});
  return m;
}

PaintSnapshot paint(const model::AppModel& m, std::uint16_t w, std::uint16_t h) {
  // w and h are the size of the whole terminal; the overlay's own rectangle is worked out from
  // them and is smaller: 40 rows leave 29 inside the border.
  return paint_frame(w, h, [&](termui::Frame& f) {
    plan_workbench_overlay::paint_plan_workbench(f, m, session_layout::plan_overlay_rect(f.area()));
  });
}

std::string dump(const PaintSnapshot& s) {
  std::string rows;
  for (const auto& r : s.rows) rows += "|" + r + "|\n";
  return rows + "--\n" + s.styles;
}

bool has_row(const PaintSnapshot& s, std::string_view text) {
  for (const auto& r : s.rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(PlanOverlay, RowsGoToTheChoicesBeforeThePlan) {
  struct Case {
    std::size_t inner;
    OverlayRows want;
  } cases[] = {
      {29, {true, 18, true, true, true}},                                        // 40 rows: everything
      {14, {true, 3, true, true, true}},   {12, {true, 5, true, false, false}},  // the choice descriptions go first
      {8, {true, 1, true, false, false}},                                        // 12 rows
      {7, {false, 1, true, false, false}}, {5, {false, 0, false, false, false}}, {0, {false, 0, false, false, false}},
  };
  // The number inside a case's result is the plan's rows. With all flags set the rest takes 11
  // rows: 29 - 11 = 18 and 14 - 11 = 3. At 12 that would leave one plan row, so the last two flags
  // go off, which frees 4 rows and leaves 5.
  for (const auto& c : cases) EXPECT_EQ(plan_workbench_overlay::overlay_rows(c.inner), c.want) << c.inner;
  // plan_page takes the terminal height: 40 rows have 29 inside, hence 18. For 3 rows it still
  // gives 1, so a page moves even when no plan row fits.
  EXPECT_EQ(plan_workbench_overlay::plan_page(40), 18u);
  EXPECT_EQ(plan_workbench_overlay::plan_page(3), 1u);
}

TEST(PlanOverlay, Snapshot120x40) {
  auto m = with_plan(40);
  m.plan_workbench.selected = 2;
  m.plan_workbench.scroll = 1;
  test_support::expect_snapshot("screen", "plan_workbench_120x40_en", dump(paint(m, 120, 40)));
}

TEST(PlanOverlay, Snapshot40x12TypingChineseNotes) {
  auto m = with_plan(40, "zh-CN");
  auto& w = m.plan_workbench;
  w.focus = PlanFocus::ReviseNotes;
  w.decision = PlanDecision::Revise;
  w.feedback = "请把第二步拆成两步，并补上测试覆盖";
  const auto s = paint(m, 40, 12);
  test_support::expect_snapshot("screen", "plan_workbench_40x12_zh-CN", dump(s));
  // The end of a long note shows: that is where the typing goes.
  EXPECT_TRUE(has_row(s, "…上测试覆盖│")) << dump(s);
}

TEST(PlanOverlay, QuestionChoicesAndHintStayInsideTheFrame) {
  for (std::uint16_t h = 7; h <= 60; ++h) {
    auto m = with_plan(200);
    m.plan_workbench.comments.push_back({"c", 1, 1, 1});  // the notes line shows too
    const auto s = paint(m, 60, h);
    EXPECT_TRUE(has_row(s, " Would you like to proceed?")) << h;
    EXPECT_TRUE(has_row(s, "> 1. Yes, start implementing")) << h;
    EXPECT_TRUE(has_row(s, "  3. Quit plan mode")) << h;
    EXPECT_TRUE(has_row(s, " Tab or ↑↓ first · then a approve")) << h;
    EXPECT_EQ(has_row(s, " preview · comments:1 · ) "), h >= 8) << h;
  }
}

// While words are being typed no shortcut answers, and the key hint says
// where the letters go instead; a pause brings the hint back.
TEST(PlanOverlay, WhileTypingTheHintSaysWhereLettersGo) {
  for (const auto& [locale, prompt, notes] :
       {std::tuple{"en", "typing goes to the prompt · shortcut keys wait until you stop",
                   "typing goes to the notes · shortcut keys wait until you stop"},
        std::tuple{"zh-CN", "输入进入提示框 · 停止输入后快捷键生效", "输入进入备注 · 停止输入后快捷键生效"}}) {
    auto m = with_plan(4, locale);
    const PaintSnapshot before = paint(m, 120, 40);
    EXPECT_FALSE(has_row(before, prompt) || has_row(before, notes)) << locale;
    m.last_typed_at = m.clock.now();
    EXPECT_TRUE(has_row(paint(m, 120, 40), prompt)) << locale;
    m.plan_workbench.focus = PlanFocus::Decision;
    EXPECT_TRUE(has_row(paint(m, 120, 40), notes)) << locale;
    m.plan_workbench.focus = PlanFocus::ReviseNotes;  // the notes take every letter: nothing waits
    const PaintSnapshot writing = paint(m, 120, 40);
    EXPECT_FALSE(has_row(writing, prompt) || has_row(writing, notes)) << locale;
    // The focus goes back to Lines so that the elapsed time is what is tested; after a second's
    // pause the rows must equal those painted before any typing.
    m.plan_workbench.focus = PlanFocus::Lines;
    m.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(paint(m, 120, 40).rows, before.rows) << locale;
  }
}

TEST(PlanOverlay, TinyFramesDrawInsideThemselves) {
  auto m = with_plan(30);
  // 500 characters cannot fit in the largest frame here, 24 x 12 = 288 cells, so the note has to
  // be cut at each size. There is nothing to compare: the test passes if painting runs through.
  m.plan_workbench.feedback = std::string(500, 'x');
  for (std::uint16_t w = 0; w <= 24; ++w)
    for (std::uint16_t h = 0; h <= 12; ++h) paint(m, w, h);  // no write outside the buffer
}

TEST(PlanOverlay, MarkerOnlyOnTheSelectedLineInTheWindow) {
  auto m = with_plan(60);
  m.plan_workbench.scroll = 20;
  m.plan_workbench.selected = 3;  // scrolled away by a drag
  const auto s = paint(m, 100, 40);
  EXPECT_FALSE(has_row(s, "▎")) << dump(s);
  EXPECT_TRUE(has_row(s, "  20. step")) << dump(s);
}

// At 80 x 24 the window shows six of 17 lines: its edges say how many more
// lie beyond them, and a comment shows on the line it is about.
TEST(PlanOverlay, WindowEdgesCountHiddenLinesAndCommentsShowAtTheirLine) {
  auto m = with_plan(17);
  auto& w = m.plan_workbench;
  w.comments.push_back({"use gtest", 1, 3, 3});
  w.comments.push_back({"and a bench", 2, 3, 3});
  const auto top = paint(m, 80, 24);
  EXPECT_TRUE(has_row(top, "│▎ # Parser rewrite ")) << dump(top);
  const auto commented = std::find_if(top.rows.begin(), top.rows.end(), [](const std::string& r) {
    return r.find("  2. step") != std::string::npos &&
           r.find("code 2  ✎ use gtest · and a bench") != std::string::npos;
  });
  EXPECT_NE(commented, top.rows.end()) << dump(top);
  EXPECT_TRUE(has_row(top, "↓ 11 more│")) << dump(top);
  EXPECT_FALSE(has_row(top, "↑ ")) << dump(top);  // nothing above the first line

  w.scroll = 5;
  w.selected = 6;
  // Six lines from scroll 5 are 5 to 10: five hidden above, and 17 - 11 = 6 below.
  const auto middle = paint(m, 80, 24);
  EXPECT_TRUE(has_row(middle, "  5. step")) << dump(middle);
  EXPECT_TRUE(has_row(middle, "↑ 5 more│")) << dump(middle);
  EXPECT_TRUE(has_row(middle, "↓ 6 more│")) << dump(middle);

  // A long line gives way to its comment; the count keeps the right edge.
  w.content = std::string(200, 'x') + "\n" + w.content;
  w.comments = {{"keep", 1, 1, 1}};
  w.scroll = 0;
  const auto long_line = paint(m, 80, 24);
  EXPECT_TRUE(has_row(long_line, "x…  ✎ keep")) << dump(long_line);
  EXPECT_TRUE(has_row(long_line, "↓ 12 more│")) << dump(long_line);
}

TEST(PlanOverlay, DrawnOverTheSessionFrame) {
  auto m = with_plan(5);
  const auto s = paint_frame(100, 40, [&](termui::Frame& f) { screen::draw(f, m); });
  // 96 x 31 at column 2, row 4, title on the top border.
  EXPECT_TRUE(s.rows[4].starts_with("  ┌ Plan · plans/parser.md · 4 steps ─")) << s.rows[4];
  EXPECT_TRUE(s.rows[5].starts_with("  │ Waiting on plan approval ")) << s.rows[5];
  // The overlay starts at row 4 and is 31 tall, so its bottom border is row 34.
  EXPECT_NE(s.rows[34].find("└──"), std::string::npos) << s.rows[34];
}
