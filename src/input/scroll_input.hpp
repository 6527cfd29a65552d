#pragma once
// Wheel and trackpad scrolling: the terminal family and the acceleration
// state the model keeps between wheel events.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time_source.hpp"

namespace scroll_input {

enum class TerminalProfile : std::uint8_t {
  Generic = 0,
  EditorEmbedded = 1,  // terminals inside code editors: fast, fine-grained events
  Ghostty = 2,
  ItermWezterm = 3,
  AppleTerminal = 4,
  // xterm-family terminals, tmux and screen: one wheel event per notch.
  Xterm = 5,
};

// From the terminal program name (TERM_PROGRAM); without one, from TERM.
TerminalProfile detect_terminal_profile(std::optional<std::string_view> program);

// The wheel's settings for one use, built from the model's preferences.
struct ScrollConfig {
  std::uint16_t lines_per_notch = 1;  // 1..10
  std::uint16_t viewport_rows = 1;
  std::uint8_t speed = 50;  // 1..100, 50 neutral
  TerminalProfile profile = TerminalProfile::Generic;
  std::uint8_t forced_mode = 0;  // 0 automatic, 1 wheel, 2 trackpad

  // `mode` is "auto", "wheel" or "trackpad"; out-of-range counts are pulled in.
  static ScrollConfig from_model(std::string_view mode, std::uint16_t lines, std::uint8_t speed, std::uint16_t rows,
                                 TerminalProfile profile);
};

// Lines to scroll now (positive toward older rows) and when to tick again.
struct ScrollStep {
  std::optional<std::chrono::nanoseconds> next_tick;
  std::int32_t lines = 0;

  friend bool operator==(const ScrollStep&, const ScrollStep&) = default;
};

// One wheel gesture.
struct Stream {
  std::vector<float> intervals;  // ms between events, oldest first, at most 6
  float interval_sum = 0;
  time_source::Instant last_event{};
  time_source::Instant started{};
  std::uint64_t events = 0;
  float total = 0;  // signed notch weight, positive upward
  std::int32_t emitted = 0;
  std::int32_t glide_emitted = 0;
  float fast_ms = 0;
  float slow_ms = 0;
  float device_ms = 0;
  bool up = false;          // toward older journal rows
  std::uint8_t device = 0;  // 0 undecided, 1 wheel, 2 trackpad
  TerminalProfile profile = TerminalProfile::Generic;
};

// The model's wheel-acceleration state; idle while no stream lives.
struct ScrollAccelState {
  std::optional<Stream> stream;
  time_source::Instant last_flush{};
  std::chrono::milliseconds flush_every{16};
  float carry = 0;             // fraction of a line carried between flushes and gestures
  std::uint8_t carry_dir = 2;  // 0 downward, 1 upward, 2 none

  // Wheel notches arriving now (a burst counts up to 24).
  ScrollStep on_notches(bool up, std::uint16_t notches, const ScrollConfig& config, time_source::Instant now);
  // The glide between notches: spreads the gesture's lines over short ticks.
  ScrollStep on_tick(const ScrollConfig& config, time_source::Instant now);
  // Drops the gesture and any carried fraction.
  void cancel();
  // Ends the gesture; its remainder is carried unless the direction changed.
  void finalize(bool direction_changed, const ScrollConfig& config);
  // The whole lines due now; `glide` spreads them over ticks.
  std::int32_t flush_at(time_source::Instant now, const ScrollConfig& config, bool glide);
  std::optional<std::chrono::nanoseconds> next_tick(time_source::Instant now) const;
};

// Columns of a journal row's selectable text. The first: the continuation
// indent when there is one, else the leading characters to skip ("  " or
// "▸ ", then one status glyph and the space after it).
std::size_t content_col0(std::string_view content, std::size_t indent_chars);
// The row's character count without a trailing expand chip (" [expand]",
// " › " and the like).
std::size_t content_col_end(std::string_view text);

}  // namespace scroll_input
