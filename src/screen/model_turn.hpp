#pragma once
// The current turn condensed into one record, computed from the model on
// demand: its phase, what runs, and how verification and the last outcome
// went.

#include <cstddef>
#include <cstdint>
#include <string>

namespace model_turn {

enum class FlightKind : std::uint8_t {
  Idle = 0,
  Waiting = 1,
  Streaming = 2,
  Working = 3,
  Verifying = 4,
  Blocked = 5,
  Settled = 6,
};

struct FlightSnapshot {
  std::string phase;        // "permission", "needs_input", "tools", "stream", "turn", "idle", ...
  std::string agent_label;  // first running sub-agent, at most 36 columns
  std::string tool_label;   // first running tool, at most 28 columns
  std::uint32_t tools_running = 0;
  std::uint32_t agents_running = 0;
  std::uint32_t workers_working = 0;
  std::uint32_t workers_needs_input = 0;
  bool verifying = false;
  bool verify_failed = false;
  bool has_outcome = false;
  bool outcome_ok = true;
  FlightKind kind = FlightKind::Idle;

  // One-line headline of the phase, cut to `width` columns.
  std::string phase_headline(std::size_t width) const;

  friend bool operator==(const FlightSnapshot&, const FlightSnapshot&) = default;
};

}  // namespace model_turn
