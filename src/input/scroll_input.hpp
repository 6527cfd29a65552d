#pragma once
// Wheel and trackpad scrolling: the terminal family and the acceleration
// state the model keeps between wheel events.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/time_source.hpp"

namespace scroll_input {

enum class TerminalProfile : std::uint8_t {
  Generic = 0,
  EditorEmbedded = 1,  // terminals inside code editors: fast, fine-grained events
  Ghostty = 2,
  ItermWezterm = 3,
  AppleTerminal = 4,
};

// From the terminal program name (TERM_PROGRAM); without one, from TERM.
TerminalProfile detect_terminal_profile(std::optional<std::string_view> program);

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
};

// Columns of a journal row's selectable text. The first: the continuation
// indent when there is one, else the leading characters to skip ("  " or
// "▸ ", then one status glyph and the space after it).
std::size_t content_col0(std::string_view content, std::size_t indent_chars);
// The row's character count without a trailing expand chip (" [expand]",
// " › " and the like).
std::size_t content_col_end(std::string_view text);

}  // namespace scroll_input
