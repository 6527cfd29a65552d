/*
 * Feeds hand-made mouse events to input::route_mouse and checks what they change in an AppModel:
 * flags, scroll positions, the status line and captured outgoing messages. Drawing and routing
 * meet in the model: a drawn frame stores the rects of its chips and the journal viewport there,
 * and routing tests the pointer against them. Tests therefore set state, draw, read a rect back
 * and only then click; others plant a rect by hand and skip the drawing. Where the result of
 * route_mouse is checked, true means a redraw is due.
 */
#include "input/mouse_routing.hpp"

#include <gtest/gtest.h>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "input/clickable.hpp"
#include "model/model.hpp"
#include "screen/draw.hpp"
#include "screen/journal_rows.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "termui/test_backend.hpp"

using termui::MouseButton;
using termui::MouseEvent;
using termui::MouseKind;

namespace {

MouseEvent press(std::uint16_t x, std::uint16_t y, MouseButton b = MouseButton::Left) {
  return {MouseKind::Down, b, x, y};
}

// Thirty blocks outnumber the 24 rows of a frame, so the journal has more to show than fits.
struct Routing : ::testing::Test {
  model::AppModel m = frozen_model();
  Routing() {
    m.screen = Screen::Session;
    m.tier_filter = false;
    for (int i = 0; i < 30; ++i) {
      model::Block b;
      b.id = "b" + std::to_string(i);
      b.kind = model::BlockKind::Assistant;
      b.title = "answer number " + std::to_string(i);
      m.blocks.push_back(b);
    }
  }
  // Rects in the model date from the last call, so draw again after changing state that affects
  // layout. The default 80 columns are too narrow for [bg].
  void frame(std::uint16_t width = 80) {
    termui::test_backend::render(width, 24, [&](termui::Frame& f) { screen::draw(f, m); });
  }
};

}  // namespace

TEST_F(Routing, ResponseStripChipsActOnlyWhenTheyCan) {
  m.running = true;
  frame(100);
  ASSERT_TRUE(m.responding_bg_rect.has_value());  // [bg] shows from 100 columns
  // Copied, because the next frame empties the optional.
  const termui::Rect bg = *m.responding_bg_rect;
  m.pending_permission = permission::PendingPermission{"r1", "Bash", "ls", {}, true};
  frame(100);
  EXPECT_FALSE(m.responding_bg_rect.has_value());  // the request hides the chips
  m.responding_bg_rect = bg;                       // a click on the chip the last frame showed
  EXPECT_TRUE(input::route_mouse(m, press(bg.x, bg.y)));
  EXPECT_EQ(m.status, "resolve permission before backgrounding");

  m.pending_permission.reset();
  m.running = false;
  frame();
  EXPECT_FALSE(m.responding_stop_rect.has_value());  // no strip while idle
  // Planted to stand for a chip left from an earlier frame. It covers columns 10 to 16, so the
  // press at 12 hits it, and routing must still check that something is running.
  m.responding_stop_rect = termui::Rect{10, 20, 7, 1};
  input::route_mouse(m, press(12, 20));
  EXPECT_EQ(m.status, "not running");
}

TEST_F(Routing, FollowTailChipReturnsToTheNewestRows) {
  m.running = true;
  m.follow_tail = false;
  m.journal_scroll = 12;
  frame();
  ASSERT_TRUE(m.responding_down_rect.has_value());
  // Hit testing and routing are checked on the same cell, the chip's top left corner.
  EXPECT_EQ(clickable::target_at(m, m.responding_down_rect->x, m.responding_down_rect->y)->kind,
            clickable::ClickTargetKind::FollowTail);
  input::route_mouse(m, press(m.responding_down_rect->x, m.responding_down_rect->y));
  EXPECT_TRUE(m.follow_tail);
  EXPECT_EQ(m.journal_scroll, 0);
  EXPECT_EQ(m.status, "follow tail · [↓]");
}

TEST_F(Routing, TheCardOpensTheNeedsInputPanelWhileWorkersWait) {
  // Two rows high, 20 and 21; the press below lands on the second.
  m.responding_card_rect = termui::Rect{0, 20, 80, 2};
  m.route.workers_needs_input = 2;
  std::vector<nlohmann::json> sent;
  {
    // Messages are collected only while this object lives, so sent is declared outside the block
    // to outlast it.
    test_support::P2aCapture capture(sent);
    EXPECT_TRUE(input::route_mouse(m, press(30, 21)));
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "slash.command");
  EXPECT_EQ(sent[0]["payload"]["raw"], "/parallel needs");
  EXPECT_EQ(m.status, "Needs Input · panel");
}

