/*
 * Pins how body text is cut to a line budget and made ready for painting, with fences left
 * balanced and shell blocks and tables already rewritten.
 */
#include <gtest/gtest.h>

#include "render/render.hpp"

using render::prepare_body_lines;

TEST(PrepareBodyLines, BudgetAndOpenFences) {
  EXPECT_TRUE(prepare_body_lines("a\nb", 0).empty());
  EXPECT_EQ(prepare_body_lines("a\r\nb\n", 5), (std::vector<std::string>{"a", "b"}));
  // The budget counts source lines, and the closer for a fence cut open comes on top: four lines
  // in, five out, with "z" dropped. The closer uses the opener's kind of mark, as the tilde case
  // shows.
  EXPECT_EQ(prepare_body_lines("a\n```rust\nx\ny\nz\n```\n", 4),
            (std::vector<std::string>{"a", "```rust", "x", "y", "```"}));
  EXPECT_EQ(prepare_body_lines("~~~ js\nx\ny", 2), (std::vector<std::string>{"~~~ js", "x", "~~~"}));
  EXPECT_EQ(prepare_body_lines("```\nx\n```\ny", 4), (std::vector<std::string>{"```", "x", "```", "y"}));
  EXPECT_EQ(prepare_body_lines("``x\n```a`b", 4), (std::vector<std::string>{"``x", "```a`b"}));
}

TEST(PrepareBodyLines, ShellFencesAndTablesArePrepared) {
  EXPECT_EQ(prepare_body_lines("```bash\nnpm test\n```", 10), std::vector<std::string>{"$ npm test"});
  const auto table = prepare_body_lines("| a | b |\n|---|---|\n| 1 | 2 |", 10);
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(table[0].starts_with("┌")) << table[0];
}
