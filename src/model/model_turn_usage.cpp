// The activity clock and the per-turn token account behind the responding
// strip's busy time and token count.

#include <algorithm>
#include <limits>

#include "a2p/classic_telemetry.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

void AppModel::note_activity_start() {
  const Instant now = clock.now();
  last_activity_at = now;
  if (!turn_started_at) turn_started_at = now;
}

std::string AppModel::elapsed_compact() const {
  if (!turn_started_at) return "";
  return classic_telemetry::format_duration_instant(*turn_started_at, clock.now());
}

std::size_t AppModel::current_turn_begin() const {
  for (std::size_t i = blocks.size(); i-- > 0;) {
    const Block& b = blocks[i];
    if (b.kind == BlockKind::Outcome) return i;
    // A queued prompt echoed into the journal does not start a turn.
    if (b.kind == BlockKind::User && !is_queued_prompt(b)) return i + 1;
  }
  return 0;
}

std::uint32_t AppModel::current_turn_tool_uses() const {
  std::uint32_t count = 0;
  for (std::size_t i = current_turn_begin(); i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (b.kind != BlockKind::Tool || b.id == TURN_PROGRESS_ID ||
        journal_format::dense::is_todos(journal_memo.dense(b.id, b.title)))
      continue;
    if (count < std::numeric_limits<std::uint32_t>::max()) ++count;
  }
  return count;
}

void AppModel::absorb_turn_usage(std::optional<std::uint64_t> input, std::optional<std::uint64_t> output) {
  if (!input && !output) return;
  const std::uint64_t prev_in = turn_input_tokens.value_or(0);
  const std::uint64_t prev_out = turn_output_tokens.value_or(0);
  const bool output_usable = output && *output != 0;

  if (prev_in != 0 && input && *input != 0 && *input != prev_in) {
    // A new model request started within the turn.
    carried_turn_tokens = sat_add(sat_add(carried_turn_tokens, prev_in), prev_out);
    turn_input_tokens = input;
    turn_output_tokens = output_usable ? output : std::nullopt;
    return;
  }
  if (input && *input != 0) turn_input_tokens = std::max(*input, prev_in);
  if (output_usable) turn_output_tokens = std::max(*output, prev_out);
}

std::optional<std::uint64_t> AppModel::current_turn_token_total() const {
  const std::uint64_t in = turn_input_tokens ? *turn_input_tokens : route.input_tokens.value_or(0);
  const std::uint64_t out = turn_output_tokens ? *turn_output_tokens : route.output_tokens.value_or(0);

  // Text still streaming that the engine has not counted: four characters a token.
  // Counted on from the last frame while a text only grows.
  std::uint64_t live = 0;
  for (std::size_t i = current_turn_begin(); i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (b.state == 2 && (b.kind == BlockKind::Assistant || b.kind == BlockKind::Thinking))
      live = sat_add(live, journal_memo.char_count(blocks.stamp(i).uid, blocks.grown_since(i), b.body));
  }
  const std::uint64_t estimate = std::max(out, classic_telemetry::estimate_tokens_from_chars(live));

  const std::uint64_t total = sat_add(sat_add(in, carried_turn_tokens), estimate);
  if (total == 0) return std::nullopt;
  return total;
}

}  // namespace model
