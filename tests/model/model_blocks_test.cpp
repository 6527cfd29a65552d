#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;

namespace {

Block tool(std::string id) {
  Block b;
  b.id = std::move(id);
  b.kind = BlockKind::Tool;
  return b;
}

// Fills the journal with blocks "b0" … "b{n-1}" pushed one by one.
void fill(AppModel& m, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) m.push_block(tool("b" + std::to_string(i)));
}

}  // namespace

TEST(BlockList, ThousandBlocksAreKeptWhole) {
  AppModel m = frozen_model();
  fill(m, 1000);
  ASSERT_EQ(m.blocks.size(), 1000u);
  EXPECT_EQ(m.blocks.front().id, "b0");
}

TEST(BlockList, PruningRemovesTheOldestAndPutsANoticeOnTop) {
  AppModel m = frozen_model();
  fill(m, 1001);
  ASSERT_EQ(m.blocks.size(), 1000u);
  const Block& notice = m.blocks.front();
  EXPECT_EQ(notice.id, "hist-pruned");
  EXPECT_EQ(notice.title, "… 2 earlier rows pruned · /resume for full file");
  EXPECT_TRUE(notice.collapsed);
  EXPECT_EQ(notice.kind, BlockKind::System);
  EXPECT_EQ(notice.tier, 3);
  EXPECT_EQ(m.blocks[1].id, "b2");
  EXPECT_EQ(m.blocks.back().id, "b1000");
  EXPECT_EQ(m.block_first_seen.count("hist-pruned"), 0u);

  // Later passes drop the old notice and one more block, counting only themselves.
  m.push_block(tool("b1001"));
  ASSERT_EQ(m.blocks.size(), 1000u);
  EXPECT_EQ(m.blocks.front().title, "… 2 earlier rows pruned · /resume for full file");
  EXPECT_EQ(m.blocks[1].id, "b3");
}

TEST(BlockList, ProgressCardSurvivesPruning) {
  AppModel m = frozen_model();
  m.push_block(tool(std::string(model::TURN_PROGRESS_ID)));
  fill(m, 1000);
  ASSERT_EQ(m.blocks.size(), 1000u);
  EXPECT_EQ(m.blocks[0].id, "hist-pruned");
  EXPECT_EQ(m.blocks[1].id, model::TURN_PROGRESS_ID);
  EXPECT_EQ(m.blocks[2].id, "b2");

  // The card among the oldest is stepped over again on the next pass.
  m.push_block(tool("b1000"));
  ASSERT_EQ(m.blocks.size(), 1000u);
  EXPECT_EQ(m.blocks[0].id, "hist-pruned");
  EXPECT_EQ(m.blocks[1].id, model::TURN_PROGRESS_ID);
  EXPECT_EQ(m.blocks[2].id, "b3");
  EXPECT_EQ(m.blocks.back().id, "b1000");
  EXPECT_EQ(m.block_first_seen.count("b2"), 0u);
}

TEST(BlockList, SelectionFollowsTheSameBlockAcrossPruning) {
  struct Case {
    std::size_t selected_before;
    std::size_t selected_after;
  } cases[] = {
      {500, 499},  // minus the two removed, plus one for the notice
      {1, 1},      // inside the removed range: 0, then 1 after the notice
      {0, 1},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    fill(m, 1000);
    m.follow_tail = false;
    m.selected = c.selected_before;
    m.journal_scroll = 7;
    m.push_block(tool("new"));
    EXPECT_EQ(m.selected, c.selected_after) << c.selected_before;
    EXPECT_EQ(m.journal_scroll, 7);
  }
}

TEST(BlockList, FollowingTheTailSelectsEveryNewBlock) {
  AppModel m = frozen_model();
  m.journal_scroll = 12;
  fill(m, 3);
  EXPECT_EQ(m.selected, 2u);
  EXPECT_EQ(m.journal_scroll, 0);
  fill(m, 1000);
  EXPECT_EQ(m.selected, 999u);
}

// Prompts queued behind a running turn stay below its output, selected
// block included; once no turn runs, new blocks go after them.
TEST(BlockList, QueuedPromptsStayBelowTheRunningTurn) {
  AppModel m = frozen_model();
  Block queued;
  queued.id = "user:q";
  queued.kind = BlockKind::User;
  queued.title = "◇ queued · later";
  m.running = true;
  m.push_block(tool("t1"));
  m.blocks.push_back(queued);
  m.push_block(tool("t2"));
  m.push_block(tool("t3"));
  const auto ids = [&] {
    std::string out;
    for (const Block& b : m.blocks) out += b.id + " ";
    return out;
  };
  EXPECT_EQ(ids(), "t1 t2 t3 user:q ");
  EXPECT_EQ(m.selected, 2u);
  m.running = false;
  m.push_block(tool("t4"));
  EXPECT_EQ(ids(), "t1 t2 t3 user:q t4 ");
  EXPECT_EQ(m.selected, 4u);
}

