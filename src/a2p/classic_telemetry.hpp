#pragma once
// Small texts that report how long something took and how much it produced:
// durations, token counts, turn tallies and the agent cards built from them.
// Everything here is pure. Locale texts choose by the first two bytes: "zh"
// Chinese, "ja" Japanese, anything else English.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace classic_telemetry {

// "" below 1 s, then "1.5s", "42s", "3m 20s", "2h", "1h 30m", "1d 4h".
std::string format_duration_ms(std::uint64_t ms);
// The time from `since` to `now`, as format_duration_ms.
std::string format_duration_instant(std::chrono::steady_clock::time_point since,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// "999", "12.3k", "2.5m", "1.2b".
std::string format_token_count(std::uint64_t n);
// "tokens", "词元" or "トークン".
std::string_view token_unit(std::string_view locale);
// Four characters a token, at least one for any text.
std::uint64_t estimate_tokens_from_chars(std::uint64_t chars);
// One easing step of an on-screen counter toward `target`; drops at once.
std::uint64_t step_displayed_tokens(std::uint64_t shown, std::uint64_t target);

// "3 tool uses · 12.3k tokens · 45s"; parts that do not apply are left out.
std::string format_turn_tally(std::uint32_t tool_uses, bool show_tokens, std::uint64_t tokens, std::string_view extra,
                              std::string_view locale);
// "↓ 1.2k tokens", or "" for none.
std::string format_output_tokens(std::uint64_t tokens, std::string_view locale);
// "thought for 12s", or "" below one second.
std::string format_thinking_duration(std::uint64_t ms, std::string_view locale);
// Right side of a tasks-strip item: "running · ↓ 1.5k tokens", "running · 3/10", "42 lines".
std::string format_tasks_strip_right(std::string_view label, std::optional<std::uint64_t> output_tokens,
                                     std::optional<std::uint32_t> count, std::optional<std::uint32_t> total,
                                     std::string_view locale);

// What a tally text says; segments that say nothing known are ignored.
struct TallyBits {
  std::optional<std::uint64_t> tokens;
  std::uint32_t tool_uses = 0;
  std::string elapsed;  // the duration segment as written

  friend bool operator==(const TallyBits&, const TallyBits&) = default;
};

// Head and tally of a sub-agent label: '▸ Task started: fix · 2 tool uses'
// gives ("Task(fix)", "2 tool uses").
std::pair<std::string, std::string> parse_agent_card(std::string_view card);
// "Task(detail)" with the detail's white space collapsed and cut to 56 characters.
std::string format_agent_head(std::string_view detail);
TallyBits parse_tally_bits(std::string_view tally);
// "Done (3 tool uses · 45s)", "Failed (…)", or the bare word without a tally.
std::string format_agent_done_line(std::uint32_t tool_uses, bool show_tokens, std::uint64_t tokens,
                                   std::string_view extra, std::string_view locale, bool failed);

}  // namespace classic_telemetry
