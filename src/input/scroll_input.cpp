/*
 * Turns wheel and trackpad events into whole lines to scroll. on_notches opens or extends a
 * Stream, weighs each notch by the pace of the recent ones and flushes at once; on_tick then hands
 * out lines that a cap held back. flush_at and finalize share one sum: weight times factor, less
 * the lines emitted, plus the carry, is what the gesture still owes. A pause of more than 80 ms or
 * a turn of direction ends the gesture, so held-back lines arrive only if the caller ticks again
 * after each delay that next_tick returns.
 */
#include "input/scroll_input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace scroll_input {

using strings::contains;
using strings::contains_any;

TerminalProfile detect_terminal_profile(std::optional<std::string_view> program) {
  if (program && !program->empty()) {
    const std::string p = utf8::ascii_lower(*program);
    if (contains_any(p, {"vscode", "cursor", "windsurf", "zed"})) return TerminalProfile::EditorEmbedded;
    if (contains(p, "ghostty")) return TerminalProfile::Ghostty;
    if (contains_any(p, {"iterm", "wezterm"})) return TerminalProfile::ItermWezterm;
    if (contains_any(p, {"apple_terminal", "apple terminal"})) return TerminalProfile::AppleTerminal;
    if (contains(p, "tmux")) return TerminalProfile::Xterm;
  }
  // An unknown or absent program is told by TERM: the xterm family, tmux and
  // screen send one event per wheel notch.
  const std::string term = utf8::ascii_lower(env::var("TERM").value_or(""));
  // Ghostty is tested first because a value such as xterm-ghostty also contains xterm, which the
  // next line would take.
  if (contains(term, "ghostty")) return TerminalProfile::Ghostty;
  if (contains_any(term, {"xterm", "tmux", "screen", "rxvt", "alacritty", "foot", "kitty"})) return TerminalProfile::Xterm;
  return TerminalProfile::Generic;
}

}  // namespace scroll_input