TEST(BlockList, FirstSeenTimeIsKeptForARepeatedId) {
  AppModel m = frozen_model();
  const auto first = m.clock.wall_now();
  m.push_block(tool("t1"));
  m.clock.advance(std::chrono::minutes(5));
  m.push_block(tool("t1"));
  m.push_block(tool("t2"));
  EXPECT_EQ(m.block_first_seen.at("t1"), first);
  EXPECT_EQ(m.block_first_seen.at("t2"), first + std::chrono::minutes(5));
}

TEST(SystemNotices, TitleIsTheFirstLine) {
  struct Case {
    const char* text;
    const char* title;
  } cases[] = {
      {"", "note"},
      {"one line", "one line"},
      {"first\r\nsecond", "first"},
      {"first\nsecond\r\n", "first"},
      {"\nafter a break", ""},
      {"ends in cr\r", "ends in cr\r"},  // only a carriage return before a line feed goes
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.push_system(c.text);
    ASSERT_EQ(m.blocks.size(), 1u);
    const Block& b = m.blocks[0];
    EXPECT_EQ(b.title, c.title) << c.text;
    EXPECT_EQ(b.body, c.text);
    EXPECT_EQ(b.kind, BlockKind::System);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.tier, 0);
    EXPECT_FALSE(b.collapsed);
  }
}

TEST(SystemNotices, IdsCountBlocksAndNeverRepeat) {
  AppModel m = frozen_model();
  m.push_system("a");
  m.push_block(tool("x"));
  m.push_system("b");
  EXPECT_EQ(m.blocks[0].id, "sys-0");
  EXPECT_EQ(m.blocks[2].id, "sys-2");

  // Once the journal is full the count stops growing; the ids go on.
  fill(m, 1000);
  std::set<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    m.push_system("n");
    ids.insert(m.blocks.back().id);
  }
  EXPECT_EQ(ids.size(), 5u);

  m.blocks.clear();
  m.push_system("after a clear");
  EXPECT_NE(m.blocks[0].id, "sys-0");
  EXPECT_EQ(ids.count(m.blocks[0].id), 0u);
}

TEST(RouteAnchor, PushesOneMarkerPerChange) {
  AppModel m = frozen_model();
  m.push_route_journal_anchor();
  EXPECT_TRUE(m.blocks.empty());  // nothing known yet

  m.route.provider = " acme ";
  m.route.model = "m1";
  m.push_route_journal_anchor();
  m.push_route_journal_anchor();
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].title, "◆ Route · acme · m1");
  EXPECT_EQ(m.blocks[0].id, "route-0");
  EXPECT_EQ(m.blocks[0].tier, 1);
  EXPECT_EQ(m.blocks[0].kind, BlockKind::System);

  m.push_system("between");  // only the newest marker is compared
  m.route.model = "m2";
  m.push_route_journal_anchor();
  m.route.model = "m1";
  m.push_route_journal_anchor();
  ASSERT_EQ(m.blocks.size(), 4u);
  EXPECT_EQ(m.blocks[2].title, "◆ Route · acme · m2");
  EXPECT_EQ(m.blocks[3].title, "◆ Route · acme · m1");
}

TEST(RouteAnchor, ProfileBeforeProviderAndSingleParts) {
  struct Case {
    const char* profile;
    const char* provider;
    const char* model_name;
    const char* title;
  } cases[] = {
      {"work", "acme", "m1", "◆ Route · work · m1"},
      {"  ", "acme", "", "◆ Route · acme"},
      {"", "", "m1", "◆ Route · m1"},
  };
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.route.profile_name = c.profile;
    m.route.provider = c.provider;
    m.route.model = c.model_name;
    m.push_route_journal_anchor();
    ASSERT_EQ(m.blocks.size(), 1u);
    EXPECT_EQ(m.blocks[0].title, c.title);
  }
}

TEST(RouteAnchor, OnlySystemBlocksCountAsMarkers) {
  AppModel m = frozen_model();
  m.route.provider = "acme";
  Block user;
  user.kind = BlockKind::User;
  user.title = "◆ Route · acme";
  m.push_block(user);
  m.push_route_journal_anchor();
  EXPECT_EQ(m.blocks.size(), 2u);
}

