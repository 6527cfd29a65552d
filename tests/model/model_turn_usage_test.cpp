/*
 * Pins down the figures kept for a running turn: elapsed time, tokens used, where the turn begins
 * in the block list and how many tools it ran. Usage reports go in through absorb_turn_usage,
 * which holds the current request's input and output and moves a finished request into a carried
 * sum; the total is then read from these together with an estimate made from live text. The order
 * of calls matters, because a report is judged against the one before it. Later tests push blocks
 * by hand, since the bounds of a turn are found from the order and kind of its blocks.
 */
#include <gtest/gtest.h>

#include "a2p/classic_telemetry.hpp"
#include "base/env.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;

namespace {

// The default state of 1 gives a settled block; tests that need text still being streamed pass 2,
// the state the token estimate looks for.
Block block(BlockKind kind, std::string title = "", std::string body = "", std::uint8_t state = 1) {
  Block b;
  b.kind = kind;
  b.title = std::move(title);
  b.body = std::move(body);
  b.state = state;
  return b;
}

}  // namespace

// The table sits on the borders between formats. Below ten seconds one decimal is kept and
// rounded, so 9999 gives "10s", while 59999 is cut down to "59s". Past an hour, whole leftover
// seconds bring the minutes in: 3600500 is still "1h" but 3601000 is "1h 0m".
TEST(DurationText, FormatsByRange) {
  struct Case {
    std::uint64_t ms;
    const char* text;
  } cases[] = {
      {0, ""},
      {999, ""},
      {1000, "1s"},
      {1500, "1.5s"},
      {2000, "2s"},
      {1250, "1.2s"},
      {1750, "1.8s"},
      {1050, "1.1s"},
      {9999, "10s"},
      {10000, "10s"},
      {59999, "59s"},
      {60000, "1m 0s"},
      {61500, "1m 1s"},
      {3540000, "59m 0s"},
      {3600000, "1h"},
      {3600500, "1h"},
      {3601000, "1h 0m"},
      {3660000, "1h 1m"},
      {5400000, "1h 30m"},
      {7200000, "2h"},
      {86400000, "1d 0h"},
      {90000000, "1d 1h"},
  };
  for (const auto& c : cases) EXPECT_EQ(classic_telemetry::format_duration_ms(c.ms), c.text) << c.ms;
}

// The second note must move last_activity_at alone. If it also reset turn_started_at, the elapsed
// text would be empty instead of "1m 1s".
TEST(ActivityClock, FirstActivityStartsTheTurnClock) {
  AppModel m = frozen_model();
  EXPECT_EQ(m.elapsed_compact(), "");
  const auto start = m.clock.now();
  m.note_activity_start();
  m.clock.advance(std::chrono::milliseconds(61500));
  m.note_activity_start();
  EXPECT_EQ(m.turn_started_at, start);
  EXPECT_EQ(m.last_activity_at, m.clock.now());
  EXPECT_EQ(m.elapsed_compact(), "1m 1s");
}

// The input going from 1000 to 1500 closes the first request, so 1000 + 200 = 1200 is carried and
// the total is 1200 + 1500 + 250 = 2950.
TEST(TokenAccount, ANewInputCountStartsANewRequest) {
  AppModel m = frozen_model();
  m.absorb_turn_usage(1000, 200);
  m.absorb_turn_usage(1500, 250);
  EXPECT_EQ(m.carried_turn_tokens, 1200u);
  EXPECT_EQ(m.turn_input_tokens, 1500u);
  EXPECT_EQ(m.turn_output_tokens, 250u);
  EXPECT_EQ(m.current_turn_token_total(), 2950u);
}

TEST(TokenAccount, SameInputOnlyRaisesTheOutput) {
  AppModel m = frozen_model();
  m.absorb_turn_usage(1000, 200);
  m.absorb_turn_usage(1000, 300);
  m.absorb_turn_usage(1000, 100);  // never lowered
  m.absorb_turn_usage(std::nullopt, std::nullopt);
  EXPECT_EQ(m.carried_turn_tokens, 0u);
  EXPECT_EQ(m.turn_input_tokens, 1000u);
  EXPECT_EQ(m.turn_output_tokens, 300u);
}

TEST(TokenAccount, ZeroAndAbsentCountsAreNotUsed) {
  AppModel m = frozen_model();
  m.absorb_turn_usage(0, 0);
  EXPECT_FALSE(m.turn_input_tokens.has_value());
  EXPECT_FALSE(m.turn_output_tokens.has_value());
  m.absorb_turn_usage(std::nullopt, 40);
  EXPECT_EQ(m.turn_output_tokens, 40u);
  m.absorb_turn_usage(500, std::nullopt);
  // The output of 40 that came before any input count stays with this request, which is why 500 +
  // 40 = 540 is carried when the input next changes.
  EXPECT_EQ(m.turn_input_tokens, 500u);
  // A new request without a usable output drops the old output.
  m.absorb_turn_usage(900, 0);
  EXPECT_EQ(m.carried_turn_tokens, 540u);
  EXPECT_FALSE(m.turn_output_tokens.has_value());
}

