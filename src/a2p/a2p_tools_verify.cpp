// Verification results: a Verify block of their own, or a note on the Tool
// block that ran the check. Passing checks fold away; failing ones stay open.

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/a2p_tools.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_tools {
namespace {

using model::Block;
using model::BlockKind;

// Writes state and fold from the same flag, so a block that reads as failed is also open. Both the
// Verify and the Tool path end here.
void settle(Block& b, bool ok) {
  b.state = ok ? 1 : 0;
  b.collapsed = ok;
}

// Adds the verdict to the title of a finished check without repeating it: with a densified title
// "cargo test" and the label "◆ verify ok" the title becomes "cargo test · verify ok".
void note_on_tool(Block& b, const std::string& label, const std::string& command, bool ok) {
  const std::string_view core = utf8::trim(strings::strip_leading_any(label, {"◆", "◇", "●", " "}));
  if (!core.empty()) {
    const std::string dense = journal_format::densify_tool_label(b.title);
    if (strings::contains(dense, "verify") || strings::contains(dense, core)) {
      // A settled title that already says it is left alone.
      if (b.state == 2) b.title = "◆ " + std::string(core);
    } else {
      b.title = dense + " · " + std::string(core);
    }
  }
  // Has to come after the title is settled, because the test for state 2 above needs the old value
  // that this overwrites.
  settle(b, ok);
  if (!command.empty() && b.body.empty()) model::assign_bounded(b.body, command);
}

}  // namespace

void apply_verify_result(model::AppModel& m, const Json& p) {
  const std::string id = a2p_payload::text(p, "blockId");
  // A result without a readable flag counts as failed, so it stays open.
  const bool ok = a2p_payload::flag(p, "ok").value_or(false);
  const std::string summary = a2p_payload::text(p, "summary");
  const std::string command = a2p_payload::text(p, "command");

  std::string label;
  if (summary.empty()) {
    label = ok ? "◆ verify ok" : "◆ verify fail";
  } else {
    label = summary.starts_with("◆") ? summary : "◆ " + summary;
  }

  // An id that finds no block, or one of another kind, falls through to a new Verify block that
  // carries the same id.
  if (!id.empty()) {
    Block* block = a2p_blocks::find_block(m, id);
    if (block && block->kind == BlockKind::Verify) {
      block->title = std::move(label);
      settle(*block, ok);
      // Without a command the body keeps what it already holds.
      if (!command.empty()) model::assign_bounded(block->body, command);
      return;
    }
    if (block && block->kind == BlockKind::Tool) {
      note_on_tool(*block, label, command, ok);
      return;
    }
  }

  Block b;
  b.id = id;
  b.title = std::move(label);
  model::assign_bounded(b.body, command);
  settle(b, ok);
  b.kind = BlockKind::Verify;
  b.tier = ok ? 1 : 0;
  m.push_block(std::move(b));
}

}  // namespace a2p_tools