// A block's stamp changes with every access that could write it, and only
// then: caches keyed by stamps never keep rows of a changed block.
TEST(BlockList, StampsChangeWithEveryWritableAccess) {
  model::BlockList blocks{tool("a"), tool("b"), tool("c")};
  auto stamps = [&] {
    std::vector<model::BlockStamp> s;
    for (std::size_t i = 0; i < blocks.size(); ++i) s.push_back(blocks.stamp(i));
    return s;
  };
  const auto before = stamps();
  EXPECT_NE(before[0], before[1]);

  const model::BlockList& read = blocks;
  EXPECT_EQ(read[1].id, "b");
  EXPECT_EQ(read.back().id, "c");
  for (const Block& b : read) EXPECT_FALSE(b.id.empty());
  EXPECT_EQ(stamps(), before) << "reads keep stamps";

  blocks[1].body = "written";
  auto after = stamps();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_EQ(after[1].uid, before[1].uid) << "the same slot";
  EXPECT_EQ(after[2], before[2]);

  blocks.back().title = "c2";
  EXPECT_NE(stamps()[2], after[2]);

  after = stamps();
  for (Block& b : blocks) b.collapsed = true;
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_NE(blocks.stamp(i), after[i]) << "every block: " << i;

  // Erasing keeps the others' stamps with them; a copy keeps them too.
  after = stamps();
  blocks.erase(blocks.cbegin());
  EXPECT_EQ(blocks.stamp(0), after[1]);
  const model::BlockList copy = blocks;
  EXPECT_EQ(copy.stamp(1), blocks.stamp(1));
  blocks.erase_if([](const Block& b) { return b.id == "b"; });
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks.stamp(0), after[2]);
}

TEST(BlockList, PruningKeepsTheStampsOfTheBlocksKept) {
  AppModel m = frozen_model();
  fill(m, 1000);
  const model::BlockStamp kept = m.blocks.stamp(500);
  m.push_block(tool("next"));
  ASSERT_EQ(std::as_const(m.blocks)[499].id, "b500");
  EXPECT_EQ(m.blocks.stamp(499), kept);
}

// A lookup by id answers what a walk from the oldest block would, whatever
// was done to the list since: pushes, pruning from the front, inserts and
// erasures in the middle, ids rewritten through element access (also through
// a reference taken before another lookup) or through the iterators.
TEST(BlockList, FindAnswersTheOldestBlockWithTheIdAfterAnyChange) {
  model::BlockList blocks;
  std::uint64_t rng = 12345;
  auto next = [&rng](std::uint64_t bound) {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    return (rng >> 33) % bound;
  };
  // Few distinct ids, so several blocks share one.
  auto some_id = [&] { return "id" + std::to_string(next(12)); };
  auto walk = [&](std::string_view id) -> std::optional<std::size_t> {
    const model::BlockList& read = blocks;
    for (std::size_t i = 0; i < read.size(); ++i)
      if (read[i].id == id) return i;
    return std::nullopt;
  };
  Block* held = nullptr;
  for (int step = 0; step < 4000; ++step) {
    const std::uint64_t op = next(10);
    const std::size_t n = blocks.size();
    if (op <= 2 || n == 0) {
      blocks.push_back(tool(some_id()));
    } else if (op == 3) {
      blocks.erase(blocks.cbegin(), blocks.cbegin() + static_cast<std::ptrdiff_t>(next(std::min<std::size_t>(n, 3))));
      held = nullptr;
    } else if (op == 4) {
      blocks[next(n)].id = some_id();
    } else if (op == 5) {
      held = &blocks[next(n)];  // written after the next lookup
    } else if (op == 6) {
      const std::size_t at = next(n);
      if (next(2) == 0) {
        blocks.insert(blocks.cbegin() + static_cast<std::ptrdiff_t>(at), tool(some_id()));
      } else {
        blocks.erase(blocks.cbegin() + static_cast<std::ptrdiff_t>(at));
      }
      held = nullptr;
    } else if (op == 7) {
      const std::string gone = some_id();
      blocks.erase_if([&](const Block& b) { return b.id == gone; });
      held = nullptr;
    } else if (op == 8) {
      const auto it = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.id == "id0"; });
      if (it != blocks.end()) it->id = some_id();
    } else if (n > 1 && next(4) == 0) {
      blocks.pop_back();
      held = nullptr;
    } else {
      blocks.emplace_back().id = some_id();
    }
    const std::string id = some_id();
    ASSERT_EQ(std::as_const(blocks).find(id), walk(id)) << "step " << step << ", op " << op;
    if (held && op != 5) {
      held->id = some_id();
      held = nullptr;
    }
  }
}
