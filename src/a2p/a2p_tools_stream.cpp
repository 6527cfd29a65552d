// Streamed reasoning and answers: one Thinking block per reasoning span, one
// Assistant block per answer, titles kept in step with the text.

#include <algorithm>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/a2p_tools.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_tools {
namespace {

using a2p_payload::text;
using model::AppModel;
using model::Block;
using model::BlockKind;

constexpr std::string_view kThinkingLive = "Thinking…";

std::string thought_title(std::uint64_t ms) {
  if (ms == 0) return "Thought";
  char buf[48];
  std::snprintf(buf, sizeof buf, "Thought for %.1fs", static_cast<double>(ms) / 1000.0);
  return buf;
}

// The newest answer of the current turn: a repeated final of an earlier
// turn's identical answer is a new answer, not a duplicate.
Block* newest_answer_of_turn(AppModel& m) {
  for (std::size_t i = m.blocks.size(); i-- > 0;) {
    const BlockKind kind = std::as_const(m.blocks)[i].kind;
    if (kind == BlockKind::User) return nullptr;
    if (kind == BlockKind::Assistant) return &m.blocks[i];
  }
  return nullptr;
}

}  // namespace

void apply_thinking_delta(AppModel& m, const Json& p) {
  const std::string id = text(p, "blockId");
  const std::string delta = text(p, "text");
  a2p_blocks::remove_turn_progress(m);
  m.route.thinking = true;

  if (const auto at = std::as_const(m.blocks).find(id)) {
    // The text grows at its end and nothing else changes once the span is
    // live: the block keeps what a scan of its text found so far.
    const Block& block = std::as_const(m.blocks)[*at];
    if (block.title != kThinkingLive || !block.collapsed || block.state != 2) {
      Block& b = m.blocks[*at];
      b.title = kThinkingLive;
      b.collapsed = true;
      b.state = 2;
    }
    m.blocks.append_body(*at, delta);
  } else {
    m.note_activity_start();
    Block b;
    b.id = id;
    b.title = kThinkingLive;
    model::assign_bounded(b.body, delta);
    b.collapsed = true;
    b.state = 2;
    b.kind = BlockKind::Thinking;
    b.tier = 1;
    m.push_block(std::move(b));
  }
  m.expanded_blocks.erase(id);
}

void apply_thinking_end(AppModel& m, const Json& p) {
  const std::string id = text(p, "blockId");
  const std::uint64_t ms = a2p_payload::count(p, "ms").value_or(0);
  const std::string whole = text(p, "text");
  std::string title = thought_title(ms);

  Block* block = a2p_blocks::find_block(m, id);
  if (block) {
    block->title = std::move(title);
    if (!whole.empty() && block->body.empty()) model::assign_bounded(block->body, whole);  // streamed text wins
    block->collapsed = true;
    block->state = 1;
    block->tier = 2;
  } else if (ms > 0 || !whole.empty()) {
    Block b;
    b.id = id;
    b.title = std::move(title);
    model::assign_bounded(b.body, whole);
    b.collapsed = true;
    b.state = 1;
    b.kind = BlockKind::Thinking;
    b.tier = 2;
    m.push_block(std::move(b));
  }

  if (m.blocks.empty()) {
    m.route.thinking = false;
    return;
  }
  if (a2p_blocks::find_block(m, id)) m.expanded_blocks.erase(id);
  const model::BlockList& blocks = m.blocks;
  const bool other_live = std::any_of(blocks.begin(), blocks.end(), [&id](const Block& b) {
    return b.kind == BlockKind::Thinking && b.state == 2 && b.id != id;
  });
  if (!other_live) m.route.thinking = false;
}

void apply_assistant(AppModel& m, const Json& p, std::string_view type) {
  const std::string id = text(p, "blockId");
  const std::string body = text(p, "text");
  const bool append_to_turn = a2p_payload::flag(p, "appendToTurn").value_or(false);
  m.route.thinking = false;
  a2p_blocks::remove_turn_progress(m);

  if (Block* block = a2p_blocks::find_block(m, id)) {
    if (type.ends_with("delta")) {
      model::append_bounded(block->body, body);
    } else {
      model::assign_bounded(block->body, body);
    }
    block->title = journal_format::first_line(block->body);
    return;
  }

  const std::string_view t = utf8::trim(body);
  if (type.ends_with("final") && !t.empty()) {
    // A final under a new id often repeats or completes the streamed answer.
    if (Block* answer = newest_answer_of_turn(m)) {
      // A trimmed answer is compared by the text it kept.
      std::string_view shown = utf8::trim(answer->body);
      if (shown.starts_with(model::kTrimmedMarker)) shown.remove_prefix(model::kTrimmedMarker.size());
      if (shown == t || shown.ends_with(t) || t.ends_with(shown)) {
        if (shown.size() < t.size()) {
          model::assign_bounded(answer->body, body);
          answer->title = journal_format::first_line(answer->body);
        }
        return;
      }
    }
    if (append_to_turn && !m.blocks.empty() && m.blocks.back().kind == BlockKind::Assistant) {
      Block& last = m.blocks.back();
      if (!utf8::trim(last.body).empty()) model::append_bounded(last.body, "\n\n");
      model::append_bounded(last.body, t);
      last.title = journal_format::first_line(last.body);
      return;
    }
  }

  Block b;
  b.id = id;
  model::assign_bounded(b.body, body);
  b.title = journal_format::first_line(b.body);
  b.collapsed = false;
  b.state = 2;
  b.kind = BlockKind::Assistant;
  b.tier = 0;
  m.push_block(std::move(b));
}

}  // namespace a2p_tools
