// The turn snapshot: the blocks since the last outcome or real prompt,
// classified into what runs and what failed.

#include "screen/model_turn.hpp"

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model_turn {

// Words the kind that flight_snapshot chose, using the counts and labels stored beside it. Since
// several causes can hold at once, the order of the tests inside Blocked and Working decides which
// one is named.
std::string FlightSnapshot::phase_headline(std::size_t width) const {
  std::string line;
  switch (kind) {
    case FlightKind::Idle:
      line = "Waiting";
      break;
    case FlightKind::Waiting:
      line = "Waiting for model…";
      break;
    case FlightKind::Streaming:
      line = "Responding…";
      break;
    case FlightKind::Verifying:
      line = "Verifying…";
      break;
    case FlightKind::Settled:
      line = outcome_ok ? "Delivered" : "Delivery failed";
      break;
    case FlightKind::Blocked:
      // Waiting workers are named first, then a failed verification; the bare phase is used when
      // neither applies.
      if (workers_needs_input > 0) {
        line = "Needs your input · " + std::to_string(workers_needs_input) + " worker(s)";
      } else if (verify_failed) {
        line = "Verification failed";
      } else if (!phase.empty()) {
        line = "Needs input · " + phase;
      } else {
        line = "Needs your input";
      }
      break;
    case FlightKind::Working:
      // Agents hide tools, and tools hide workers. Three agents with the label "build docs" read
      // "3 agents · build docs"; a single one reads "Task · build docs".
      if (agents_running > 0) {
        if (agent_label.empty()) {
          line = std::to_string(agents_running) + " agent" + (agents_running == 1 ? "" : "s");
        } else if (agents_running == 1) {
          line = "Task · " + agent_label;
        } else {
          line = std::to_string(agents_running) + " agents · " + agent_label;
        }
      } else if (tools_running == 1) {
        line = tool_label.empty() ? std::string("Running tool…") : tool_label;
      } else if (tools_running > 1) {
        line = "Running tools · " + std::to_string(tools_running);
        if (!tool_label.empty()) line += " · " + tool_label;
      } else {
        line =
            workers_working > 0 ? "Workers · " + std::to_string(workers_working) + " running" : std::string("Running…");
      }
      break;
  }
  // The cut comes last and counts display columns, so labels already shortened in the snapshot can
  // be shortened again here.
  return selection::truncate_to_display_width(line, width);
}

}  // namespace model_turn

namespace model {

// Works in two passes: the loop gathers counts, labels and failures from the blocks of the current
// turn, then the chain at the end picks one phase by priority. It changes nothing in the
// snapshot's sources through its own assignments.
model_turn::FlightSnapshot AppModel::flight_snapshot() const {
  using model_turn::FlightKind;
  model_turn::FlightSnapshot s;

  const std::size_t begin = current_turn_begin();

  bool streaming = false;
  bool tool_failed = false;
  for (std::size_t i = begin; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    // The progress block is skipped so that it does not count as work of its own.
    if (b.id == TURN_PROGRESS_ID) continue;
    const bool live = b.state == 2;
    // A live text block counts as streaming just while the turn runs.
    if ((b.kind == BlockKind::Assistant || b.kind == BlockKind::Thinking) && live && running) {
      streaming = true;
    } else if (b.kind == BlockKind::Tool && live) {
      const std::string& label = journal_memo.dense(b.id, b.title);
      // Sub-agents are recognised by the start of their condensed label; other live tool blocks
      // count as plain tools.
      if (label.starts_with("Task ") || label.starts_with("Agent ")) {
        // The post-increment makes the first running agent supply the label, while later ones
        // raise the count alone.
        if (s.agents_running++ == 0) {
          // The form with the colon is stripped first; the shorter prefix would leave the colon in
          // the label.
          std::string_view head = strings::strip_prefix_run(label, "Task started:");
          head = strings::strip_prefix_run(head, "Task started");
          head = strings::strip_prefix_run(head, "Agent ");
          s.agent_label = selection::truncate_to_display_width(utf8::trim(head), 36);
        }
      } else if (s.tools_running++ == 0) {
        s.tool_label = selection::truncate_to_display_width(label, 28);
      }
    } else if (b.kind == BlockKind::Tool && b.state == 0) {
      tool_failed = true;
    } else if (b.kind == BlockKind::Verify) {
      if (live) s.verifying = true;
      // Once set, the flag stays set for this snapshot, even if a later verification block in the
      // turn did not fail.
      if (b.state == 0) s.verify_failed = true;
    }
  }

  s.workers_working = route.workers_working.value_or(0);
  s.workers_needs_input = route.workers_needs_input.value_or(0);
  s.has_outcome = last_outcome.has_value();
  // True without an outcome as well; has_outcome tells the two cases apart.
  s.outcome_ok = !last_outcome || last_outcome->ok;

  const bool streamish = route.thinking || streaming;
  const bool in_progress =
      s.tools_running > 0 || s.agents_running > 0 || s.workers_working > 0 || streamish || s.verifying;
  // While the turn runs, a failure is held back as long as other work goes on: a failed tool
  // beside a live one still reads as working. Once the turn has stopped it counts at once.
  const bool failure_pending = (tool_failed || s.verify_failed) && (!running || !in_progress);
  const char* failed_phase = s.verify_failed ? "verify_failed" : "tool_failed";

  auto set = [&s](std::string phase, FlightKind kind) {
    s.phase = std::move(phase);
    s.kind = kind;
  };
  // The first match wins, so the order is the priority. A permission request outranks running
  // tools, and tools outrank streamed text. Waiting workers block the phase just when the turn
  // itself is not running.
  if (pending_permission) {
    set("permission", FlightKind::Blocked);
  } else if (s.workers_needs_input > 0 && !running) {
    set("needs_input", FlightKind::Blocked);
  } else if (route.route_health == "error") {
    set("route_error", FlightKind::Settled);
  } else if (s.tools_running > 0 || s.agents_running > 0 || s.workers_working > 0) {
    set("tools", FlightKind::Working);
  } else if (s.verifying) {
    set("verify", FlightKind::Verifying);
  } else if (running && streamish) {
    set("stream", FlightKind::Streaming);
  } else if (running && failure_pending) {
    set(failed_phase, FlightKind::Settled);
  } else if (running) {
    set("turn", FlightKind::Waiting);
  } else if (failure_pending) {
    set(failed_phase, FlightKind::Settled);
  } else if (awaiting_slash) {
    set("slash", FlightKind::Idle);
  } else if (!last_outcome) {
    set("idle", FlightKind::Idle);
  } else {
    set(last_outcome->ok ? "ok" : "failed", FlightKind::Settled);
  }
  return s;
}

}  // namespace model
