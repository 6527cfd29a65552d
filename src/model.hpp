#pragma once
// The interface state: one record owned by the interface thread.

#include <cstdint>
#include <string>

namespace model {

enum class BlockKind : std::uint8_t {
  User = 0,
  Assistant = 1,
  Thinking = 2,
  Tool = 3,
  Verify = 4,
  Outcome = 5,     // turn outcomes, parallel merge and aggregate cards
  System = 6,      // notices, route markers, the pruning notice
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

}  // namespace model

// Which full screen is shown.
enum class Screen : std::uint8_t {
  Language = 0,
  Home = 1,
  ResumePicker = 2,
  ProjectPick = 3,
  Session = 4,
  Changelog = 5,
  Panel = 6,
  Viewer = 7,
};
