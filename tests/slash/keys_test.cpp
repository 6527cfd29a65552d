#include "slash/keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

TEST(SessionKeys, HundredTwentyOneLinesInTheirSections) {
  const std::string text = keys::session_keys_text();
  EXPECT_FALSE(text.ends_with('\n'));
  const auto lines = strings::split_lines(text);
  ASSERT_EQ(lines.size(), 121u);
  EXPECT_EQ(lines[0], "── Quorle pager keys (session) ──");
  // Every section opens after an empty line, at the line its rows count to.
  const std::vector<std::pair<std::size_t, std::string_view>> sections = {
      {2, "Send & edit (prompt focus)"},
      {26, "Interrupt & exit"},
      {44, "History & multi-line"},
      {57, "Journal · Simple scrollback (default · Tab to focus)"},
      {77, "Journal · Vim scrollback (/vim · settings · pager.toml)"},
      {85, "Modes & panels"},
      {111, "Paste & attach"},
  };
  for (const auto& [at, title] : sections) {
    EXPECT_EQ(lines[at - 1], "") << title;
    EXPECT_EQ(lines[at], title);
  }
  EXPECT_EQ(lines[3], "  Enter              send prompt (idle) · queue follow-up (running)");
  EXPECT_EQ(lines[118], "Contract: docs/quorle-pager-interaction-contract.md");
  EXPECT_EQ(lines[120], "Parity:   docs/quorle-pager-parity-checklist.md");
  // Key rows: a space always parts the key column from the description,
  // which starts in the same column on every row.
  for (const std::string_view line : lines) {
    if (!line.starts_with("  ") || line.starts_with("   ") || line.starts_with("  Dashboard: ") ||
        line.starts_with("  Ctrl+J /") || line.starts_with("  /model ·") || line.starts_with("  (arrows"))
      continue;
    const std::size_t at = utf8::byte_offset(line, selection::display_col_to_char_index(line, 20));
    EXPECT_EQ(line.substr(at, 1), " ") << line;
    EXPECT_NE(line.substr(at + 1, 1), " ") << line;
  }
}
