#pragma once
// One journal block and the few names that files handling blocks need
// without the whole model.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace model {

// Id of the progress card, never pruned.
inline constexpr std::string_view TURN_PROGRESS_ID = "__turn_progress__";

enum class BlockKind : std::uint8_t {
  User = 0,
  Assistant = 1,
  Thinking = 2,
  Tool = 3,
  Verify = 4,
  Outcome = 5,  // turn outcomes, parallel merge and aggregate cards
  System = 6,   // notices, route markers, the pruning notice
  Permission = 7,
};

// One journal block.
struct Block {
  std::string id;
  std::string title;  // one-line head: tool label, notice first line, user prompt
  std::string body;
  bool collapsed = false;
  std::uint8_t state = 2;  // 2 live, 1 finished ok, 0 failed
  BlockKind kind = BlockKind::System;
  std::uint8_t tier = 0;  // 0..3; tier 3 shows only when every tier is shown

  friend bool operator==(const Block&, const Block&) = default;
};

// The journal's blocks, oldest first. A deque, so pruning the oldest never
// moves the rest.
using BlockList = std::deque<Block>;

// Braille spinner frames, in drawing order.
inline constexpr std::string_view SPINNER_FRAMES[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
// Braille spinner frame for a frame counter.
std::string_view spinner_glyph(std::uint64_t frame);

}  // namespace model
