#pragma once
// The journal render list: one entry per shown block, group rows, spacer
// rows and hint rows, built afresh from the model's blocks for every frame
// and handed to the row renderer.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace scrollback::content {

// Glyph and accent of tool rows and group rows.
enum class ToolFamily : std::uint8_t {
  Read = 0,
  Edit = 1,
  Run = 2,
  Search = 3,
  List = 4,
  Task = 5,
  Integration = 6,  // MCP calls, skills, "use tool" labels
  Other = 7,
};

// Block index of entries that stand for no block (spacers).
inline constexpr std::size_t NO_BLOCK = std::numeric_limits<std::size_t>::max();

// One render-list entry. One record serves every kind; the fields a kind
// does not use keep their defaults.
struct JournalContent {
  enum class Kind : std::uint8_t {
    Spacer = 0,
    GroupHead = 1,
    User = 2,
    Assistant = 3,
    Thinking = 4,
    Tool = 5,
    Outcome = 6,
    Permission = 7,
    Verify = 8,
    System = 9,
  };

  Kind kind = Kind::Spacer;
  ToolFamily family = ToolFamily::Other;  // GroupHead, Tool
  bool live = false;                      // GroupHead, Thinking, Tool
  bool failed = false;                    // Tool
  bool selected = false;                  // every kind but Spacer and GroupHead
  bool selection_inside = false;          // GroupHead: the selection is on one of its blocks
  bool expanded = false;                  // GroupHead
  bool muted = false;                     // Tool: drawn receded
  bool active_intent = false;             // User
  bool latest = false;                    // Assistant: the latest answer
  bool recap = false;                     // System: a recap box
  bool clocked = false;                   // Tool: a sub-agent's card, whose time follows the clock
  std::uint8_t state = 0;                 // Outcome (2 reported as 1), Verify
  std::size_t block = NO_BLOCK;           // index into the model's blocks
  std::size_t member_count = 0;           // GroupHead
  std::string head;                       // GroupHead label; Thinking, Tool, Outcome, Verify head row
  std::vector<std::string> lines;         // logical rows before wrapping

  static JournalContent spacer() { return {}; }

  friend bool operator==(const JournalContent&, const JournalContent&) = default;
};

// Family of a tool label (raw or densified), from tests on its densified form.
ToolFamily classify_tool_family(std::string_view label);
// The same for a label whose densified form the caller already has.
ToolFamily classify_tool_family(std::string_view label, std::string_view dense);

}  // namespace scrollback::content