namespace scroll_input {
namespace {

using std::chrono::milliseconds;
using Instant = time_source::Instant;

constexpr milliseconds kGestureGap{80};  // a longer pause ends the gesture
constexpr milliseconds kGlideHold{20};   // no glide this soon after a notch
constexpr std::uint16_t kMaxBurst = 24;  // notches of one event that count
constexpr std::size_t kRing = 6;         // intervals kept for the average
constexpr float kTiny = 1.0f / (1 << 23);

float ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<float, std::milli>(d).count(); }

bool generic_like(TerminalProfile p) {
  return p == TerminalProfile::Generic || p == TerminalProfile::Ghostty || p == TerminalProfile::AppleTerminal;
}

// One event per notch: each event is a whole notch.
bool fine_grained(TerminalProfile p) {
  return p == TerminalProfile::EditorEmbedded || p == TerminalProfile::ItermWezterm || p == TerminalProfile::Xterm;
}

float average(const Stream& s) { return s.interval_sum / static_cast<float>(s.intervals.size()); }

// Lines per unit of notch weight.
float factor(const Stream& s, const ScrollConfig& c) {
  // An undecided device counts as a wheel, so a gesture scrolls before guess_device has settled.
  const bool wheel = c.forced_mode == 1 || (c.forced_mode == 0 && s.device < 2);
  const int speed = std::clamp<int>(c.speed, 1, 100);
  // Two slopes meet near neutral: speed 1 gives 0.1, 50 about 1.0, 51 gives 1.1 and 100 gives 6.0.
  const float sf =
      speed >= 51 ? static_cast<float>(speed - 50) * 0.1f + 1.0f : static_cast<float>(speed - 1) * 0.018367346f + 0.1f;
  const float base = std::max(sf * static_cast<float>(c.lines_per_notch), 1.0f);
  if (wheel) {
    // Outside fine_grained an event is worth a third of a notch: with 3 lines per notch at speed
    // 50 that is about 1 line per event, against 3 under Xterm.
    return std::max(base / (fine_grained(s.profile) ? 1.0f : 3.0f), 0.35f);
  }
  const float k = s.profile == TerminalProfile::EditorEmbedded ? 1.35f
                  : s.profile == TerminalProfile::Ghostty      ? 1.1f
                                                               : 1.0f;
  return std::max(k * base * 0.4f, 0.4f);
}

// Casting NaN or an out-of-range float to an integer is undefined, so those values are caught
// first. The upper literal rounds to 2^31 as a float, hence the >= test.
std::int32_t saturate_trunc(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// Settles the device once per stream: a guess already made, or a forced mode copied in at the
// start, returns at once. Short average intervals mean a trackpad, but only from the eighth event
// on; a wheel can be recognised earlier.
void guess_device(Stream& s, Instant now) {
  if (s.device != 0) return;
  // Notches of one burst share the same time, so three arriving together already pass this test,
  // even with no interval recorded.
  if (generic_like(s.profile) && s.events >= 3 && now - s.started <= milliseconds(12)) {
    s.device = 1;
    return;
  }
  if (s.intervals.empty()) return;
  const float avg = average(s);
  if (s.events >= 8) {
    if (avg <= s.device_ms) {
      s.device = 2;
    } else if (avg < 55) {
      s.device = 1;
    }
  } else if (s.events >= 4 && avg > s.device_ms && avg < 55) {
    s.device = 1;
  }
  if (s.device == 0 && fine_grained(s.profile) && s.events >= 2 && avg > s.device_ms) s.device = 1;
}

std::int32_t add_sat(std::int32_t a, std::int32_t b) {
  const std::int64_t r = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

ScrollConfig ScrollConfig::from_model(std::string_view mode, std::uint16_t lines, std::uint8_t speed,
                                      std::uint16_t rows, TerminalProfile profile) {
  // Any word other than the two tested below leaves the mode automatic.
  const std::string m = utf8::ascii_lower(utf8::trim(mode));
  ScrollConfig c;
  c.forced_mode = m == "trackpad" ? 2 : m == "wheel" ? 1 : 0;
  c.lines_per_notch = lines == 0 ? 1 : std::min<std::uint16_t>(lines, 10);
  c.speed = speed == 0 ? 1 : std::min<std::uint8_t>(speed, 100);
  c.viewport_rows = rows;
  c.profile = profile;
  return c;
}

ScrollStep ScrollAccelState::on_notches(bool up, std::uint16_t notches, const ScrollConfig& c, Instant now) {
  const std::uint16_t n = notches == 0 ? 1 : std::min(notches, kMaxBurst);
  std::int32_t lines = 0;
  for (std::uint16_t k = 0; k < n; ++k) {
    // The old gesture must be settled before this notch is counted: a pause keeps its fraction, a
    // turn drops it.
    if (stream && (now - stream->last_event > kGestureGap || stream->up != up)) finalize(stream->up != up, c);
    if (stream) {
      if (stream->events > 0) {
        const float interval = ms(now - stream->last_event);
        // Gaps under 6 ms are left out, so the zero gaps within a burst do not pull the average
        // down and pass for fast scrolling.
        if (interval >= 6) {
          stream->intervals.push_back(interval);
          stream->interval_sum += interval;
          if (stream->intervals.size() > kRing) {
            stream->interval_sum -= stream->intervals.front();
            stream->intervals.erase(stream->intervals.begin());
          }
        }
      }
    } else {
      const std::uint8_t dir = up ? 1 : 0;
      // A fraction left by scrolling the other way must not add to or eat into this gesture.
      if (carry_dir != dir) {
        carry = 0;
        carry_dir = dir;
      }
      Stream s;
      s.started = now;
      const bool editor = c.profile == TerminalProfile::EditorEmbedded;
      s.fast_ms = editor ? 25 : 12;
      s.slow_ms = editor ? 50 : 28;
      s.device_ms = editor ? 35 : 18;
      s.device = c.forced_mode;
      s.profile = c.profile;
      stream = std::move(s);
    }
    Stream& s = *stream;
    s.last_event = now;
    s.up = up;
    if (s.events < UINT64_MAX) ++s.events;
    float mult = 1.0f;
    if (!s.intervals.empty()) {
      const float avg = average(s);
      if (avg <= s.fast_ms) {
        mult = 2.5f;
      } else if (avg <= s.slow_ms) {
        // Falls from 2.5 at fast_ms to 1.6 at slow_ms; slower averages keep 1. With limits 12 and
        // 28, an average of 20 gives 2.5 - 0.9 * 8 / 16 = 2.05.
        mult = 2.5f - 0.9f * (avg - s.fast_ms) / std::max(s.slow_ms - s.fast_ms, 0.1f);
      }
    }
    s.total += up ? mult : -mult;
    guess_device(s, now);
    // A flush that yields lines sets last_flush to now, so the remaining notches of a burst wait
    // for the flush after the loop.
    if (now - last_flush >= flush_every) lines = add_sat(lines, flush_at(now, c, false));
  }
  lines = add_sat(lines, flush_at(now, c, false));
  return {next_tick(now), lines};
}

std::int32_t ScrollAccelState::flush_at(Instant now, const ScrollConfig& c, bool glide) {
  if (!stream) return 0;
  Stream& s = *stream;
  const float f = factor(s, c);
  const std::uint8_t dir = s.up ? 1 : 0;
  const bool usable = carry_dir != 2 && carry_dir == dir;
  // The whole gesture is recomputed on each flush instead of adding up rounded steps. Carry 0.5,
  // weight times factor 1.7 and nothing emitted make 2.2: 2 lines go out and 0.2 stays owed.
  const float value = s.total * f - static_cast<float>(s.emitted) + (usable ? carry : 0.0f);
  std::int32_t lines = saturate_trunc(value);
  if (lines == 0) return 0;
  // One flush moves at most half the viewport, within 3 to 40 lines: 24 rows give 12.
  const std::int32_t cap = std::clamp<std::int32_t>(c.viewport_rows / 2, 3, 40);
  if (lines > cap) lines = cap;
  if (lines < -cap) lines = -cap;
  if (glide) {
    if (now - s.last_event < kGlideHold) return 0;
    // All glide steps of a gesture together stay within one cap. With a cap of 12, a long backlog
    // leaves as 6 and 6 lines, then the glide stops.
    const std::int32_t left = cap - s.glide_emitted;
    if (left < 1) return 0;
    const std::int32_t step = std::min({std::abs(lines), left, cap / 2});
    s.glide_emitted += step;
    lines = lines < 0 ? -step : step;
  }
  // The carried fraction stays in `value` until the gesture ends: counting
  // every delivered line as emitted keeps the sum of lines exact.
  s.emitted = add_sat(s.emitted, lines);
  last_flush = now;
  return lines;
}

void ScrollAccelState::finalize(bool direction_changed, const ScrollConfig& c) {
  if (!stream) return;
  if (direction_changed) {
    carry = 0;
    carry_dir = 2;
  } else {
    // Only a fraction of a line is carried: lines a capped burst did not
    // deliver are dropped with the gesture.
    const float left = stream->total * factor(*stream, c) - static_cast<float>(stream->emitted);
    const std::uint8_t dir = stream->up ? 1 : 0;
    // The earlier carry goes back in because flush_at already spent it: carry 0.5, weight times
    // factor 1.7 and 2 emitted leave 0.2. Downward fractions are negative, and trunc keeps their
    // sign.
    const float sum = (carry_dir == dir ? carry : 0.0f) + left;
    carry = sum - std::trunc(sum);
    if (std::abs(carry) < kTiny) carry = 0;
    carry_dir = dir;
  }
  stream.reset();
}

void ScrollAccelState::cancel() {
  stream.reset();
  carry = 0;
  carry_dir = 2;
}

std::optional<std::chrono::nanoseconds> ScrollAccelState::next_tick(Instant now) const {
  if (!stream || now - stream->last_event > kGestureGap) return std::nullopt;
  // last_flush moves only when lines go out, so an idle glide lands here: it ticks every 16 ms at
  // first, then every 24 ms once 50 ms have passed since the last notch.
  if (now - last_flush >= flush_every) {
    return now - stream->last_event < milliseconds(50) ? milliseconds(16) : milliseconds(24);
  }
  return last_flush + flush_every - now;
}

ScrollStep ScrollAccelState::on_tick(const ScrollConfig& c, Instant now) {
  // The flush comes before finalize, which resets the stream and with it any whole lines still
  // owed. next_tick then finds no stream and stops the ticking.
  const std::int32_t lines = flush_at(now, c, true);
  if (stream && now - stream->last_event > kGestureGap) finalize(false, c);
  return {next_tick(now), lines};
}

}  // namespace scroll_input
