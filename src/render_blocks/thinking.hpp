#pragma once
// Thinking rows.

#include <string_view>

namespace render_blocks::thinking {

// A settled thinking head ("Thought for 3s", "◇ Thinking").
bool is_settled_thinking(std::string_view t);

}  // namespace render_blocks::thinking
