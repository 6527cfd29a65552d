#pragma once
// The interface thread's main loop: fold the engine's messages into the
// model, run its timers, draw when something changed, and feed terminal
// events to their handlers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/error.hpp"
#include "base/time_source.hpp"
#include "link/bus.hpp"
#include "termui/events.hpp"
#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace app {

// What the loop needs of the terminal, so tests can drive it in memory.
struct LoopTerminal {
  std::function<std::error_code(const std::function<void(termui::Frame&)>&)> draw;
  // True when an event can be read at once; waits up to the time-out.
  std::function<bool(std::chrono::milliseconds, std::error_code&)> poll;
  std::function<std::optional<termui::Event>(std::error_code&)> read;
  // Bytes outside the frame (window title, tab progress) to the same
  // terminal; errors are ignored.
  std::function<void(std::string_view)> write_raw;
  // When the event read() gave last came from the terminal, on the model's
  // clock; without it an event counts as read when it is handled.
  std::function<time_source::Instant()> read_at = {};
};

// Runs until the model's `quit` is set (success) or the terminal fails.
error::Status tui_loop(LoopTerminal& term, BusReceiver& rx, model::AppModel& m);

// How long one pass waits for terminal input.
std::chrono::milliseconds poll_timeout(const model::AppModel& m);
// The time between frames at the animation frame rate (16 to 200 ms).
std::chrono::milliseconds frame_interval(const model::AppModel& m);


// Wheel notches collected over one event batch, applied as one scroll.
struct WheelCounts {
  std::uint16_t up = 0;
  std::uint16_t down = 0;

  // True when there was something to apply (the frame is then redrawn).
  bool apply(model::AppModel& m);
};

}  // namespace app
