/*
 * Answers with stored readings once frozen and with the real clocks before that; both readings are
 * frozen together and advanced by the same step.
 */
#include "base/time_source.hpp"

namespace time_source {

Instant Clock::now() const { return mono_ ? *mono_ : std::chrono::steady_clock::now(); }

WallTime Clock::wall_now() const { return wall_ ? *wall_ : std::chrono::system_clock::now(); }

void Clock::freeze(Instant mono, WallTime wall) {
  mono_ = mono;
  wall_ = wall;
}

void Clock::freeze() { freeze(std::chrono::steady_clock::now(), std::chrono::system_clock::now()); }

void Clock::advance(std::chrono::nanoseconds d) {
  // Advancing a live clock freezes it first, so both optionals hold a value below.
  if (!mono_) freeze();
  *mono_ += d;
  *wall_ += std::chrono::duration_cast<WallTime::duration>(d);
}

}  // namespace time_source
