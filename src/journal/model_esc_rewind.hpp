#pragma once
// The Esc-Esc rewind picker's items.

#include <cstddef>
#include <cstdint>
#include <string>

namespace model_esc_rewind {

// One pickable user turn.
struct EscRewindItem {
  std::string prompt_text;      // cleaned and trimmed; sent as "promptText"
  std::string label;            // first meaningful line, at most 72 characters
  std::size_t block_index = 0;  // the user block in `blocks`
  std::uint64_t edited_files = 0;
  std::uint64_t occurrence = 0;  // newer items with the same prompt text

  friend bool operator==(const EscRewindItem&, const EscRewindItem&) = default;
};

}  // namespace model_esc_rewind
