// The todo board: its lines by height and source, the styles by first glyph,
// the painted band (rows and style dump), and the Todos pane's lines.

#include "tasks/todo_board_paint.hpp"

#include <gtest/gtest.h>

#include "render/render.hpp"
#include "screen/session_layout.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"
#include "tasks/todos_pane_paint.hpp"

namespace {

model::AppModel board_model(std::vector<std::string> todos, std::vector<std::string> chrome = {}) {
  auto m = frozen_model();
  m.locale = "en";
  m.screen = Screen::Session;
  m.shell_layout = layout_metrics::ShellLayout::Standard;
  m.todo_board_visible = true;
  m.todo_lines = std::move(todos);
  m.chrome_lines = std::move(chrome);
  return m;
}

// With blank_between each item is followed by a line of two spaces, so numbered(12, true) holds 24
// entries of which 12 have text.
std::vector<std::string> numbered(std::size_t n, bool blank_between) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= n; ++i) {
    out.push_back("◻ step " + std::to_string(i));
    if (blank_between) out.emplace_back("  ");
  }
  return out;
}

// Brackets keep the span borders visible: a line wrongly split into two spans gives "[..][..]" and
// fails the comparison, even where the text is the same.
std::string words(const termui::Line& line) {
  std::string out;
  for (const auto& w : test_support::span_words(line)) out += "[" + w + "]";
  return out;
}

}  // namespace

TEST(TodoBoard, RowBudgetByHeightCountsItemsNotBlankLines) {
  // The heights stand on both sides of each step: 12 gives 2 rows and 13 gives 4, 17 still 4 and
  // 18 gives 6, up to 10 rows at 30.
  const std::pair<std::uint16_t, std::size_t> budgets[] = {{12, 2}, {13, 4}, {17, 4}, {18, 6},
                                                            {23, 6}, {24, 8}, {29, 8}, {30, 10}};
  for (const auto& [h, want] : budgets) {
    EXPECT_EQ(todo_board_paint::row_budget(h), want) << h;
    // Twelve items are more than the largest budget, so the budget alone decides the size. If
    // blank lines used it up, a budget of 2 would reach only one item.
    EXPECT_EQ(todo_board_paint::board_lines(board_model(numbered(12, true)), h).size(), want) << h;
  }
  // Height 20 lies in the step from 18 to 23, so six items are kept, counted from the front, and
  // the tail is cut.
  const auto lines = todo_board_paint::board_lines(board_model(numbered(12, true)), 20);
  EXPECT_EQ(lines.front(), "□ step 1");
  EXPECT_EQ(lines.back(), "□ step 6");
}

TEST(TodoBoard, MarkersAreNormalisedAndTheBoardNeedsItsFlag) {
  // Six entries give five lines, as the empty one is dropped. Height 40 allows ten, so nothing
  // here is lost to the budget.
  auto m = board_model({"◼ write docs", "▶ implement", "[ ] test", "■ Todos 1/3", "", "plain note"});
  EXPECT_EQ(todo_board_paint::board_lines(m, 40),
            (std::vector<std::string>{"✓ write docs", "▶ implement", "□ test", "■ Todos 1/3", "plain note"}));
  m.todo_board_visible = false;
  EXPECT_TRUE(todo_board_paint::board_lines(m, 40).empty());
}

