// The Todos pane as painted in the side-pane slot: title, styled lines and
// the height limit.

#include "tasks/todos_pane_paint.hpp"

#include <gtest/gtest.h>

#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

TEST(TodosPanePaint, TitleAndStyledLinesWithinTheSlot) {
  auto m = frozen_model();
  m.locale = "en";
  m.todo_lines = {"◼ write docs", "▶ implement", "◻ test", "◻ ship"};
  EXPECT_EQ(todos_pane_paint::pane_title(m), " todos · Ctrl+T ");
  m.todo_done = 1;
  m.todo_total = 4;
  EXPECT_EQ(todos_pane_paint::pane_title(m), " todos 1/4 · Ctrl+T ");
  // Eight rows hold six lines: the header breaks at its separator, the item
  // in progress opens the open group, and the height cuts the tail.
  const PaintSnapshot s =
      paint_frame(30, 8, [&](termui::Frame& f) { todos_pane_paint::paint(f, m, termui::Rect{0, 0, 30, 8}); });
  test_support::expect_snapshot("tasks", "todos_pane_30", snapshot_text(s));
  EXPECT_EQ(trimmed_row(s, 2), "│   in progress");
  EXPECT_EQ(trimmed_row(s, 3), "│ ── open ──");
  EXPECT_EQ(trimmed_row(s, 4), "│ ▶ implement");
}
