/*
 * Checks block lookup by id and how removing blocks moves the selected index, on small hand-built
 * models.
 */
#include "a2p/a2p_blocks.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"

namespace {

model::Block block(std::string id, std::string title) {
  model::Block b;
  b.id = std::move(id);
  b.title = std::move(title);
  return b;
}

}  // namespace

TEST(A2pBlocks, LookupTakesTheOldestOfEqualIds) {
  env::ScopedFake fake;
  model::AppModel m;
  m.blocks = {block("a", "first a"), block("b", "b"), block("a", "second a")};
  ASSERT_NE(a2p_blocks::find_block(m, "a"), nullptr);
  EXPECT_EQ(a2p_blocks::find_block(m, "a")->title, "first a");
  // Ids match exactly: a different case finds nothing, and neither does an empty id when no block
  // has one.
  EXPECT_EQ(a2p_blocks::find_block(m, "A"), nullptr);
  EXPECT_EQ(a2p_blocks::find_block(m, ""), nullptr);
}

TEST(A2pBlocks, RemovalKeepsTheSelectionInside) {
  env::ScopedFake fake;
  const struct {
    std::size_t selected_before;
    std::size_t blocks_removed;
    std::size_t selected_after;
  } cases[] = {{3, 1, 2}, {1, 1, 1}, {3, 4, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    model::AppModel m;
    for (int i = 0; i < 4; ++i) m.blocks.push_back(block("b" + std::to_string(i), ""));
    m.selected = c.selected_before;
    std::size_t n = 0;
    // The counter makes the predicate pick the last blocks, relying on one call per block in
    // order. Removing 1 of 4 matches only index 3, so a selection of 3 must drop to 2.
    a2p_blocks::remove_blocks_if(m, [&](const model::Block&) { return n++ >= 4 - c.blocks_removed; });
    EXPECT_EQ(m.blocks.size(), 4 - c.blocks_removed);
    EXPECT_EQ(m.selected, c.selected_after) << c.selected_before << " " << c.blocks_removed;
  }
}
