/*
 * Drives the model's time-dependent display state with a frozen clock that moves only when a test
 * advances it. Each tick_animation call raises the tick counter, updates what is due and returns
 * whether a redraw is wanted. Because no real time passes, deadlines can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using namespace std::chrono_literals;

namespace {

// Sets a session screen with a running turn, so that ticks have something to animate.
AppModel running_session(std::uint32_t fps) {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.anim.fps = fps;
  m.running = true;
  return m;
}

// Ticks 1..n that asked for a redraw.
std::vector<std::uint64_t> redraw_ticks(AppModel& m, int n) {
  std::vector<std::uint64_t> out;
  for (int i = 0; i < n; ++i) {
    // The counter is read after the call, so the first tick is recorded as 1.
    if (m.tick_animation()) out.push_back(m.anim_tick);
  }
  return out;
}

}  // namespace

TEST(AnimationTick, RedrawRateFollowsTheFrameRate) {
  AppModel m = running_session(24);
  // At 24 frames a second every twelfth tick redraws, at 2 every tick does. Both come to two
  // redraws a second.
  EXPECT_EQ(redraw_ticks(m, 36), (std::vector<std::uint64_t>{12, 24, 36}));
  AppModel slow = running_session(2);
  EXPECT_EQ(redraw_ticks(slow, 3), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(AnimationTick, TypingHoldsRedrawsButTheCounterRuns) {
  AppModel m = running_session(24);
  // The clock stands still, so this edit stays recent through all 24 ticks.
  m.last_input_edit_at = m.clock.now();
  EXPECT_TRUE(redraw_ticks(m, 24).empty());
  EXPECT_EQ(m.anim_tick, 24u);

  // The session-start indicator ends on the first tick at or after 1.2 s,
  // even while typing; the ready text returns only without a turn.
  AppModel s = frozen_model();
  s.screen = Screen::Session;
  s.begin_session_starting();
  s.last_input_edit_at = s.clock.now();
  s.clock.advance(1199ms);
  // Renewed so that the edit is just 1 ms old when the indicator runs out; the redraw then cannot
  // be put down to typing having stopped.
  s.last_input_edit_at = s.clock.now();
  EXPECT_FALSE(s.tick_animation());
  s.clock.advance(1ms);
  EXPECT_TRUE(s.tick_animation());
  EXPECT_FALSE(s.session_starting_since);
  EXPECT_EQ(s.status, s.home_texts.ready);
}

TEST(AnimationTick, TokenCounterCatchesUp) {
  AppModel m = running_session(24);
  // A gap of 3 closes in a single tick. A gap of 1000 first adds a third, 333, and the remaining
  // 667 then adds a quarter rounded down, 166. A smaller target is taken over at once, without
  // counting down.
  m.carried_turn_tokens = 103;
  m.shown_turn_tokens = 100;
  EXPECT_TRUE(m.tick_animation());
  EXPECT_EQ(m.shown_turn_tokens, 103u);
  m.shown_turn_tokens = 100;
  m.carried_turn_tokens = 1100;
  m.tick_animation();
  EXPECT_EQ(m.shown_turn_tokens, 433u);
  m.tick_animation();
  EXPECT_EQ(m.shown_turn_tokens, 599u);
  m.carried_turn_tokens = 50;
  m.tick_animation();
  EXPECT_EQ(m.shown_turn_tokens, 50u);
}

TEST(AnimationTick, ProgressCard) {
  AppModel m = running_session(24);
  m.locale = "en";
  m.ensure_progress_skeleton();
  // The second call must update the existing card, not add another. No turn start is set yet, so
  // the title carries no elapsed time.
  m.ensure_progress_skeleton();
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].title, "⠋ waiting for model…");
  m.turn_started_at = m.clock.now();
  m.clock.advance(2500ms);
  m.push_block(journal_fixture::tool("t1", "Read a.rs", "", 2));
  m.ensure_progress_skeleton();
  EXPECT_EQ(m.blocks[0].title, "⠋ Read a.rs · 2.5s");
  // The card sits at index 0 and the tool at 1. Removing the card moves the tool to 0, and the
  // selection has to follow it.
  m.selected = 1;
  m.clear_progress_skeleton();
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.selected, 0u);
}

TEST(AnimationTick, AnimatingBlocksAndWorkers) {
  // No turn is running at first, which shows that an active worker is enough by itself, while a
  // tool block counts only during a turn.
  AppModel m = frozen_model();
  model_tasks::WorkerPaneRow w;
  w.phase = "running";
  w.stalled = true;
  m.worker_rows = {w};
  EXPECT_FALSE(m.has_animating_blocks());
  m.worker_rows[0].stalled = false;
  EXPECT_TRUE(m.has_animating_blocks());
  m.worker_rows.clear();
  m.blocks = {journal_fixture::tool("t", "Run make", "", 2)};
  EXPECT_FALSE(m.has_animating_blocks());
  m.running = true;
  EXPECT_TRUE(m.has_animating_blocks());
}

TEST(ShortTimers, DeadlinesAndTheCaret) {
  AppModel m = frozen_model();
  // Arming the grace period uses up the recorded key press, so the same press cannot count again.
  m.esc_pressed_at = m.clock.now();
  m.arm_esc_cancel_grace();
  EXPECT_FALSE(m.esc_pressed_at);
  EXPECT_TRUE(m.in_esc_cancel_grace());
  m.note_selection_flash();
  m.clock.advance(219ms);
  EXPECT_TRUE(m.selection_flash_active());
  m.clock.advance(1ms);
  EXPECT_FALSE(m.selection_flash_active());
  // Completes 1000 ms since arming (219 + 1 + 780), the moment at which the grace period is over.
  // The flash had already ended at 220 ms.
  m.clock.advance(780ms);
  EXPECT_FALSE(m.in_esc_cancel_grace());

  // Puts the wall clock at four full caret phases of 530 ms, an even count, where the caret shows.
  // One more phase makes it odd and hides it.
  m.clock.freeze(m.clock.now(), model::WallTime(std::chrono::milliseconds(530 * 4)));
  EXPECT_TRUE(m.cursor_visible());
  m.clock.advance(530ms);
  EXPECT_FALSE(m.cursor_visible());
}

TEST(ShortTimers, StaleWorkerNeedsInputIsCleared) {
  AppModel m = frozen_model();
  // With nobody working or done, the waiting count is taken as stale and the summary line is
  // rebuilt. A single finished worker in the second half is enough to leave the line alone.
  m.route.workers_needs_input = 2;
  m.route.workers_working = 0;
  m.clear_stale_worker_needs_input();
  EXPECT_EQ(m.route.workers_needs_input, 0u);
  EXPECT_EQ(m.route.workers_line, "0ni/0w/0d");

  m.route.workers_needs_input = 2;
  m.route.workers_done = 1;
  m.route.workers_line = "2ni/0w/1d";
  m.clear_stale_worker_needs_input();
  EXPECT_EQ(m.route.workers_line, "2ni/0w/1d");
}