TEST_F(Routing, HeaderTodoChipWinsOverTheContextArea) {
  m.todo_total = 4;
  m.todo_done = 1;
  m.shell_layout = layout_metrics::ShellLayout::Standard;
  m.context_panel_open = true;
  frame();
  ASSERT_TRUE(m.header_todo_chip_rect.has_value());
  // The chip lies in header row 0, whose other cells open the context panel. The panel starts
  // open, so its closing shows that the chip took the click.
  input::route_mouse(m, press(m.header_todo_chip_rect->x, 0));
  EXPECT_FALSE(m.context_panel_open);
  EXPECT_TRUE(m.todo_board_visible);
  EXPECT_EQ(m.status, "todos 1/4 · expanded · click fraction or Ctrl+T");
  // Column 2 is in the same row but outside the chip.
  input::route_mouse(m, press(2, 0));
  EXPECT_TRUE(m.context_panel_open);
  EXPECT_EQ(m.status, "session information");
  // Without a board in the layout the fraction opens the side pane.
  m.shell_layout = layout_metrics::ShellLayout::Minimal;
  // Reset, so that the check below shows this click did not open the board.
  m.todo_board_visible = false;
  frame();
  input::route_mouse(m, press(m.header_todo_chip_rect->x, 0));
  EXPECT_FALSE(m.todo_board_visible);
  EXPECT_TRUE(m.todos_pane_open);
  EXPECT_EQ(m.status, "todos pane · Ctrl+T close");
}

TEST_F(Routing, MovesRedrawOnlyWhenSomethingTheyTouchChanged) {
  m.running = true;
  frame(100);
  const auto bg = *m.responding_bg_rect;
  // No target lies here and none was hovered before, so nothing changes.
  EXPECT_FALSE(input::route_mouse(m, {MouseKind::Moved, {}, 2, 5}));
  EXPECT_TRUE(input::route_mouse(m, {MouseKind::Moved, {}, bg.x, bg.y}));
  EXPECT_EQ(m.hovered_target, (clickable::ClickTarget{clickable::ClickTargetKind::Background, {}}));
  // Same cell again: the hovered target stays equal and no redraw is asked for.
  EXPECT_FALSE(input::route_mouse(m, {MouseKind::Moved, {}, bg.x, bg.y}));
  EXPECT_TRUE(input::route_mouse(m, press(5, 5, MouseButton::Right)));  // any non-move redraws
}

TEST_F(Routing, DragSelectsJournalRowsAndAutoscrollsBelowTheViewport) {
  frame();
  const auto v = m.journal_viewport;
  // Keeps the rows at v.y + 1 and v.y + 2 inside the viewport.
  ASSERT_GT(v.height, 4);
  input::route_mouse(m, press(4, v.y + 1));
  EXPECT_TRUE(m.journal_selection.dragging);
  EXPECT_FALSE(m.follow_tail);
  // The anchor is a journal line, not a screen row: one row below the top of the viewport is
  // first_line + 1.
  EXPECT_EQ(m.journal_selection.anchor_line, v.first_line + 1);
  // A drag already marks the selection finished; the release only ends dragging. The cast is
  // needed because v.y + 2 is an int, which braces refuse to narrow.
  input::route_mouse(m, {MouseKind::Drag, MouseButton::Left, 9, static_cast<std::uint16_t>(v.y + 2)});
  EXPECT_TRUE(m.journal_selection.finished);
  input::route_mouse(m, {MouseKind::Up, MouseButton::Left, 9, static_cast<std::uint16_t>(v.y + 2)});
  EXPECT_FALSE(m.journal_selection.dragging);
  EXPECT_TRUE(m.journal_selection.finished);

  // A press in the gutter of a text row lands after the gutter.
  const auto rows = journal_rows::journal_rows(m, v.width);
  // Rows without text are skipped. The rows were built at the viewport's width, so their indexes
  // match the drawn lines.
  std::uint16_t row = v.y;
  while (rows[v.first_line + (row - v.y)].text.empty()) ++row;
  input::route_mouse(m, press(0, row));
  // Column 0 is moved right past the two gutter columns.
  EXPECT_EQ(m.journal_selection.anchor_col, 2u);
}

