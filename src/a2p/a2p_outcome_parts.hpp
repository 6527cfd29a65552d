#pragma once
// The steps of one "outcome.turn", shared by the outcome handler's files:
// the payload read once into plain values, the decisions every later step
// reads, and the texts built from them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_outcome {

struct ChangeItem {
  std::string path;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::string kind;  // "rename" counts renames
};

struct AgentCompletion {
  std::string label = "Agent";
  std::string status = "done";
};

// The payload of "outcome.turn". Texts are empty and counts none when
// absent or of another JSON type; counts documented "> 0" read 0 as none.
struct OutcomePayload {
  std::string changes;
  std::string verify;
  std::string verify_status;
  std::string blockers;
  std::string next;
  std::string terminal_state;
  std::string failure_kind;
  std::optional<std::uint64_t> duration_ms;  // 0 kept: present, but an unknown duration
  bool ok = true;
  std::optional<std::uint64_t> tool_count;  // 0 kept
  // Present with any JSON type: such a payload is never a light update.
  bool ok_present = false;
  bool tool_count_present = false;
  bool verify_status_present = false;
  std::string needs_you;
  std::string attention_changed;
  std::string attention_proved;
  std::vector<std::string> recovery_kinds;
  std::string density_line;
  std::string combo_chrome;
  std::string review_gate_line;
  std::string same_model_review_warn;
  bool task_packet_wrapped = false;
  std::optional<std::uint64_t> edit_count;              // > 0
  std::optional<std::vector<ChangeItem>> change_items;  // when an array
  std::optional<std::uint64_t> change_count;
  std::optional<std::uint64_t> tool_failed;    // > 0
  std::optional<std::uint64_t> input_tokens;   // > 0
  std::optional<std::uint64_t> output_tokens;  // > 0
  std::optional<std::uint64_t> thinking_ms;    // > 0
  std::optional<double> cost_usd;              // > 0
  std::optional<std::uint64_t> num_turns;      // 0 kept
  std::string honesty_status;
  std::string honesty_guidance;
  bool honesty_claimed = false;
  bool honesty_allow_success = true;
  std::uint32_t agents_finished = 0;
  std::vector<AgentCompletion> agent_completions;
  std::string todos;
  std::string plan;
  std::string evidence_mode;
  std::optional<std::uint64_t> ctx_used;  // any finite non-negative number, truncated
  std::optional<std::uint64_t> ctx_window;
  std::optional<std::uint64_t> ctx_pct;
  std::string block_id;
  bool overlay = false;
  bool fold_prior_fail = false;
};

OutcomePayload read_outcome_payload(const Json& payload);
// A next step, an overlay or a fold request with nothing of a finished turn.
bool is_light_update(const OutcomePayload& p);
// `changes` when it says something ("see journal" does not).
bool changes_say_nothing(const OutcomePayload& p);

// What a full outcome decided about the turn.
struct OutcomeFacts {
  bool ok = true;
  bool nag = false;  // the blocker or next text only nags about unverified edits
  bool context_overflow = false;
  std::vector<std::string> recovery_kinds;
  bool interrupted = false;
  std::string density_line;                  // final: chips, interrupted suffix, sanitised
  std::string verify_status;                 // "passed", "failed", "skipped" or "not-run"
  std::optional<std::uint64_t> duration_ms;  // known duration
  std::uint64_t display_ms = 1;
  std::string duration_text;  // empty below 1 s and when no duration is known
  std::optional<std::string> tool_text;
  std::optional<std::string> edit_text;
  std::optional<std::string> failed_text;
  std::optional<std::string> thinking_text;
  bool zh = false;
  bool read_guard = false;
  bool verify_meaningful = true;
  bool transport_failure = false;
  bool incomplete = false;
  std::uint32_t change_count = 0;
  bool has_changes = false;

  // Nothing needs the user: no card, maybe a recap.
  bool clean() const { return !interrupted && !incomplete && ok && verify_status != "failed"; }
  bool changed_files() const { return has_changes && change_count > 0; }
};

// The delivery summary with the chips of the review gate, the same-model
// review warning and the wrapped task packet, before the interrupted test.
std::string assemble_density_line(const OutcomePayload& p);
// Every decision of a full outcome; `elapsed_ms` is the turn clock's reading.
OutcomeFacts classify_outcome(const OutcomePayload& p, std::optional<std::uint64_t> elapsed_ms,
                              std::string_view locale);

// The one-line title of the Outcome block; empty for a clean turn too short
// and quiet to mention.
std::string receipt_title(const OutcomePayload& p, const OutcomeFacts& f, std::string_view locale);
// The card under the title: empty for a clean turn.
std::vector<std::string> card_lines(const OutcomePayload& p, const OutcomeFacts& f);

// Adds a "◆ Recap" block restating the newest answer, unless the answer
// already sums itself up or the recap would only repeat it.
void push_recap_if_useful(model::AppModel& m);

}  // namespace a2p_outcome
