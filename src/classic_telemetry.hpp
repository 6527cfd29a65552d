#pragma once
// Small texts that report how long something took and how much it produced.

#include <cstdint>
#include <string>

namespace classic_telemetry {

// "" below 1 s, then "1.5s", "42s", "3m 20s", "2h", "1h 30m", "1d 4h".
std::string format_duration_ms(std::uint64_t ms);

}  // namespace classic_telemetry
