/*
 * Runs a table of tool labels through classify_tool_family and compares each result with the
 * expected family.
 */
#include <gtest/gtest.h>

#include "scrollback/content.hpp"

using scrollback::content::classify_tool_family;
using scrollback::content::ToolFamily;

// Order matters where a label could match twice: "Update(src/grep.rs)" contains "grep" but must
// give Edit, not Search.
TEST(ToolFamily, FirstMatchingTestWins) {
  struct Case {
    const char* label;
    ToolFamily family;
  } cases[] = {
      {"Update(src/grep.rs)", ToolFamily::Edit},   {"Write src/a.rs", ToolFamily::Edit},
      {"Bash(cat README)", ToolFamily::Run},       {"$ ls", ToolFamily::Run},
      {"Read src/a.rs", ToolFamily::Read},         {"Grep foo", ToolFamily::Search},
      {"Searched 3 files", ToolFamily::Search},    {"List src", ToolFamily::List},
      {"Files listed", ToolFamily::List},          {"Task started: explore", ToolFamily::Task},
      {"MCP docs fetch", ToolFamily::Integration}, {"Skill pdf", ToolFamily::Integration},
      {"Thinking about it", ToolFamily::Other},
  };
  // EXPECT_EQ lets the loop go on after a mismatch; the streamed label tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(classify_tool_family(c.label), c.family) << c.label;
}