// The first request adds 105 to a sum only 10 below the limit. Plain unsigned addition would wrap
// round to 94, and the total must not wrap either when 200 + 5 is added on top.
TEST(TokenAccount, CarriedTokensSaturate) {
  AppModel m = frozen_model();
  m.carried_turn_tokens = UINT64_MAX - 10;
  m.absorb_turn_usage(100, 5);
  m.absorb_turn_usage(200, 5);
  EXPECT_EQ(m.carried_turn_tokens, UINT64_MAX);
  EXPECT_EQ(m.current_turn_token_total(), UINT64_MAX);
}

// The division rounds down, so 101 characters still give 25, but some text counts as at least one
// token. No text gives no total rather than zero.
TEST(TokenAccount, StreamingTextIsEstimatedAtFourCharactersAToken) {
  struct Case {
    std::size_t chars;
    std::optional<std::uint64_t> total;
  } cases[] = {{0, std::nullopt}, {3, 1}, {100, 25}, {101, 25}};
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.blocks.push_back(block(BlockKind::User, "do it"));
    m.blocks.push_back(block(BlockKind::Assistant, "", std::string(c.chars, 'a'), 2));
    EXPECT_EQ(m.current_turn_token_total(), c.total) << c.chars;
  }
}

TEST(TokenAccount, EstimateCountsCharactersOfLiveAnswersInThisTurnOnly) {
  AppModel m = frozen_model();
  m.blocks.push_back(block(BlockKind::Assistant, "", std::string(400, 'x'), 2));  // an earlier turn
  m.blocks.push_back(block(BlockKind::User, "prompt"));
  m.blocks.push_back(block(BlockKind::User, "◇ queued · next one"));              // not a boundary
  m.blocks.push_back(block(BlockKind::Thinking, "", "思考思考思考思考", 2));      // 8 characters
  m.blocks.push_back(block(BlockKind::Assistant, "", std::string(400, 'y'), 1));  // settled
  m.blocks.push_back(block(BlockKind::Tool, "", std::string(400, 'z'), 2));       // not text
  EXPECT_EQ(m.current_turn_token_total(), 2u);

  // The engine's count wins when it is larger; the route fills in for the turn.
  m.route.input_tokens = 100;
  // Input and output are settled separately: 100 comes from the route, and the output is the
  // larger of the count and the estimate of 2. That gives 107 with an output of 7, and 102 once
  // the turn's own output of 1 replaces it.
  m.route.output_tokens = 7;
  EXPECT_EQ(m.current_turn_token_total(), 107u);
  m.turn_output_tokens = 1;
  EXPECT_EQ(m.current_turn_token_total(), 102u);
}

TEST(TurnRange, StartsAfterTheLastPromptOrAtTheLastOutcome) {
  AppModel m = frozen_model();
  EXPECT_EQ(m.current_turn_begin(), 0u);
  m.blocks.push_back(block(BlockKind::Tool));
  EXPECT_EQ(m.current_turn_begin(), 0u);
  m.blocks.push_back(block(BlockKind::User, "go"));
  m.blocks.push_back(block(BlockKind::Tool));
  EXPECT_EQ(m.current_turn_begin(), 2u);
  m.blocks.push_back(block(BlockKind::Outcome));
  m.blocks.push_back(block(BlockKind::User, "◇ queued · more"));
  // The outcome at index 3 is itself the start, and the queued prompt after it does not move the
  // start to 5.
  EXPECT_EQ(m.current_turn_begin(), 3u);
}

TEST(TurnToolUses, CountsToolsOfTheCurrentTurnOnly) {
  AppModel m = frozen_model();
  m.blocks.push_back(block(BlockKind::Tool, "Read a.rs"));  // an earlier turn
  m.blocks.push_back(block(BlockKind::User, "go"));
  m.blocks.push_back(block(BlockKind::Tool, "Read b.rs"));
  m.blocks.push_back(block(BlockKind::User, "◇ queued · later"));
  m.blocks.push_back(block(BlockKind::Tool, "Run make"));
  m.blocks.push_back(block(BlockKind::Tool, "Todos"));  // todo updates are not tool uses
  m.blocks.push_back(block(BlockKind::Assistant, "Read c.rs"));
  Block progress = block(BlockKind::Tool, "⠋ working");
  progress.id = std::string(model::TURN_PROGRESS_ID);
  m.blocks.push_back(progress);
  EXPECT_EQ(m.current_turn_tool_uses(), 2u);

  // The outcome becomes the start of the range, so the tools before it drop out of the count.
  m.blocks.push_back(block(BlockKind::Outcome, "done"));
  EXPECT_EQ(m.current_turn_tool_uses(), 0u);
}
