#include "a2p/a2p_blocks.hpp"

namespace a2p_blocks {

model::Block* find_block(model::AppModel& m, std::string_view id) {
  const auto it = std::find_if(m.blocks.begin(), m.blocks.end(), [id](const model::Block& b) { return b.id == id; });
  return it == m.blocks.end() ? nullptr : &*it;
}

void remove_turn_progress(model::AppModel& m) {
  remove_blocks_if(m, [](const model::Block& b) { return b.id == model::TURN_PROGRESS_ID; });
}

}  // namespace a2p_blocks