TEST_F(Routing, OtherScreensOnlyTakeALeftPress) {
  m.screen = Screen::Changelog;
  input::route_mouse(m, press(3, 3, MouseButton::Right));
  EXPECT_EQ(m.screen, Screen::Changelog);
  input::route_mouse(m, press(3, 3));
  EXPECT_EQ(m.screen, Screen::Home);
}

TEST_F(Routing, PlanReviewDragsItsTextWithinItsLength) {
  m.plan_workbench.open = true;
  m.plan_workbench.content = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  m.height = 30;  // 10 plan rows: ten lines do not scroll
  // Row 10 becomes the origin of the drag. Each later drag is measured from it, not from the
  // previous event.
  input::route_mouse(m, press(10, 10));
  EXPECT_TRUE(m.plan_workbench.engaged);
  input::route_mouse(m, {MouseKind::Drag, MouseButton::Left, 10, 15});
  EXPECT_EQ(m.plan_workbench.scroll, 0u);
  m.height = 10;  // 1 plan row
  // 13 - 10 = 3 rows down. The limit is now 10 lines - 1 row = 9.
  input::route_mouse(m, {MouseKind::Drag, MouseButton::Left, 10, 13});
  EXPECT_EQ(m.plan_workbench.scroll, 3u);
  EXPECT_EQ(m.plan_workbench.selected, 0u);  // a drag leaves the selection
  input::route_mouse(m, {MouseKind::Drag, MouseButton::Left, 10, 0});
  EXPECT_EQ(m.plan_workbench.scroll, 0u);  // above the start of the drag
  input::route_mouse(m, {MouseKind::Up, MouseButton::Left, 10, 0});
  // A live drag would have scrolled here, as row 20 is ten below the origin.
  input::route_mouse(m, {MouseKind::Drag, MouseButton::Left, 10, 20});
  EXPECT_EQ(m.plan_workbench.scroll, 0u);  // released: no drag
  input::route_mouse(m, {MouseKind::ScrollDown, {}, 10, 13});
  EXPECT_EQ(m.plan_workbench.scroll, 3u);
  EXPECT_EQ(m.plan_workbench.selected, 3u);  // pulled into the view
  // Each notch moves three lines: 3 + 5 * 3 = 18, held at the limit of 9.
  for (int i = 0; i < 5; ++i) input::route_mouse(m, {MouseKind::ScrollDown, {}, 10, 13});
  EXPECT_EQ(m.plan_workbench.scroll, 9u);
  input::route_mouse(m, {MouseKind::ScrollUp, {}, 10, 13});
  EXPECT_EQ(m.plan_workbench.scroll, 6u);
}

TEST_F(Routing, QueueChipsGiveThePromptTheFocusFirst) {
  m.queue_send_now_rect = termui::Rect{60, 17, 10, 1};
  m.queue_cancel_rect = termui::Rect{71, 17, 8, 1};
  m.prompt_queue.push_back({});
  m.prompt_queue.back().id = "q1";
  m.prompt_queue.back().text = "later";
  std::vector<nlohmann::json> sent;
  {
    test_support::P2aCapture capture(sent);
    // Set before each click, so that false afterwards proves the click moved the focus.
    m.journal_focus = true;
    input::route_mouse(m, press(62, 17));
    EXPECT_FALSE(m.journal_focus);
    m.journal_focus = true;
    // Moves the model's own clock, putting a second between the clicks without sleeping.
    m.clock.advance(std::chrono::seconds(1));
    input::route_mouse(m, press(72, 17));
    EXPECT_FALSE(m.journal_focus);
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["type"], "session.interject");
  EXPECT_EQ(sent[1]["type"], "prompt.queue.remove");
  EXPECT_EQ(m.status, "queue cleared");
}

