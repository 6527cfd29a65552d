/*
 * Goes by wording alone: bare words must open the row, while the glyph-led forms match anywhere in
 * it.
 */
#include "render_blocks/thinking.hpp"

#include "base/strings.hpp"

namespace render_blocks::thinking {

bool is_settled_thinking(std::string_view t) {
  return strings::starts_with_any(t, {"Thought", "Thinking"}) ||
         strings::contains_any(t, {"◇ Thought", "◇ Thinking", "◆ Thought", "│ Thought", "│ Thinking"});
}

}  // namespace render_blocks::thinking
