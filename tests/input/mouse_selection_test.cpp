#include "input/mouse_selection.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "base/env.hpp"
#include "input/clickable.hpp"
#include "input/clipboard.hpp"
#include "input/mouse_routing.hpp"
#include "model/model.hpp"
#include "screen/draw.hpp"
#include "screen/prompt_dock.hpp"
#include "support/files.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"
#include "termui/test_backend.hpp"

using namespace std::chrono_literals;
using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

namespace {

// A session with a wrapped paragraph and a table. Copies reach a file that
// stands in for the terminal; the backup file holds exactly what was copied.
struct MouseSelection : ::testing::Test {
  test_support::TempDir tmp;
  env::ScopedFake fake{std::map<std::string, std::string>{{"HOME", tmp.str()},
                                                          {"PATH", (tmp.root / "bin").string()},
                                                          {"QUORLE_COPY_FILE", (tmp.root / "copy.txt").string()}}};
  clipboard::ScopedTestSeam seam{(tmp.root / "tty").string(), 300ms};
  model::AppModel m = frozen_model();

  MouseSelection() {
    test_support::write_file(tmp.root / "tty", "");
    m.screen = Screen::Session;
    m.blocks.push_back(journal_fixture::user("u1", "show me the table"));
    m.blocks.push_back(journal_fixture::assistant(
        "a1",
        "Here it is, with a rather long first sentence that will wrap around the width of the journal area.\n\n"
        "| name | size |\n|---|---|\n| alpha | 10 |\n| beta | 200 |\n\nDone."));
    frame();
  }
  void frame() {
    termui::test_backend::render(80, 24, [&](termui::Frame& f) { screen::draw(f, m); });
  }
  std::uint16_t row_of(std::uint64_t line) const {
    return static_cast<std::uint16_t>(m.journal_viewport.y + line - m.journal_viewport.first_line);
  }
  void send(MouseKind kind, std::uint16_t x, std::uint16_t y) {
    input::route_mouse(m, {kind, MouseButton::Left, x, y});
  }
  void drag_line(std::uint64_t l0, std::uint16_t c0, std::uint64_t l1, std::uint16_t c1) {
    send(MouseKind::Down, c0, row_of(l0));
    send(MouseKind::Drag, c1, row_of(l1));
    send(MouseKind::Up, c1, row_of(l1));
  }
  std::string copied() const { return test_support::read_file(tmp.root / "copy.txt"); }
};

TEST_F(MouseSelection, RowsAsDrawnJoinWrappedLines) {
  // Rows: 1 "┃ Here it is, … around the", 2 "┃   width of the journal area."
  ASSERT_EQ(m.journal_viewport.first_line, 0u);
  drag_line(1, 2, 2, 12);
  const std::string want = "Here it is, with a rather long first sentence that will wrap around the width of";
  EXPECT_EQ(copied(), want);
  EXPECT_EQ(m.toast, "📋 selection copied");
  EXPECT_EQ(m.status, "copied 80 chars · 1 lines · osc52 · also ~/copy.txt");
  // The copy stays selected, so the copy keys have it.
  EXPECT_TRUE(m.journal_selection.finished);
  EXPECT_FALSE(m.journal_selection.dragging);
  EXPECT_EQ(input::journal_selection_text(m), want);

  // Right to left copies the same; a selection ending on an empty row gives an empty line.
  drag_line(2, 12, 1, 2);
  EXPECT_EQ(copied(), want);
  drag_line(11, 7, 10, 0);
  EXPECT_EQ(copied(), "\nDone.");
}

TEST_F(MouseSelection, TablesCopyAsTabSeparatedCells) {
  // Rows 5, 7, 8: "┃ │ name  │ size │", "┃ │ alpha │ 10   │", "┃ │ beta  │ 200  │".
  drag_line(5, 4, 8, 15);
  EXPECT_EQ(copied(), "name\tsize\nalpha\t10\nbeta\t200");
  EXPECT_EQ(m.toast, "📋 table cells copied");
  drag_line(7, 5, 7, 13);
  EXPECT_EQ(copied(), "alpha\t10");
  // Within one cell there is nothing to separate.
  drag_line(8, 12, 8, 15);
  EXPECT_EQ(copied(), "200");
  EXPECT_EQ(m.toast, "📋 selection copied");
}

TEST_F(MouseSelection, PlainClickSelectsNothing) {
  send(MouseKind::Down, 10, row_of(1));
  send(MouseKind::Up, 10, row_of(1));
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});
  EXPECT_EQ(copied(), "");
  EXPECT_EQ(m.selected, 1u);
  EXPECT_FALSE(m.follow_tail);
}

