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

}  // namespace a2p_blocks
