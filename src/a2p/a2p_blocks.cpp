#include "a2p/a2p_blocks.hpp"

namespace a2p_blocks {

model::Block* find_block(model::AppModel& m, std::string_view id) {
  // Searched through a const list: only the block found takes a new version.
  const auto at = std::as_const(m.blocks).find(id);
  return at ? &m.blocks[*at] : nullptr;
}

void remove_turn_progress(model::AppModel& m) {
  // Every delta asks: a journal without the card is only read.
  if (!std::as_const(m.blocks).find(model::TURN_PROGRESS_ID)) return;
  remove_blocks_if(m, [](const model::Block& b) { return b.id == model::TURN_PROGRESS_ID; });
}

void bound_block_text(std::string& body) {
  if (body.size() <= kMaxBlockBytes) return;
  // Keep three quarters, so a growing block is cut once per quarter, not per delta.
  std::size_t cut = body.size() - kMaxBlockBytes / 4 * 3;
  if (const std::size_t nl = body.find('\n', cut); nl != std::string::npos && nl - cut < 4096) cut = nl + 1;
  while (cut < body.size() && (static_cast<unsigned char>(body[cut]) & 0xc0) == 0x80) ++cut;
  body.replace(0, cut, kTrimmedMarker);
}

void append_bounded(std::string& body, std::string_view more) {
  if (body.size() + more.size() > kMaxBlockBytes && more.size() > kMaxBlockBytes) {
    // Only the newest part of a huge piece could stay: never copy the rest.
    more.remove_prefix(more.size() - kMaxBlockBytes);
  }
  body.append(more);
  bound_block_text(body);
}

}  // namespace a2p_blocks