TEST_F(MouseSelection, DoubleAndTripleClickWithinTheWindow) {
  const auto click = [&](std::uint16_t x, std::uint64_t line) {
    send(MouseKind::Down, x, row_of(line));
    send(MouseKind::Up, x, row_of(line));
  };
  click(42, 1);  // "sentence"
  m.clock.advance(400ms);
  click(42, 1);
  EXPECT_EQ(copied(), "sentence");
  EXPECT_EQ(m.toast, "📋 word copied");
  EXPECT_TRUE(m.journal_selection.finished);
  m.clock.advance(100ms);
  click(42, 1);
  EXPECT_EQ(copied(), "Here it is, with a rather long first sentence that will wrap around the");
  EXPECT_EQ(m.toast, "📋 line copied");

  // 450 ms apart: two single clicks; another line restarts the count.
  m.clock.advance(450ms);
  click(4, 11);
  m.clock.advance(450ms);
  click(4, 11);
  EXPECT_EQ(m.click_count, 1);
  m.clock.advance(100ms);
  click(4, 1);
  EXPECT_EQ(m.click_count, 1);
  EXPECT_EQ(copied(), "Here it is, with a rather long first sentence that will wrap around the");
}

TEST_F(MouseSelection, DragBelowTheViewportScrollsAndReleaseOutsideCopies) {
  for (int i = 0; i < 30; ++i) {
    m.blocks.push_back(journal_fixture::assistant("x" + std::to_string(i), "filler line " + std::to_string(i)));
  }
  m.follow_tail = false;
  m.journal_scroll = 10;
  frame();
  const auto v = m.journal_viewport;
  ASSERT_GT(v.line_count, v.height + 10u);
  send(MouseKind::Down, 4, v.y + 3);
  const auto anchor = m.journal_selection.anchor_line;
  // The first row below the viewport is 3 rows past the lower band's edge: 2 rows a step.
  send(MouseKind::Drag, 4, v.y + v.height);
  EXPECT_EQ(m.journal_scroll, 8);
  EXPECT_TRUE(m.drag_autoscroll);
  EXPECT_EQ(m.drag_autoscroll_row, v.y + v.height);
  EXPECT_EQ(m.journal_selection.head_line, m.journal_viewport.first_line + v.height - 1);
  send(MouseKind::Up, 4, v.y + v.height + 20);  // 5 rows a step that far out
  EXPECT_EQ(m.journal_scroll, 3);
  EXPECT_FALSE(m.drag_autoscroll);
  EXPECT_TRUE(m.journal_selection.finished);
  EXPECT_GT(m.journal_selection.head_line, anchor);
  EXPECT_NE(copied(), "");
  EXPECT_EQ(input::journal_selection_text(m), copied());
}

