#pragma once
// The Esc-Esc rewind picker's items.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace model_esc_rewind {

// One pickable user turn.
struct EscRewindItem {
  std::string prompt_text;      // cleaned and trimmed; sent as "promptText"
  std::string label;            // first meaningful line, at most 72 characters
  std::size_t block_index = 0;  // the user block in `blocks` when the picker opened
  std::string block_id;         // the same block, found again after pruning
  std::uint64_t edited_files = 0;
  std::uint64_t occurrence = 0;  // newer items with the same prompt text

  // The row text: the label, and " · N files" when the turn edited files.
  std::string display_label() const;

  friend bool operator==(const EscRewindItem&, const EscRewindItem&) = default;
};

// One choice of the confirm step, 0 (the default) to 4.
struct EscRewindConfirmOption {
  static constexpr std::uint8_t kLast = 4;
  // The choice's label: Chinese for a locale starting "zh", Japanese for
  // "ja", English otherwise.
  static std::string_view label_for(std::uint8_t option, std::string_view locale);
  // The "mode" word sent for choices 0 to 2; empty for the others.
  static std::string_view mode_for(std::uint8_t option);
};

// The text without a leading prompt glyph ("❯", "!", ")", ">", "$", "）").
std::string strip_user_prompt_glyph(std::string_view text);
// Automatic prompts: continuation markers, queued echoes, "继续" and the like.
bool is_esc_rewind_pollution(std::string_view title, std::string_view prompt_text);

}  // namespace model_esc_rewind
