#pragma once
// What the chrome keeps of the last full turn outcome.

#include <cstddef>
#include <cstdint>
#include <optional>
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

// ---- Wording of receipts and spines ------------------------------------------
// Density lines are " · "-joined segments such as '2 files · verify ✓'.

// The density line without verify placeholders and honesty segments.
std::string sanitize_density_line_for_receipt(std::string_view density);
// Empty or one of the exact "nothing changed" lines.
bool density_is_quiet_zero(std::string_view density);
// The turn only looked around: no change and no passed check.
bool density_is_explore_only(std::string_view density);
// What a receipt says was delivered: the cleaned density line, else the edit
// text, file count and passed checks.
std::string format_delivery_density_fragment(std::string_view density, std::string_view changes, bool has_changes,
                                             std::uint32_t change_count, std::string_view verify_status,
                                             std::optional<std::string_view> edit_text);
// Why an incomplete turn stopped: the first line worth showing of the
// blockers (without its " · kind:" and " · next:" tails), else of the failed
// text, cut to `width` display columns; "" when neither says anything.
std::string incomplete_root_cause_fragment(std::string_view blockers, std::optional<std::string_view> failed,
                                           std::size_t width);
// "● Incomplete · 2m 5s · reason", "● 未完成" ...
std::string format_incomplete_spine(std::string_view duration, std::string_view fragment, bool zh);
// "◇ INTERRUPTED · 45s", "◇ 已中断" ...
std::string format_interrupted_spine(std::string_view duration, bool zh);

}  // namespace model_outcome
