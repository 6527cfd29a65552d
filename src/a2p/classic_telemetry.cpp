/*
 * Turns milliseconds, token counts and tool counts into short display texts, and reads such texts
 * back into numbers. The duration and token formatters are the base; the turn tally joins their
 * kind of output into segments, and the done line wraps that tally in brackets. In the other
 * direction a sub-agent label is split into head and tally, and the tally is sorted segment by
 * segment into tools, tokens and elapsed time. Nothing is kept between calls, so the functions can
 * be called in any order.
 */
#include "a2p/classic_telemetry.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/locale.hpp"

namespace classic_telemetry {
namespace {

using strings::append_segment;
using strings::contains;
using strings::contains_any;
using strings::parse_unsigned;

constexpr std::string_view kSep = " · ";

// `value` with one decimal, rounded to the nearest tenth of its exact binary
// value (ties to even), as printf does.
std::string one_decimal(double value) {
  // Large enough for the callers here: the biggest count, divided by 1e9, prints as
  // "18446744073.7".
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

// Reads a word only if all of it is a number, so "1.2x" gives nothing. from_chars accepts no
// leading plus, so one is removed first; "+-5" is refused because the minus left behind would
// otherwise parse.
std::optional<double> parse_decimal(std::string_view word) {
  if (word.starts_with('+')) {
    word.remove_prefix(1);
    if (word.starts_with('-')) return std::nullopt;
  }
  if (word.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

// Rounded half away from zero; negative and not-a-number give 0, too large the maximum.
std::uint64_t round_saturating(double v) {
  // These go first because converting a negative or not-a-number double to an unsigned integer is
  // undefined.
  if (std::isnan(v) || v <= 0) return 0;
  const double r = std::round(v);
  // The bound is 2^64, which a double holds exactly, while the largest 64-bit integer is not
  // representable; from here up the cast below would be undefined.
  if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

// Reads one word as a count: "1.2k," loses its comma and gives 1200, "2.5M" gives 2500000. A word
// whose part before the suffix is no number falls through to the plain integer parse, where a 0
// counts as nothing found.
std::optional<std::uint64_t> word_token_count(std::string_view word) {
  while (word.ends_with(',')) word.remove_suffix(1);
  if (word.empty()) return std::nullopt;
  const char last = word.back();
  const std::string_view rest = word.substr(0, word.size() - 1);
  if (last == 'k' || last == 'K') {
    if (auto v = parse_decimal(rest)) return round_saturating(*v * 1000.0);
  } else if (last == 'm' || last == 'M') {
    if (auto v = parse_decimal(rest)) return round_saturating(*v * 1'000'000.0);
  }
  if (auto v = parse_unsigned<std::uint64_t>(word); v && *v != 0) return v;
  return std::nullopt;
}

// Leading glyphs the engine puts before sub-agent labels.
std::string_view skip_card_glyphs(std::string_view s) {
  return strings::strip_leading_any(s, {"▸", "◆", "◇", "●", "│", " "});
}

// The trimmed text after the first ":" of `rest`, or "" without one.
std::string_view after_colon(std::string_view rest) {
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return {};
  return utf8::trim(rest.substr(colon + 1));
}

}  // namespace

// The first limit that `ms` stays under picks the form. Only the range below ten seconds is
// rounded; the longer forms use integer division and so cut off, as 59999 gives "59s".
std::string format_duration_ms(std::uint64_t ms) {
  const auto num = [](std::uint64_t v) { return std::to_string(v); };
  if (ms < 1000) return "";
  if (ms < 10'000) {
    // One decimal, then "2.0" → "2".
    std::string s = one_decimal(static_cast<double>(ms) / 1000.0);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The loop above stops at the point, so zeros of the whole part survive: 9960 prints as
    // "10.0", shrinks to "10." and ends as "10s".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "s";
  }
  if (ms < 60'000) return num(ms / 1000) + "s";
  if (ms < 3'600'000) return num(ms / 60'000) + "m " + num((ms / 1000) % 60) + "s";
  if (ms < 86'400'000) {
    const std::uint64_t minutes = (ms / 60'000) % 60;
    // A bare hour needs the seconds to be zero too: 7200000 gives "2h", while 3601000 gives "1h
    // 0m".
    if (minutes == 0 && (ms / 1000) % 60 == 0) return num(ms / 3'600'000) + "h";
    return num(ms / 3'600'000) + "h " + num(minutes) + "m";
  }
  return num(ms / 86'400'000) + "d " + num((ms / 3'600'000) % 24) + "h";
}

std::string format_duration_instant(std::chrono::steady_clock::time_point since,
                                    std::chrono::steady_clock::time_point now) {
  // A `since` that lies in the future counts as no time; a negative span would become a huge
  // number in the unsigned cast below.
  const auto elapsed = now > since ? now - since : std::chrono::steady_clock::duration::zero();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return format_duration_ms(static_cast<std::uint64_t>(ms));
}

// Unlike durations, a trailing ".0" stays: 1000 gives "1.0k". Counts below a thousand are written
// exactly.
std::string format_token_count(std::uint64_t n) {
  const double v = static_cast<double>(n);
  if (n < 1000) return std::to_string(n);
  if (n < 1'000'000) return one_decimal(v / 1e3) + "k";
  if (n < 1'000'000'000) return one_decimal(v / 1e6) + "m";
  return one_decimal(v / 1e9) + "b";
}

std::string_view token_unit(std::string_view locale) {
  if (model::locale_is_zh(locale)) return "词元";
  if (model::locale_is_ja(locale)) return "トークン";
  return "tokens";
}

namespace {
// "1 token", "12 tokens", "1.2k tokens".
std::string token_count_text(std::uint64_t n, std::string_view locale) {
  const std::string_view unit = token_unit(locale);
  // Only the English unit has a singular; the other two stay the same for 1.
  return format_token_count(n) + " " + std::string(n == 1 && unit == "tokens" ? std::string_view("token") : unit);
}
}  // namespace

std::uint64_t estimate_tokens_from_chars(std::uint64_t chars) {
  if (chars == 0) return 0;
  // Division drops the remainder, so 10 characters give 2, and 3 characters would give 0 without
  // the lower bound.
  return std::max<std::uint64_t>(chars / 4, 1);
}

// Moves by a share of the remaining gap, so the counter runs fast when far away and slows near the
// end: a gap of 10000 moves 5000, 400 moves 100, 100 moves 16 and 30 moves 8. Each step is at
// least 1 while a gap is left, so repeated calls do reach a fixed target.
std::uint64_t step_displayed_tokens(std::uint64_t shown, std::uint64_t target) {
  if (shown >= target) return target;
  const std::uint64_t gap = target - shown;
  std::uint64_t step = 0;
  if (gap < 40) {
    step = std::min<std::uint64_t>(gap, 8);
  } else if (gap < 120) {
    step = gap / 6;
  } else if (gap < 800) {
    step = gap / 4;
  } else if (gap < 8000) {
    step = gap / 3;
  } else {
    step = gap / 2;
  }
  return std::min(shown + step, target);  // step never exceeds the gap
}

// The order is fixed: tool uses, tokens, then the caller's `extra`. With nothing to report the
// result stays empty, which the done line relies on to leave out its brackets.
std::string format_turn_tally(std::uint32_t tool_uses, bool show_tokens, std::uint64_t tokens, std::string_view extra,
                              std::string_view locale) {
  std::string out;
  if (tool_uses > 0) {
    const std::string n = std::to_string(tool_uses);
    if (model::locale_is_zh(locale)) {
      append_segment(out, n + " 次工具");
    } else if (model::locale_is_ja(locale)) {
      append_segment(out, n + " ツール");
    } else {
      append_segment(out, tool_uses == 1 ? std::string("1 tool use") : n + " tool uses");
    }
  }
  if (show_tokens && tokens > 0)
    append_segment(out, token_count_text(tokens, locale));
  append_segment(out, utf8::trim(extra));
  return out;
}

std::string format_output_tokens(std::uint64_t tokens, std::string_view locale) {
  if (tokens == 0) return "";
  return "↓ " + token_count_text(tokens, locale);
}

std::string format_thinking_duration(std::uint64_t ms, std::string_view locale) {
  const std::string d = format_duration_ms(ms);
  // Stops here so that a short time doesn't leave the lead-in words without a duration.
  if (d.empty()) return "";
  if (model::locale_is_zh(locale)) return "已思考 " + d;
  if (model::locale_is_ja(locale)) return "思考 " + d;
  return "thought for " + d;
}

std::string format_tasks_strip_right(std::string_view label, std::optional<std::uint64_t> output_tokens,
                                     std::optional<std::uint32_t> count, std::optional<std::uint32_t> total,
                                     std::string_view locale) {
  std::string out;
  append_segment(out, utf8::trim(label));
  const bool has_tokens = output_tokens && *output_tokens > 0;
  if (has_tokens) append_segment(out, format_output_tokens(*output_tokens, locale));
  // The count is only a fallback for missing or zero tokens. With a total, a count of 0 still
  // shows, as in "0/10", but a total of 0 shows nothing; without a total, a count of 0 is left
  // out.
  if (!has_tokens && count) {
    if (total) {
      if (*total > 0) append_segment(out, std::to_string(*count) + "/" + std::to_string(*total));
    } else if (*count > 0) {
      const bool cjk = model::locale_is_zh(locale) || model::locale_is_ja(locale);
      append_segment(out, std::to_string(*count) + (cjk ? " 行" : " lines"));
    }
  }
  return out;
}

std::pair<std::string, std::string> parse_agent_card(std::string_view card) {
  const std::string_view text = utf8::trim(skip_card_glyphs(card));
  // Splits at the first separator only, so any later segments stay together in the tally.
  const strings::SplitOnce parts = strings::split_once(text, kSep);
  std::string_view head = utf8::trim(parts.head);
  const std::string tally(utf8::trim(parts.rest));

  static constexpr std::string_view kStarted = "Task started:";
  static constexpr std::string_view kCompleted = "Task completed";
  static constexpr std::string_view kFailed = "Task failed";
  if (head.starts_with(kStarted)) return {format_agent_head(utf8::trim(head.substr(kStarted.size()))), tally};
  // Words between the state and the colon are skipped: "Task completed (3s): fix" gives
  // "Task(fix)". Without a colon the detail is empty and the head is plain "Task".
  if (head.starts_with(kCompleted)) return {format_agent_head(after_colon(head.substr(kCompleted.size()))), tally};
  if (head.starts_with(kFailed)) return {format_agent_head(after_colon(head.substr(kFailed.size()))), tally};
  // Any other label loses what follows the dash and is returned as it stands, without the
  // "Task(…)" form.
  if (const std::size_t dash = head.find(" — "); dash != std::string_view::npos)
    head = utf8::trim(head.substr(0, dash));
  return {std::string(head), tally};
}

std::string format_agent_head(std::string_view detail) {
  const std::string collapsed = strings::collapse_white_space(detail);
  // A detail that is itself "Task" stays bare, to avoid "Task(Task)".
  if (collapsed.empty() || collapsed == "Task") return "Task";
  return "Task(" + strings::cut_chars(collapsed, 56, 55) + ")";
}

// Tests each segment for tools, then tokens, then time. The order matters: "3 tool uses" and "12
// tokens" both end in "s" and would pass for durations if the earlier tests didn't claim them.
// When two segments are of the same kind, the later one wins.
TallyBits parse_tally_bits(std::string_view tally) {
  TallyBits bits;
  for (std::string_view raw : strings::split_segments(tally)) {
    const std::string_view seg = utf8::trim(raw);
    if (seg.empty()) continue;
    const std::string lower = utf8::ascii_lower(seg);

    const auto words = strings::split_white_space(seg);
    if (!words.empty() && contains_any(lower, {"tool", "工具", "ツール"})) {
      // The count has to be the first word, as in "3 tool uses".
      if (auto n = parse_unsigned<std::uint32_t>(words.front())) {
        bits.tool_uses = *n;
        continue;
      }
    }

    if (contains_any(lower, {"token", "词元", "トークン"}) || contains(seg, "↓")) {
      // Arrows become spaces so that one written against its number still splits off: "↓1.2k"
      // yields the word "1.2k", hence 1200.
      const std::string plain = strings::replace_all(strings::replace_all(seg, "↓", " "), "↑", " ");
      std::optional<std::uint64_t> found;
      for (std::string_view word : strings::split_white_space(plain)) {
        if ((found = word_token_count(word))) break;
      }
      if (found) {
        bits.tokens = found;
        continue;
      }
    }

    // "42s" and "3m 20s" match by their last letter, "1h 30m" and "1d 4h" by the "h".
    if (seg.ends_with('s') || contains(seg, "m ") || contains(seg, "h") || contains(seg, "ms"))
      bits.elapsed = std::string(seg);
  }
  return bits;
}

std::string format_agent_done_line(std::uint32_t tool_uses, bool show_tokens, std::uint64_t tokens,
                                   std::string_view extra, std::string_view locale, bool failed) {
  const std::string label = failed ? "Failed" : "Done";
  const std::string tally = format_turn_tally(tool_uses, show_tokens, tokens, extra, locale);
  return tally.empty() ? label : label + " (" + tally + ")";
}

}  // namespace classic_telemetry
