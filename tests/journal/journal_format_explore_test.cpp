// Explore kinds, explore-group membership, group labels and the call form.

#include <gtest/gtest.h>

#include <vector>

#include "journal/journal_format.hpp"

using namespace journal_format;
using model::BlockKind;

namespace {

// The defaults describe a settled tool of tier 1. In these tests state 0 is a failure, 1 is
// settled and 2 is still running.
model::Block tool(std::string title, std::uint8_t state = 1, std::uint8_t tier = 1) {
  model::Block b;
  b.kind = BlockKind::Tool;
  b.state = state;
  b.tier = tier;
  b.title = std::move(title);
  return b;
}

// The result points into the given vector, so that vector must outlive it and must not grow in the
// meantime. The loop variable has to be a reference, or the addresses would be those of a
// temporary copy.
std::vector<const model::Block*> pointers(const std::vector<model::Block>& blocks) {
  std::vector<const model::Block*> out;
  for (const auto& b : blocks) out.push_back(&b);
  return out;
}

TEST(ExploreKind, ClassifiesTheDensifiedHead) {
  using K = ExploreKind;
  struct Case {
    const char* label;
    std::optional<K> kind;
  } cases[] = {
      {"read_file · src/lib.rs · 120 lines", K::Read},
      {"Read", K::Read},
      {"Reading(src)", K::Read},
      {"Readme", std::nullopt},
      {"grep · TODO · 3 files", K::Search},
      {"Searched", K::Search},
      {"mcp__docs_search", K::Search},
      {"call web_search now", K::Search},
      {"Glob", K::Glob},
      {"Glob(**/*.rs)", K::Glob},
      {"Globe", std::nullopt},
      {"ls", K::List},
      {"ls src", K::List},
      {"Listed 4 dirs", K::List},
      {"Fetch", std::nullopt},
      {"mcp__page_fetch", std::nullopt},
      {"mcp__page_fetch · docs", K::Fetch},
      {"WebFetch(https://x.io)", K::Fetch},
      {"mcp__x", std::nullopt},
      {"Run ls", std::nullopt},
      {"◆ READ a.rs", K::Read},  // ASCII case folded after densifying
  };
  for (const auto& c : cases) EXPECT_EQ(dense::explore_kind(densify_tool_label(c.label)), c.kind) << c.label;
}

// Membership needs a Tool block, a tier above 0 and a label with an explore kind. The state then
// picks the predicate, 1 for settled and 2 for live, so no block here passes both and a failed
// read passes neither.
TEST(ExploreGroupable, SettledAndLiveMembers) {
  struct Case {
    model::Block b;
    bool settled, live;
    const char* why;
  } cases[] = {
      {tool("Read a.rs"), true, false, "settled read"},
      {tool("Read a.rs", 2), false, true, "live read"},
      {tool("Read a.rs", 0), false, false, "failed"},
      {tool("Read a.rs", 1, 0), false, false, "tier-0 tools stay visible"},
      {tool("Task started"), false, false, "task label"},
      {tool("Todos · read"), false, false, "todos label"},
      {tool("Edit a.rs"), false, false, "edit label"},
      {tool("Run make"), false, false, "no explore kind"},
  };
  for (const auto& c : cases) {
    const std::string d = densify_tool_label(c.b.title);
    EXPECT_EQ(dense::groupable_explore(c.b, d), c.settled) << c.why;
    EXPECT_EQ(dense::groupable_explore_live(c.b, d), c.live) << c.why;
  }
  // Title, state and tier would all qualify here, which leaves the block kind as the one reason
  // for refusal.
  model::Block thinking = tool("Read a.rs");
  thinking.kind = BlockKind::Thinking;
  EXPECT_FALSE(dense::groupable_explore(thinking, densify_tool_label(thinking.title)));
}

// Kinds come out as read, search, list, glob, fetch, whatever order the titles arrive in, and a
// kind with no members is left out. Glob and Fetch carry a bare number with no noun, so they have
// no plural to form.
TEST(ExploreGroupLabel, CountsKindsInFixedOrder) {
  struct Case {
    std::vector<const char*> titles;
    const char* settled;
    const char* live;
  } cases[] = {
      {{"Glob *.rs", "Read a", "grep · x", "Read b"},
       "Read 2 files, Searched 1 pattern, Glob 1",
       "Reading 2 files, Searching 1 pattern, Globbing 1"},
      {{"Read a", "Fetch docs"}, "Read 1 file, Fetched 1", "Reading 1 file, Fetching 1"},
      {{"ls a", "ls b", "Fetch x", "Fetch y", "Glob a", "Glob b", "grep a", "grep b"},
       "Searched 2 patterns, Listed 2 dirs, Glob 2, Fetched 2",
       "Searching 2 patterns, Listing 2 dirs, Globbing 2, Fetching 2"},
  };
  for (const auto& c : cases) {
    // The blocks are complete before pointers are taken, because a later push_back could move
    // them.
    std::vector<model::Block> blocks;
    for (const char* t : c.titles) blocks.push_back(tool(t));
    const auto members = pointers(blocks);
    EXPECT_EQ(explore_group_label(members), c.settled);
    EXPECT_EQ(explore_group_label_live(members), c.live);
  }
}

// The raw label goes in, and the text after the first separator of its densified form becomes the
// detail. "grep · x · 12 matches" gives the head Search(pattern: "x") and the detail "Found 12
// matches". Details with a number gain a verb unless they already start with it, while "cached"
// and "no files" pass unchanged. Arguments that are already parenthesised are not wrapped again,
// and surrounding quotes are stripped before the pattern is quoted once.
TEST(ExploreCallParts, HeadAndDetail) {
  struct Case {
    const char* label;
    const char* head;
    std::optional<std::string> detail;
  } cases[] = {
      {"read_file · src/lib.rs · 120 lines", "Read(src/lib.rs)", "Read 120 lines"},
      {"grep · TODO · 3 files", "Search(pattern: \"TODO\")", "Found 3 files"},
      {"grep · TODO · no files", "Search(pattern: \"TODO\")", "no files"},
      {"grep · x · 12 matches", "Search(pattern: \"x\")", "Found 12 matches"},
      {"Read a.rs · 读取 3 行", "Read(a.rs)", "Read 读取 3 行"},
      {"Read a.rs · cached", "Read(a.rs)", "cached"},
      {"Read a.rs · Read 3 lines", "Read(a.rs)", "Read 3 lines"},  // the verb once
      {"Read a.rs", "Read(a.rs)", std::nullopt},
      {"Read TODOS", "Read TODOS", std::nullopt},
      {"Read (a.rs)", "Read (a.rs)", std::nullopt},
      {"Searched (x) in Searched", "Search (x) in Search", std::nullopt},
      {"Searched \"\"quoted\"\" ", "Search(pattern: \"quoted\")", std::nullopt},
      {"Search  foo ", "Search(pattern: \"foo\")", std::nullopt},
      {"Glob **/*.rs · 4 files", "Glob(**/*.rs)", "Found 4 files"},
      {"list_dir · src", "List(src)", std::nullopt},
      {"Fetch docs · 2 lines", "Fetch docs", "Read 2 lines"},
      {"Read", "Read", std::nullopt},
  };
  for (const auto& c : cases) {
    const ExploreCallParts p = explore_call_parts(c.label);
    EXPECT_EQ(p.head, c.head) << c.label;
    EXPECT_EQ(p.detail, c.detail) << c.label;
  }
}

}  // namespace
