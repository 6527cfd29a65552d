#pragma once
// Mouse selection records kept in the model.

#include <cstdint>

namespace selection {

// A text selection: for the journal, lines are rendered-row indexes and
// columns character indexes into a row; for the prompt, the line is 0 and
// the column a character index into the draft. Cleared means all zero.
struct TextSelection {
  std::uint64_t anchor_line = 0;
  std::uint64_t anchor_col = 0;
  std::uint64_t head_line = 0;
  std::uint64_t head_col = 0;
  bool dragging = false;  // a button is held for this selection
  bool finished = false;  // covers at least one position after the drag

  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

// The journal body of the last frame.
struct JournalViewport {
  std::uint64_t first_line = 0;  // rendered row shown at the top
  std::uint64_t line_count = 0;  // rendered rows in all
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend bool operator==(const JournalViewport&, const JournalViewport&) = default;
};

}  // namespace selection
