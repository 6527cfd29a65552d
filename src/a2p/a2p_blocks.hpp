#pragma once
// Journal blocks as the event handlers address them: by the id the engine
// chose, and removal that keeps the selection inside the journal.

#include <algorithm>
#include <string_view>

#include "model/model.hpp"

namespace a2p_blocks {

// The oldest block with exactly this id, or null.
model::Block* find_block(model::AppModel& m, std::string_view id);

// Removes every block `pred` accepts; when any went, the selected index is
// pulled back inside the shortened journal.
template <typename Pred>
void remove_blocks_if(model::AppModel& m, Pred pred) {
  const std::size_t before = m.blocks.size();
  m.blocks.erase_if(pred);
  if (m.blocks.size() != before) m.selected = m.blocks.empty() ? 0 : std::min(m.selected, m.blocks.size() - 1);
}

// Removes the turn-progress card ("__turn_progress__").
void remove_turn_progress(model::AppModel& m);

}  // namespace a2p_blocks
