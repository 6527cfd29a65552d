/*
 * Turns a millisecond count into a short text whose units depend on its size. From ten seconds up,
 * smaller units are cut off, not rounded: 119'999 ms gives "1m 59s".
 */
#include "classic_telemetry.hpp"

#include <cstdio>

namespace classic_telemetry {

std::string format_duration_ms(std::uint64_t ms) {
  const auto num = [](std::uint64_t v) { return std::to_string(v); };
  if (ms < 1000) return "";
  if (ms < 10'000) {
    // One decimal, rounded half to even on the exact value; then "2.0" → "2".
    char buf[32];
    // Rounding can reach the next whole number: 9'960 ms prints "10.0", which is stripped to "10"
    // and returned as "10s".
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(ms) / 1000.0);
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "s";
  }
  if (ms < 60'000) return num(ms / 1000) + "s";
  if (ms < 3'600'000) return num(ms / 60'000) + "m " + num((ms / 1000) % 60) + "s";
  if (ms < 86'400'000) {
    const std::uint64_t minutes = (ms / 60'000) % 60;
    // The minutes are dropped only when the seconds are zero too: 7'200'000 ms gives "2h",
    // 7'201'000 ms gives "2h 0m".
    if (minutes == 0 && (ms / 1000) % 60 == 0) return num(ms / 3'600'000) + "h";
    return num(ms / 3'600'000) + "h " + num(minutes) + "m";
  }
  return num(ms / 86'400'000) + "d " + num((ms / 3'600'000) % 24) + "h";
}

}  // namespace classic_telemetry
