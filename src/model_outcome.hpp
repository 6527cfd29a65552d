#pragma once
// What the chrome keeps of the last full turn outcome.

#include <cstdint>
#include <string>
#include <string_view>

namespace model_outcome {

struct LastOutcomeChrome {
  std::string duration_text;
  std::string changes;
  std::string proved;
  std::string verify_status;  // normalised: "passed", "failed", "skipped", "not-run"
  std::string blockers;
  std::string next;
  std::string todos;  // the payload's todo summary, such as "3/5"
  std::string attention_changed;
  std::string attention_proved;
  std::string needs_you;
  std::string evidence_mode;
  std::string density;  // one-line delivery summary
  std::string honesty_status;
  std::string terminal_word;  // "success", "failed", the engine's state word, or "cancelled"
  std::uint32_t lines_deleted = 0;
  std::uint32_t lines_added = 0;
  std::uint32_t files_changed = 0;
  std::uint32_t renames = 0;
  std::uint32_t agents_finished = 0;
  bool clean = false;  // ok, complete and not interrupted
  bool incomplete = false;
  bool ok = false;  // the turn's ok decision

  friend bool operator==(const LastOutcomeChrome&, const LastOutcomeChrome&) = default;
};

// Whether the turn ended interrupted, from its terminal state, blockers,
// density line and verification text.
bool is_interrupted_outcome(std::string_view terminal_state, std::string_view blockers, std::string_view density,
                            std::string_view verify);
// Whether the outcome asks the user to pick one of the numbered tracks.
bool outcome_looks_like_track_choice(const LastOutcomeChrome& outcome);

}  // namespace model_outcome