// The draft character under each cell of the dock, found through the dock's own hit test.
std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_of(const model::AppModel& m, std::size_t index) {
  const auto r = *m.prompt_rect;
  for (std::uint16_t y = r.y; y < r.y + r.height; ++y) {
    for (std::uint16_t x = r.x; x < r.x + r.width; ++x) {
      if (prompt_dock::prompt_hit_char_index(m, r, x, y) == index) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

TEST_F(MouseSelection, PromptDragAndMultiClick) {
  m.set_input_full("hello  brave world");
  frame();
  ASSERT_TRUE(m.prompt_rect);
  const auto at = [&](std::size_t i) { return *cell_of(m, i); };
  const auto press = [&](MouseKind k, std::size_t i) { send(k, at(i).first, at(i).second); };

  // A click only places the caret.
  m.journal_focus = true;
  press(MouseKind::Down, 3);
  press(MouseKind::Up, 3);
  EXPECT_EQ(m.cursor, 3u);
  EXPECT_EQ(m.prompt_selection, selection::TextSelection{});
  EXPECT_FALSE(m.journal_focus);

  // A drag copies and stays selected.
  m.clock.advance(1s);
  press(MouseKind::Down, 0);
  press(MouseKind::Drag, 4);
  press(MouseKind::Up, 5);
  EXPECT_EQ(copied(), "hello");
  EXPECT_EQ(m.toast, "📋 prompt copied");
  EXPECT_TRUE(m.prompt_selection.finished);
  EXPECT_EQ(m.cursor, 5u);

  // Double click on the blanks: the nearest word to the right.
  m.clock.advance(1s);
  press(MouseKind::Down, 6);
  press(MouseKind::Up, 6);
  m.clock.advance(200ms);
  press(MouseKind::Down, 6);
  EXPECT_EQ(copied(), "brave");
  EXPECT_EQ(m.toast, "📋 prompt word copied");
  EXPECT_EQ(m.prompt_selection, (selection::TextSelection{0, 7, 0, 12, false, true}));
  EXPECT_EQ(m.cursor, 12u);
  press(MouseKind::Up, 6);
  m.clock.advance(200ms);
  press(MouseKind::Down, 6);
  EXPECT_EQ(copied(), "hello  brave world");
  EXPECT_EQ(m.toast, "📋 prompt line copied");

  // A press in the journal clears the prompt selection.
  send(MouseKind::Down, 10, row_of(1));
  EXPECT_EQ(m.prompt_selection, selection::TextSelection{});
}

TEST(WordBounds, NearestWordAndWordCharacters) {
  struct Case {
    std::string text;
    std::size_t col;
    std::pair<std::size_t, std::size_t> want;
  };
  const std::vector<Case> cases = {
      {"", 0, {0, 0}},
      {"hello  world", 1, {0, 5}},
      {"hello  world", 5, {7, 12}},  // on a blank: the word to the right
      {"x  ", 2, {0, 1}},            // none to the right: the one to the left
      {"   ", 1, {1, 2}},            // no word at all
      {"foo bar", 99, {4, 7}},
      {"see a.b/c:d@e_f#g+h-i, ok", 8, {4, 21}},
      {"日本語 テスト", 5, {4, 7}},
      {"(paren)", 0, {1, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(selection::word_bounds_at(c.text, c.col), c.want) << c.text << " " << c.col;
}

TEST(SelectionColumns, PerLine) {
  const selection::TextSelection s{3, 5, 1, 2, false, true};  // head before anchor
  EXPECT_EQ(s.cols_on_line(0, 10), std::nullopt);
  EXPECT_EQ(s.cols_on_line(1, 10), (std::pair<std::uint64_t, std::uint64_t>{2, 10}));
  EXPECT_EQ(s.cols_on_line(2, 10), (std::pair<std::uint64_t, std::uint64_t>{0, 10}));
  EXPECT_EQ(s.cols_on_line(3, 4), (std::pair<std::uint64_t, std::uint64_t>{0, 4}));
  const selection::TextSelection one{2, 7, 2, 3, true, false};
  EXPECT_EQ(one.cols_on_line(2, 5), (std::pair<std::uint64_t, std::uint64_t>{3, 5}));
  EXPECT_EQ(one.cols_on_line(2, 2), std::nullopt);
  EXPECT_EQ(selection::TextSelection{}.cols_on_line(0, 5), std::nullopt);
  EXPECT_EQ(selection::strip_entry_mark("▸ x"), "x");
  EXPECT_EQ(selection::strip_entry_mark("  x"), "x");
  EXPECT_EQ(selection::strip_entry_mark(" x"), " x");
}

TEST_F(MouseSelection, ClicksWaitForTheFrameAfterAResize) {
  m.queue_send_now_rect = termui::Rect{10, 20, 10, 1};
  m.prompt_queue.push_back({});
  ASSERT_TRUE(clickable::target_at(m, 12, 20));
  input::forget_click_geometry(m);
  EXPECT_FALSE(clickable::target_at(m, 12, 20));
  m.journal_focus = true;
  send(MouseKind::Down, 12, 20);
  EXPECT_TRUE(m.journal_focus);  // nothing took the press
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});
  send(MouseKind::Down, 4, 3);  // nor the journal, until the next frame
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});
  frame();
  send(MouseKind::Down, 4, row_of(1));
  EXPECT_TRUE(m.journal_selection.dragging);
}

}  // namespace

TEST_F(MouseSelection, DoubleClickOnAUserTurnPutsItBackInThePrompt) {
  const auto click = [&](std::uint16_t x, std::uint64_t line) {
    send(MouseKind::Down, x, row_of(line));
    send(MouseKind::Up, x, row_of(line));
  };
  m.set_input_full("half-typed draft");
  m.journal_focus = true;
  click(6, 0);
  m.clock.advance(300ms);
  click(6, 0);
  EXPECT_EQ(m.input, "show me the table");
  EXPECT_EQ(m.selected, 0u);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "prompt restored · edit & Enter to re-send");
  EXPECT_EQ(copied(), "");  // no word copy on a user turn
  // The draft it replaced is one ↑ away.
  ASSERT_FALSE(m.prompt_history.empty());
  EXPECT_EQ(m.prompt_history.back(), "half-typed draft");
  // A third press copies the line as before.
  m.clock.advance(100ms);
  click(6, 0);
  EXPECT_EQ(m.toast, "📋 line copied");
}
