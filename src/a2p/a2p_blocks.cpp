#include "a2p/a2p_blocks.hpp"

namespace a2p_blocks {

model::Block* find_block(model::AppModel& m, std::string_view id) {
  // Searched through a const list: only the block found takes a new version.
  const model::BlockList& blocks = m.blocks;
  const auto it = std::find_if(blocks.begin(), blocks.end(), [id](const model::Block& b) { return b.id == id; });
  return it == blocks.end() ? nullptr : &m.blocks[static_cast<std::size_t>(it - blocks.begin())];
}

void remove_turn_progress(model::AppModel& m) {
  // Every delta asks: look through a const list first, so a journal without
  // the card is only read.
  auto card = [](const model::Block& b) { return b.id == model::TURN_PROGRESS_ID; };
  const model::BlockList& blocks = m.blocks;
  if (std::any_of(blocks.begin(), blocks.end(), card)) remove_blocks_if(m, card);
}

}  // namespace a2p_blocks