TEST(TodoBoard, WithoutTodosThePlanStepsOfTheChromeShow) {
  struct Case {
    const char* name;
    std::vector<std::string> chrome;
    std::uint16_t height;
    std::vector<std::string> want;
  };
  // The limit counts chrome lines before they are filtered: "□ late" is fourth and stays out
  // although the three before it yield nothing.
  const Case cases[] = {
      {"dot and failure lines are other chrome's",
       {"□ verify", "● Working", "■ Delivery · FAILED"},
       40,
       {"□ verify"}},
      {"only the first three are looked at", {"x", "y", "z", "□ late"}, 40, {}},
      {"a short terminal looks at two", {"◆ plan", "◇ next", "□ third"}, 12, {"◆ plan", "◇ next"}},
      {"needs-input and unverified lines stay out",
       {"◆ Needs Input · reviewer", "◇ Unverified delivery", "▶ run tests"},
       40,
       {"▶ run tests"}},
      {"two bytes and unknown glyphs are skipped", {"ab", "- item", "◻ open"}, 40, {"□ open"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(todo_board_paint::board_lines(board_model({"", "  "}, c.chrome), c.height), c.want) << c.name;
  }
}

TEST(TodoBoard, LinesAreStyledByTheirFirstGlyph) {
  const theme::Theme t = theme::theme();
  // Leading spaces are skipped when the style is chosen but stay in the painted text. Both
  // spellings of a marker, such as ✓ and ◼, have to give the same style.
  const std::pair<const char*, const char*> cases[] = {
      {"  ▶ step two", "[  ▶ step two|e5 bold bg=e19]"},
      {"▶", "[▶|e5 bold bg=e19]"},
      {"✓ done", "[✓ done|e8]"},
      {"◼ done", "[◼ done|e8]"},
      {"□ open", "[□ open|e5]"},
      {"☐ open", "[☐ open|e5]"},
      {"  ■ Todos 1/2", "[  ■ Todos 1/2|e7 bold]"},
      {"── open ──", "[── open ──|e7 bold]"},
      {"──", "[──|e7 bold]"},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(words(todo_board_paint::style_todo_board_line(line, t)), want);
  // Short lines and anything else take the journal's styling.
  for (const char* line : {"  ab", "─", "plain note"}) {
    // The expected value comes from the journal's own function, so a change of its styling needs
    // no change here.
    EXPECT_EQ(words(todo_board_paint::style_todo_board_line(line, t)),
              words(render::style_journal_line(line, false, std::nullopt)))
        << line;
  }
}

TEST(TodoBoard, PaintedBandIsCutPaddedAndStyled) {
  auto m = board_model({"◼ write the notes", "▶ implement the board painter with every rule it has", "◻ test",
                        "◻ ship it"});
  layout_metrics::LayoutMetrics metrics;
  metrics.hpad_left = 2;
  const auto lines = todo_board_paint::board_lines(m, 40);
  // Three rows granted: the fourth line stays off.
  const PaintSnapshot wide = paint_frame(40, 4, [&](termui::Frame& f) {
    todo_board_paint::paint(f, termui::Rect{0, 0, 40, 3}, lines, metrics);
  });
  test_support::expect_snapshot("tasks", "todo_board_40", snapshot_text(wide));
  EXPECT_EQ(trimmed_row(wide, 1), "  ▶ implement the board painter with e…");
  EXPECT_EQ(trimmed_row(wide, 3), "");
  // At 14 columns the cut width keeps its floor of 12.
  const PaintSnapshot narrow = paint_frame(14, 2, [&](termui::Frame& f) {
    todo_board_paint::paint(f, termui::Rect{0, 0, 14, 2}, lines, metrics);
  });
  test_support::expect_snapshot("tasks", "todo_board_14", snapshot_text(narrow));
}

TEST(TodoBoard, LayoutReservesRowsOutsideTheMinimalChrome) {
  auto m = board_model(numbered(12, false));
  const auto metrics = layout_metrics::LayoutMetrics::resolve_with_overrides(100, false, false, m.layout_overrides);
  // Twelve items at 40 rows: the 10 is the row budget, not the number of items.
  EXPECT_EQ(session_layout::compute_stack(m, 100, 40, metrics).todo, 10);
  // A 16-row terminal asks for 4 and may give some back to the dock.
  const auto short_stack = session_layout::compute_stack(m, 100, 16, metrics);
  EXPECT_LE(short_stack.todo, 4);
  EXPECT_LE(short_stack.total(), 16u);
  // The metrics stay the same from here on, so each 0 follows from the model field just changed.
  // Each field is set back before the next one is tried, otherwise the earlier one could be the
  // cause of the 0.
  m.shell_layout = layout_metrics::ShellLayout::Minimal;
  EXPECT_EQ(session_layout::compute_stack(m, 100, 40, metrics).todo, 0);
  m.shell_layout = layout_metrics::ShellLayout::Standard;
  m.minimal = true;
  EXPECT_EQ(session_layout::compute_stack(m, 100, 40, metrics).todo, 0);
  m.minimal = false;
  m.todo_board_visible = false;
  EXPECT_EQ(session_layout::compute_stack(m, 100, 40, metrics).todo, 0);
}
