#include "slash/keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_table.hpp"

// /keys shows the key table: every row of the session's sections in the
// table's order, each section once after an empty line, the key column
// aligned; nothing else (no home keys, no documents that do not ship).
TEST(SessionKeys, TheKeyTableBySection) {
  const std::string text = keys::session_keys_text();
  EXPECT_FALSE(text.ends_with('\n'));
  const auto lines = strings::split_lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "── Quorle pager keys (session) ──");
  EXPECT_EQ(lines[3], "  Enter              send prompt (idle) · queue follow-up (running)");

  std::size_t at = 0;
  std::size_t rows = 0;
  for (const key_table::Row& row : key_table::rows()) {
    const std::string line = row.label.empty() ? std::string(row.text) : key_table::key_line(row.label, row.text);
    if (!key_table::in_session_keys(row.section)) {
      EXPECT_EQ(text.find(line), std::string::npos) << line;
      continue;
    }
    ++rows;
    const auto it = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), line);
    ASSERT_NE(it, lines.end()) << "missing or out of order: " << line;
    at = static_cast<std::size_t>(it - lines.begin()) + 1;
  }
  std::size_t sections = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      ++sections;
      ASSERT_LT(i + 1, lines.size());
      EXPECT_FALSE(lines[i + 1].starts_with(" ")) << "a section title follows an empty line: " << lines[i + 1];
    }
  }
  EXPECT_EQ(lines.size(), 1 + rows + 2 * sections);

  // Key rows: a space always parts the key column from the description,
  // which starts in the same column on every row.
  for (const std::string_view line : lines) {
    if (!line.starts_with("  ") || line.starts_with("   ") || line.starts_with("  /model ·") ||
        line.starts_with("  (arrows"))
      continue;
    const std::size_t col = utf8::byte_offset(line, selection::display_col_to_char_index(line, 20));
    EXPECT_EQ(line.substr(col, 1), " ") << line;
    EXPECT_NE(line.substr(col + 1, 1), " ") << line;
  }
  EXPECT_EQ(text.find("docs/"), std::string::npos);
}
