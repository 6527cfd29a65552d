// The journal block list: the bound on a block's text, pushing with
// first-seen times and pruning, system notices and route markers.

#include <algorithm>
#include <atomic>
#include <string>

#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

constexpr std::size_t kMaxBlocks = 1000;
constexpr std::string_view kRouteMarkerHead = "◆ Route ·";

// What an over-long `text` keeps: the marker and its newest part, built in
// a string of its own size, so nothing of the longer text stays allocated.
std::string kept_tail(std::string_view text) {
  // Keep three quarters, so a growing block is cut once per quarter, not per delta.
  std::size_t cut = text.size() - kMaxBlockBytes / 4 * 3;
  if (const std::size_t nl = text.find('\n', cut); nl != std::string_view::npos && nl - cut < 4096) cut = nl + 1;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) ++cut;
  std::string kept;
  kept.reserve(kTrimmedMarker.size() + text.size() - cut);
  kept.append(kTrimmedMarker).append(text.substr(cut));
  return kept;
}

}  // namespace

void bound_block_text(std::string& body) {
  if (body.size() > kMaxBlockBytes) body = kept_tail(body);
}

bool append_bounded(std::string& body, std::string_view more) {
  // A piece past the bound leaves nothing of the block: only its own newest
  // part is copied.
  if (more.size() > kMaxBlockBytes) {
    body = kept_tail(more);
    return true;
  }
  body.append(more);
  if (body.size() <= kMaxBlockBytes) return false;
  body = kept_tail(body);
  return true;
}

void assign_bounded(std::string& body, std::string_view text) {
  // A fresh string: the block's old allocation goes with its old text.
  body = text.size() > kMaxBlockBytes ? kept_tail(text) : std::string(text);
}

std::uint64_t next_block_stamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void AppModel::push_block(Block block) {
  block_first_seen.try_emplace(block.id, clock.wall_now());
  // Prompts queued behind the running turn stay below its output until the
  // engine takes them.
  std::size_t behind = 0;
  while (running && behind < blocks.size() && is_queued_prompt(std::as_const(blocks)[blocks.size() - 1 - behind]))
    ++behind;
  blocks.insert(blocks.cend() - static_cast<std::ptrdiff_t>(behind), std::move(block));

  if (blocks.size() > kMaxBlocks) {
    // Remove the oldest blocks, stepping over the progress card, with the
    // notice in the last freed slot: only the front of the list changes (read
    // through a const list, so the blocks kept keep their stamps).
    const BlockList& kept = blocks;
    const std::size_t removed = blocks.size() - (kMaxBlocks - 1);
    const auto card = std::find_if(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(removed),
                                   [](const Block& b) { return b.id == TURN_PROGRESS_ID; });
    // A card among the oldest moves just past them.
    for (auto k = static_cast<std::size_t>(card - kept.begin()); k < removed; ++k) std::swap(blocks[k], blocks[k + 1]);
    // A pruned block's first-seen time would otherwise be kept forever.
    for (std::size_t k = 0; k < removed; ++k) block_first_seen.erase(kept[k].id);
    Block& notice = blocks[removed - 1];
    notice = Block{};
    notice.id = "hist-pruned";
    notice.title = "… " + std::to_string(removed) + " earlier rows pruned · /resume for full file";
    notice.collapsed = true;
    notice.state = 2;
    notice.kind = BlockKind::System;
    notice.tier = 3;
    blocks.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(removed - 1));
    selected = std::min((selected >= removed ? selected - removed : 0) + 1, blocks.size() - 1);
  }

  if (follow_tail) {
    selected = blocks.size() - 1 - behind;
    journal_scroll = 0;
  }
}

std::uint64_t AppModel::next_notice_number() {
  const std::uint64_t n = std::max<std::uint64_t>(notice_seq, blocks.size());
  notice_seq = n + 1;
  return n;
}

void AppModel::push_system(std::string_view text) {
  Block b;
  b.id = "sys-" + std::to_string(next_notice_number());
  b.title = text.empty() ? std::string("note") : journal_format::first_line(text);
  assign_bounded(b.body, text);
  b.collapsed = false;
  b.state = 2;
  b.kind = BlockKind::System;
  b.tier = 0;
  push_block(std::move(b));
}

void AppModel::push_route_journal_anchor() {
  const std::string_view profile = utf8::trim(route.profile_name);
  const std::string_view provider = utf8::trim(route.provider);
  const std::string_view label = !profile.empty() ? profile : provider;
  const std::string_view model_name = utf8::trim(route.model);
  if (label.empty() && model_name.empty()) return;

  std::string anchor = "◆ Route · ";
  if (!label.empty()) anchor += label;
  if (!label.empty() && !model_name.empty()) anchor += " · ";
  anchor += model_name;

  for (auto it = std::as_const(blocks).rbegin(); it != std::as_const(blocks).rend(); ++it) {
    if (it->kind != BlockKind::System || it->title.size() <= 11 || !it->title.starts_with(kRouteMarkerHead)) continue;
    if (it->title == anchor) return;
    break;
  }

  Block b;
  b.id = "route-" + std::to_string(next_notice_number());
  b.title = std::move(anchor);
  b.collapsed = false;
  b.state = 2;
  b.kind = BlockKind::System;
  b.tier = 1;
  push_block(std::move(b));
}

}  // namespace model
