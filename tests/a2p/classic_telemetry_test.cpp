/*
 * Checks the short status texts built from durations, token counts and tool tallies, and the
 * parsers that read such texts back. Strings like "3 tool uses · 12.3k tokens · 45s" are both an
 * expected result of the tally formatter and an input of the tally parser, so a change to the
 * separator, units or number form touches both directions. The calls take everything as arguments
 * and the tests share no state, so they can run in any order.
 */
#include "a2p/classic_telemetry.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace classic_telemetry;

// Below ten seconds the value is rounded to one decimal and a trailing ".0" is dropped, so 9999
// becomes "10s"; from there on it is truncated, so 59'999 stays "59s". Exact ties go to the even
// digit: 1250 gives "1.2s" and 1750 gives "1.8s". An hour drops its minutes when no whole second
// is left over, hence "1h" for 3'600'500 but "1h 0m" for 3'601'000.
TEST(FormatDuration, EveryRangeAndItsEdges) {
  const struct {
    std::uint64_t ms;
    const char* text;
  } cases[] = {
      {0, ""},
      {999, ""},
      {1000, "1s"},
      {1050, "1.1s"},
      {1250, "1.2s"},
      {1500, "1.5s"},
      {1750, "1.8s"},
      {2000, "2s"},
      {9999, "10s"},
      {10'000, "10s"},
      {59'999, "59s"},
      {60'000, "1m 0s"},
      {61'500, "1m 1s"},
      {3'540'000, "59m 0s"},
      {3'600'000, "1h"},
      {3'600'500, "1h"},
      {3'601'000, "1h 0m"},
      {3'660'000, "1h 1m"},
      {5'400'000, "1h 30m"},
      {7'200'000, "2h"},
      {86'400'000, "1d 0h"},
      {90'000'000, "1d 1h"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration_ms(c.ms), c.text) << c.ms;
}

TEST(FormatDuration, InstantCountsWholeMillisecondsAndNeverRunsBackwards) {
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  EXPECT_EQ(format_duration_instant(t0, t0 + std::chrono::microseconds(61'500'999)), "1m 1s");
  // One microsecond short of a second truncates to 999 ms, which has no text; rounding up would
  // give "1s".
  EXPECT_EQ(format_duration_instant(t0, t0 + std::chrono::microseconds(999'999)), "");
  // An end before the start must yield nothing, since a negative span turned into an unsigned
  // count would become a huge duration.
  EXPECT_EQ(format_duration_instant(t0 + std::chrono::seconds(5), t0), "");
}

// The unit is picked from the raw number before rounding, which is why 999'999 reads "1000.0k" and
// not "1.0m".
TEST(TokenCounts, CompactFormAndUnits) {
  const struct {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.0k"},
      {12'345, "12.3k"},
      {999'999, "1000.0k"},
      {1'000'000, "1.0m"},
      {2'500'000, "2.5m"},
      {1'200'000'000, "1.2b"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_token_count(c.n), c.text) << c.n;

  EXPECT_EQ(token_unit(""), "tokens");
  EXPECT_EQ(token_unit("z"), "tokens");
  // The language match is case-sensitive, and an unmatched tag falls back to English.
  EXPECT_EQ(token_unit("ZH"), "tokens");
  EXPECT_EQ(token_unit("zh-CN"), "词元");
  EXPECT_EQ(token_unit("ja-JP"), "トークン");
  EXPECT_EQ(token_unit("en"), "tokens");
}

// Four characters count as one token, rounded down, but non-empty text is worth at least one.
TEST(TokenCounts, EstimateFromCharacters) {
  EXPECT_EQ(estimate_tokens_from_chars(0), 0u);
  EXPECT_EQ(estimate_tokens_from_chars(1), 1u);
  EXPECT_EQ(estimate_tokens_from_chars(7), 1u);
  EXPECT_EQ(estimate_tokens_from_chars(8), 2u);
  EXPECT_EQ(estimate_tokens_from_chars(4001), 1000u);
}

// A target below the shown value is taken at once. Small gaps move by a fixed 8, larger ones by a
// growing share: 100 / 6 = 16, 500 / 4 = 125, 10'000 / 2 = 5000. The step must stop at the target,
// and near the 64-bit maximum adding 8 before comparing would wrap.
TEST(TokenCounts, DisplayedCounterEasesTowardTarget) {
  const struct {
    std::uint64_t shown, target, next;
  } cases[] = {
      {50, 10, 10},
      {10, 10, 10},
      {0, 10, 8},
      {0, 39, 8},
      {0, 40, 6},
      {0, 100, 16},
      {0, 500, 125},
      {0, 3000, 1000},
      {0, 10'000, 5000},
      {7, 10, 10},
      {std::numeric_limits<std::uint64_t>::max() - 3, std::numeric_limits<std::uint64_t>::max(),
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(step_displayed_tokens(c.shown, c.target), c.next) << c.shown << "→" << c.target;
}

TEST(TurnTally, JoinsThePartsThatApply) {
  EXPECT_EQ(format_turn_tally(3, true, 12'345, "45s", "en"), "3 tool uses · 12.3k tokens · 45s");
  // A false flag hides the token part even when the count is not zero.
  EXPECT_EQ(format_turn_tally(1, false, 12'345, "", "zh-CN"), "1 次工具");
  EXPECT_EQ(format_turn_tally(1, false, 0, "", "en"), "1 tool use");
  EXPECT_EQ(format_turn_tally(2, true, 980, " 3s ", "ja"), "2 ツール · 980 トークン · 3s");
  EXPECT_EQ(format_turn_tally(0, true, 0, "  ", "en"), "");
  EXPECT_EQ(format_turn_tally(0, true, 5, "", "xx"), "5 tokens");
  EXPECT_EQ(format_turn_tally(0, true, 1, "", "en"), "1 token");
  EXPECT_EQ(format_turn_tally(0, true, 1, "", "zh-CN"), "1 词元");
}

TEST(TurnTally, OutputTokensAndThinkingTime) {
  EXPECT_EQ(format_output_tokens(0, "en"), "");
  EXPECT_EQ(format_output_tokens(1200, "en"), "↓ 1.2k tokens");
  EXPECT_EQ(format_output_tokens(1, "en"), "↓ 1 token");
  EXPECT_EQ(format_output_tokens(980, "zh-CN"), "↓ 980 词元");

  EXPECT_EQ(format_thinking_duration(0, "en"), "");
  // Under a second the duration text is empty, so the whole phrase is dropped instead of leaving
  // "thought for" without a time.
  EXPECT_EQ(format_thinking_duration(800, "en"), "");
  EXPECT_EQ(format_thinking_duration(61'000, "zh-TW"), "已思考 1m 1s");
  EXPECT_EQ(format_thinking_duration(12'000, "ja"), "思考 12s");
  EXPECT_EQ(format_thinking_duration(1500, "fr"), "thought for 1.5s");
}

// A token figure hides the count. Without a total, a zero count is left out; with one, "0/5" still
// tells something, while a total of zero removes the part.
TEST(TasksStripRight, TokensWinOverTheCount) {
  const struct {
    const char* label;
    std::optional<std::uint64_t> tokens;
    std::optional<std::uint32_t> count, total;
    const char* locale;
    const char* text;
  } cases[] = {
      {"running", 1500, 40, std::nullopt, "en", "running · ↓ 1.5k tokens"},
      {"running", std::nullopt, 3, 10, "en", "running · 3/10"},
      {"", std::nullopt, 42, std::nullopt, "ja", "42 行"},
      {"", std::nullopt, 42, std::nullopt, "zh-CN", "42 行"},
      {" x ", std::nullopt, 42, std::nullopt, "en", "x · 42 lines"},
      {"running", 0, 3, 10, "en", "running · 3/10"},  // a zero token figure is no figure
      {"run", std::nullopt, 0, 5, "en", "run · 0/5"},
      {"run", std::nullopt, 4, 0, "en", "run"},
      {"run", std::nullopt, 0, std::nullopt, "en", "run"},
      {"", std::nullopt, std::nullopt, std::nullopt, "en", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_tasks_strip_right(c.label, c.tokens, c.count, c.total, c.locale), c.text) << c.text;
}

// Leading marks are stripped and the first " · " splits head from tally; later separators stay in
// the tally. The status is matched as a prefix, so "Task completedly: x" still yields its detail,
// whereas "Task failed badly" has no colon and so no detail. A detail that is just "Task" is not
// wrapped again.
TEST(AgentCard, HeadAndTally) {
  const struct {
    const char* card;
    const char* head;
    const char* tally;
  } cases[] = {
      {"▸ Task started: fix   the build · 2 tool uses", "Task(fix the build)", "2 tool uses"},
      {"● Task completed: ok", "Task(ok)", ""},
      {"Task completed", "Task", ""},
      {"Task completedly: x", "Task(x)", ""},
      {"Task failed", "Task", ""},
      {"Task failed badly", "Task", ""},
      {"◆ Task failed: lint · 1m 5s", "Task(lint)", "1m 5s"},
      {"Explore — src/ tree · 5s", "Explore", "5s"},
      {"│ ◇  plain head ·  a · b ", "plain head", "a · b"},
      {"Task started: Task", "Task", ""},
  };
  for (const auto& c : cases) {
    const auto [head, tally] = parse_agent_card(c.card);
    EXPECT_EQ(head, c.head) << c.card;
    EXPECT_EQ(tally, c.tally) << c.card;
  }
}

TEST(AgentCard, HeadIsCutByCharactersNotBytes) {
  const std::string fits(56, 'x');
  EXPECT_EQ(format_agent_head(fits), "Task(" + fits + ")");
  // Each "é" takes two bytes in UTF-8, so a byte limit would cut far too early. At 57 characters
  // the detail passes the limit of 56 and becomes 55 plus the ellipsis.
  std::string long_detail;
  for (int i = 0; i < 57; ++i) long_detail += "é";
  std::string cut;
  for (int i = 0; i < 55; ++i) cut += "é";
  EXPECT_EQ(format_agent_head(long_detail), "Task(" + cut + "…)");
  EXPECT_EQ(format_agent_head(" \t "), "Task");
}

// Expected values are in the order tokens, tool uses, elapsed. A count that cannot be used, such
// as a zero, one with a thousands comma or one too large for the field, is not lost: its whole
// part lands in elapsed. Parts like "noise" or "tools: 7" are ignored, and a later tool count
// replaces an earlier one instead of adding to it.
TEST(TallyBits, ReadsToolUsesTokensAndElapsed) {
  const struct {
    const char* tally;
    TallyBits bits;
  } cases[] = {
      {"3 tool uses · 12.3k tokens · 45s", {12'300, 3, "45s"}},
      {"↓ 980 词元 · 2m 5s", {980, 0, "2m 5s"}},
      {"1 次工具", {std::nullopt, 1, ""}},
      {"0 tokens", {std::nullopt, 0, "0 tokens"}},
      {"12,345 tokens", {std::nullopt, 0, "12,345 tokens"}},
      {"1.5K tokens,", {1500, 0, ""}},
      {"2.5m tokens", {2'500'000, 0, ""}},
      {"7 tools", {std::nullopt, 7, ""}},
      {"tools: 7", {std::nullopt, 0, ""}},
      {"Thought for 12s", {std::nullopt, 0, "Thought for 12s"}},
      {"+4 ツール · ↓↑1200,", {1200, 4, ""}},
      {"↑ 1200", {}},
      {"99999999999 tool uses", {std::nullopt, 0, "99999999999 tool uses"}},
      {"1 tool use · 2 tool uses", {std::nullopt, 2, ""}},
      {"about 1h", {std::nullopt, 0, "about 1h"}},
      {"noise ·  · more", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tally_bits(c.tally), c.bits) << c.tally;
}

TEST(AgentCard, DoneLine) {
  EXPECT_EQ(format_agent_done_line(2, false, 0, "1m 5s", "en", true), "Failed (2 tool uses · 1m 5s)");
  // The leading word stays English whatever the locale; the parts in brackets are translated.
  EXPECT_EQ(format_agent_done_line(3, true, 12'345, "45s", "zh-CN", false), "Done (3 次工具 · 12.3k 词元 · 45s)");
  EXPECT_EQ(format_agent_done_line(0, true, 0, "", "en", false), "Done");
}
