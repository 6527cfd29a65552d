/*
 * Checks how far the journal moves when a drag, the wheel or the page keys scroll it. The model
 * tests set a viewport by hand, call a scrolling function and read back the offset, the
 * tail-following flag and, in places, the first visible line or the status text. The offset counts
 * lines up from the tail, so 0 shows the newest rows. No frame is drawn in between, so the
 * viewport set here is what the limits are worked out from.
 */
#include "input/journal_scroll.hpp"

#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using journal_scroll::AutoscrollStep;
using journal_scroll::compute_autoscroll;

namespace {

// The view starts at the tail: 100 lines in 20 rows put the first line at 80. With fewer lines
// than rows it is 0, because the unsigned subtraction would wrap.
model::AppModel with_viewport(std::uint64_t lines, std::uint16_t y, std::uint16_t height) {
  model::AppModel m = frozen_model();
  m.journal_viewport = {lines > height ? lines - height : 0, lines, 0, y, 80, height};
  return m;
}

}  // namespace

TEST(DragAutoscroll, StepGrowsWithTheDistancePastTheEdgeBands) {
  const selection::JournalViewport v{0, 100, 0, 5, 80, 20};  // rows 5..24; bands end at 7 and start at 23
  // Counted from the last row outside the band, row 23 is at distance 1 and row 25 at 3. Distances
  // 1 and 2 give one row, 3 gives two, 6 and 10 give three and 11 gives five, so rows 32 and 33
  // straddle a change of speed.
  struct Case {
    std::uint16_t row;
    std::optional<AutoscrollStep> step;
  } cases[] = {
      {5, AutoscrollStep{1, false}},
      {6, AutoscrollStep{1, false}},
      {7, std::nullopt},
      {22, std::nullopt},
      {23, AutoscrollStep{1, true}},
      {24, AutoscrollStep{1, true}},
      {25, AutoscrollStep{2, true}},
      {28, AutoscrollStep{3, true}},
      {32, AutoscrollStep{3, true}},
      {33, AutoscrollStep{5, true}},
      {0, AutoscrollStep{3, false}},
      {4, AutoscrollStep{2, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(compute_autoscroll(c.row, v), c.step) << c.row;
  EXPECT_EQ(compute_autoscroll(5, selection::JournalViewport{}), std::nullopt);
}

TEST(DragAutoscroll, HeldBelowTheViewportScrollsTowardNewerRows) {
  model::AppModel m = with_viewport(100, 0, 20);
  m.follow_tail = false;
  m.journal_scroll = 30;
  EXPECT_TRUE(journal_scroll::apply_journal_drag_autoscroll(m, 25));  // distance 8: 3 rows
  EXPECT_EQ(m.journal_scroll, 27);
  EXPECT_TRUE(m.drag_autoscroll);
  EXPECT_EQ(m.drag_autoscroll_row, 25);
  // 80 at the tail less the new offset of 27: the call moves the visible window itself, without
  // waiting for a frame.
  EXPECT_EQ(m.journal_viewport.first_line, 53u);
  EXPECT_TRUE(journal_scroll::apply_journal_drag_autoscroll(m, 0));  // top row: 1 up
  EXPECT_EQ(m.journal_scroll, 28);
  EXPECT_FALSE(journal_scroll::apply_journal_drag_autoscroll(m, 10));
}

TEST(RowScroll, OffsetsStopAtTheTopTheTailAnd65535) {
  model::AppModel m = with_viewport(200'000, 0, 20);
  journal_scroll::scroll_rows(m, 70'000);
  EXPECT_EQ(m.journal_scroll, 65535);
  EXPECT_FALSE(m.follow_tail);
  // That is 134445: the first line follows the capped offset, not the 70,000 rows asked for.
  EXPECT_EQ(m.journal_viewport.first_line, 200'000u - 20 - 65535);
  journal_scroll::scroll_rows(m, -70'000);
  EXPECT_EQ(m.journal_scroll, 0);
  EXPECT_TRUE(m.follow_tail);

  m = with_viewport(10, 0, 20);  // nothing to scroll
  journal_scroll::scroll_rows(m, 5);
  EXPECT_EQ(m.journal_scroll, 0);
  EXPECT_TRUE(m.follow_tail);

  m = with_viewport(100, 0, 20);
  m.follow_tail = true;
  m.journal_scroll = 40;  // following: counts from 0
  // The stale 40 is dropped, so the result is 3 and not 43.
  journal_scroll::scroll_rows(m, 3);
  EXPECT_EQ(m.journal_scroll, 3);
}

TEST(Wheel, NotchesGoThroughTheAcceleratorInversionAndThePin) {
  model::AppModel m = with_viewport(100, 0, 20);
  m.scroll_lines = 3;  // a generic terminal's wheel: one line per notch at 3 lines per notch
  m.page_flip_pin = "user:1";
  m.pinned_top = 4;
  journal_scroll::apply_journal_wheel(m, true, 2);
  EXPECT_EQ(m.journal_scroll, 2);
  EXPECT_FALSE(m.follow_tail);
  EXPECT_FALSE(m.page_flip_pin.has_value());
  EXPECT_FALSE(m.pinned_top.has_value());
  EXPECT_EQ(m.scroll_glide_due, m.clock.now() + std::chrono::milliseconds(16));
  m.invert_scroll = true;  // wheel-up now scrolls toward newer rows
  journal_scroll::apply_journal_wheel(m, true, 1);
  EXPECT_EQ(m.journal_scroll, 1);
  journal_scroll::apply_journal_wheel(m, true, 0);
  EXPECT_EQ(m.journal_scroll, 1);

  // The gesture ends 80 ms after its last notch; the glide tick then stops.
  m.clock.advance(std::chrono::milliseconds(100));
  journal_scroll::glide_tick(m);
  EXPECT_FALSE(m.scroll_accel.stream.has_value());
  EXPECT_FALSE(m.scroll_glide_due.has_value());
}

TEST(PageKeys, PagesTheJournalByTheViewportHeight) {
  model::AppModel m = frozen_model();
  m.tier_filter = false;
  for (int i = 0; i < 50; ++i) {
    model::Block b;
    b.kind = model::BlockKind::Assistant;
    b.title = "answer " + std::to_string(i);
    m.blocks.push_back(b);
  }
  m.journal_viewport = {0, 100, 0, 1, 80, 20};  // 99 rendered rows, but the frame counted 100
  journal_scroll::scroll_journal_page(m, 1);
  EXPECT_EQ(m.status, "journal scroll · 20 lines from tail");
  // Five pages ask for 100 lines in all, but 100 counted lines less the 20 visible ones leave 80.
  for (int i = 0; i < 4; ++i) journal_scroll::scroll_journal_page(m, 1);
  EXPECT_EQ(m.journal_scroll, 80);
  for (int i = 0; i < 4; ++i) journal_scroll::scroll_journal_page(m, -1);
  EXPECT_TRUE(m.follow_tail);
  EXPECT_EQ(m.status, "journal · live tail · type to continue");

  m.blocks.resize(1);
  m.journal_viewport = {0, 1, 0, 1, 80, 20};
  journal_scroll::scroll_journal_page(m, 1);
  EXPECT_EQ(m.status, "journal · live tail · type to continue");
  m.blocks.clear();
  m.status = "kept";
  // With no blocks, paging leaves even the status untouched.
  journal_scroll::scroll_journal_page(m, 1);
  EXPECT_EQ(m.status, "kept");
}
