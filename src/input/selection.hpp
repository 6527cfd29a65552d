#pragma once
// Mouse selection records kept in the model.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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

  bool shown() const { return dragging || finished; }
  bool empty() const { return anchor_line == head_line && anchor_col == head_col; }
  // The covered columns [from, to) of `line`, whose length is `len`.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cols_on_line(std::uint64_t line, std::uint64_t len) const;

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

// A leading entry mark ("▸ ") or two-space indent removed.
std::string_view strip_entry_mark(std::string_view text);

// The word around character `col` as [start, end) character indexes: runs of
// letters, digits, "#+-./:@_" and non-ASCII non-space characters; off a word,
// the nearest word to the right, else to the left.
std::pair<std::size_t, std::size_t> word_bounds_at(std::string_view text, std::size_t col);

}  // namespace selection