TEST_F(Routing, HoverFollowsThePointerAndChipActions) {
  // Both chips share the kind TextChip and differ only in their action, so hover has to compare
  // both parts.
  m.composer_chip_hits = {{termui::Rect{5, 22, 6, 1}, "tempo"}, {termui::Rect{12, 22, 6, 1}, "mode"}};
  m.header_context_chip_rect = termui::Rect{40, 0, 10, 1};
  using clickable::ClickTarget;
  using clickable::ClickTargetKind;
  EXPECT_TRUE(input::route_mouse(m, {MouseKind::Moved, {}, 6, 22}));
  EXPECT_TRUE(clickable::is_hovered(m.hovered_target, ClickTarget{ClickTargetKind::TextChip, "tempo"}));
  EXPECT_FALSE(clickable::is_hovered(m.hovered_target, ClickTarget{ClickTargetKind::TextChip, "mode"}));
  EXPECT_TRUE(input::route_mouse(m, {MouseKind::Moved, {}, 13, 22}));  // another chip's action
  EXPECT_TRUE(clickable::is_hovered(m.hovered_target, ClickTarget{ClickTargetKind::TextChip, "mode"}));
  EXPECT_TRUE(input::route_mouse(m, {MouseKind::Moved, {}, 41, 0}));
  EXPECT_TRUE(m.context_meter_hovered);
  // Empty space clears the target and the meter flag together, which counts as a change.
  EXPECT_TRUE(input::route_mouse(m, {MouseKind::Moved, {}, 30, 10}));
  EXPECT_FALSE(m.hovered_target);
  EXPECT_FALSE(m.context_meter_hovered);
  EXPECT_FALSE(clickable::is_hovered(std::nullopt, ClickTarget{ClickTargetKind::Stop, {}}));
  EXPECT_FALSE(clickable::is_hovered(ClickTarget{ClickTargetKind::HeaderDashboard, {}},
                                     ClickTarget{ClickTargetKind::HeaderWorkers, {}}));
}

TEST_F(Routing, WithTheContextPanelOpenTheWheelScrollsATallPrompt) {
  m.context_panel_open = true;
  m.set_input_full("one\ntwo\nthree\nfour\nfive\nsix");
  m.prompt_rect = termui::Rect{0, 18, 80, 5};  // three text rows for six lines
  input::route_mouse(m, {MouseKind::ScrollUp, {}, 10, 19});
  EXPECT_EQ(m.status, "prompt scroll · wheel / PgUp PgDn · Alt+↑↓ journal");
  // Counted in characters, not bytes; a smaller cursor means it is no longer at the end of the
  // text.
  EXPECT_LT(m.cursor, utf8::char_count(m.input));
  // Over the journal: one notch through the accelerator.
  m.status.clear();
  // Row 5 is above the prompt, which starts at row 18. The status stays empty because the prompt
  // does not take this notch.
  input::route_mouse(m, {MouseKind::ScrollUp, {}, 10, 5});
  EXPECT_TRUE(m.scroll_accel.stream.has_value());
  EXPECT_EQ(m.status, "");
}

TEST_F(Routing, AClickOnAnImageChipAffordanceActsInsteadOfSelecting) {
  m.blocks.clear();
  model::Block user;
  user.id = "user:1";
  user.kind = model::BlockKind::User;
  user.title = "❯ look";
  user.body = "look [Image #1]\n◇ Image · shot.png · 3B  [preview] [path]";
  // The body holds the chip line, so the block must be open for it to be drawn.
  user.collapsed = false;
  m.blocks.push_back(user);
  frame();
  const auto v = m.journal_viewport;
  const auto rows = journal_rows::journal_rows(m, v.width);
  std::optional<std::uint16_t> y;
  std::size_t cols = 0;
  for (std::uint64_t i = v.first_line; i < rows.size() && i < v.first_line + v.height; ++i) {
    const auto at = rows[i].text.find("[path]");
    if (at == std::string::npos) continue;
    y = static_cast<std::uint16_t>(v.y + (i - v.first_line));
    // find gives a byte offset, but ◇ and · take several bytes each, so the text before the chip
    // is measured in display columns.
    cols = selection::str_display_width(std::string_view(rows[i].text).substr(0, at));
  }
  ASSERT_TRUE(y) << "no chip row";
  // Two columns in is the "a" of [path], well inside the label.
  const auto x = static_cast<std::uint16_t>(v.x + cols + 2);
  input::route_mouse(m, press(x, *y));
  input::route_mouse(m, {MouseKind::Up, MouseButton::Left, x, *y});
  EXPECT_EQ(m.status, "image chip · path not found");  // nothing attached by that name
  // A plain press and release on text would leave one of these flags set.
  EXPECT_FALSE(m.journal_selection.dragging || m.journal_selection.finished);
}
