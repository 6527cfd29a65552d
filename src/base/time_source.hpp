#pragma once
// Monotonic and wall-clock readings behind one seam, so that deadlines and
// throttles can be tested by moving a frozen clock instead of sleeping.

#include <chrono>
#include <optional>

namespace time_source {

using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// Reads the real clocks until a test freezes it.
class Clock {
 public:
  Instant now() const;
  WallTime wall_now() const;

  // Test seam: from here on both readings stay fixed until advance() moves them.
  void freeze(Instant mono, WallTime wall);
  // Freezes at the current real readings.
  void freeze();
  void advance(std::chrono::nanoseconds d);

 private:
  std::optional<Instant> mono_;
  std::optional<WallTime> wall_;
};

}  // namespace time_source
