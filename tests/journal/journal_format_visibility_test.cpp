// Tier-0 visibility, navigability and expand chips.

#include <gtest/gtest.h>

#include "journal/journal_format.hpp"

using namespace journal_format;
using model::BlockKind;

namespace {

// The default id "b" and the empty body match no rule on ids or bodies, so a row that leaves them
// out tests its kind, state, tier and title alone.
model::Block block(BlockKind kind, std::uint8_t state, std::uint8_t tier, std::string title, std::string id = "b",
                   std::string body = "") {
  model::Block b;
  b.kind = kind;
  b.state = state;
  b.tier = tier;
  b.title = std::move(title);
  b.id = std::move(id);
  b.body = std::move(body);
  return b;
}

// State 0 wins at any tier, and so do the Outcome and Permission rows. A tier-0 tool passes on its
// tier, but a tier-0 System block still has to match by its words. Those words are compared byte
// for byte: "needs input" in lower case fails, and "action" needs three blanks after it. Some
// words, such as "Decision", count at tier 0 alone, while "Not verified" counts at tier 2 as well.
TEST(Tier0Visible, FollowsTheRules) {
  struct Case {
    model::Block b;
    bool visible;
    const char* why;
  } cases[] = {
      {block(BlockKind::Assistant, 0, 3, "x"), true, "failed, any tier"},
      {block(BlockKind::Outcome, 1, 3, "x"), true, "outcome"},
      {block(BlockKind::Permission, 2, 2, "x"), true, "permission"},
      {block(BlockKind::Tool, 1, 0, "Read a"), true, "tier-0 tool"},
      {block(BlockKind::Tool, 1, 1, "Read a"), false, "tier-1 tool"},
      {block(BlockKind::Tool, 1, 1, "Run x ● FAILED"), true, "tier-1 tool with a rule-4 word"},
      {block(BlockKind::System, 1, 0, "Decision pending"), true, "tier-0 system, Decision"},
      {block(BlockKind::System, 1, 2, "Decision pending"), false, "Decision only counts at tier 0"},
      {block(BlockKind::System, 1, 0, "plain notice"), false, "tier-0 system falls to rule 4"},
      {block(BlockKind::System, 1, 0, "blockers: 2"), true, "blockers at tier 0"},
      {block(BlockKind::System, 1, 2, "x", "needs-input-3"), true, "needs-input id"},
      {block(BlockKind::Assistant, 1, 2, "action   deploy"), true, "action and three spaces"},
      {block(BlockKind::Assistant, 1, 2, "action  deploy"), false, "action and two spaces"},
      {block(BlockKind::System, 1, 2, "下一步: 测试"), true, "Chinese next step"},
      {block(BlockKind::System, 1, 2, "say Next: later"), false, "Next: only as a prefix"},
      {block(BlockKind::System, 1, 2, "x ◇ Not verified"), true, "not verified"},
      {block(BlockKind::System, 1, 2, "needs input"), false, "byte-exact case"},
      {block(BlockKind::Verify, 1, 2, "■ Failed checks"), true, "failed marker"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_tier0_visible(c.b), c.visible) << c.why;
}

// The marker rows come first because they overrule what follows: an interrupted or stopped title
// is skipped even on an Assistant or Tool block. Past those, a User block with no title is a stop.
// A System block has more to meet: at a high tier it must be visible at tier 0 unless it failed,
// and then it needs four characters after trimming or a body that is not blank.
TEST(BlockNavigable, SkipsMarkersAndStopsOnContent) {
  struct Case {
    model::Block b;
    bool navigable;
    const char* why;
  } cases[] = {
      {block(BlockKind::System, 1, 1, "Worked for 3m"), false, "turn marker"},
      {block(BlockKind::System, 1, 1, "  Resumed session x"), false, "resume marker, trimmed"},
      {block(BlockKind::System, 1, 1, "Resumed"), true, "no space after Resumed"},
      {block(BlockKind::Tool, 1, 1, "Worked for it"), true, "markers only stop System blocks"},
      {block(BlockKind::Assistant, 1, 1, "Turn interrupted"), false, "interrupted, any kind"},
      {block(BlockKind::Tool, 1, 1, "x interrupted · execution stopped"), false, "stopped, any kind"},
      {block(BlockKind::Tool, 1, 1, "x", "__turn_progress__"), false, "progress block"},
      {block(BlockKind::Assistant, 1, 1, "x", "stall-2"), false, "stall notice"},
      {block(BlockKind::User, 1, 3, ""), true, "non-system blocks"},
      {block(BlockKind::System, 1, 1, "abcd"), true, "four characters"},
      {block(BlockKind::System, 1, 1, "abc"), false, "three characters"},
      {block(BlockKind::System, 0, 0, " 中文字 "), false, "three characters after trimming"},
      {block(BlockKind::System, 0, 0, "中文字母"), true, "four characters, not bytes"},
      {block(BlockKind::System, 1, 0, "ab", "b", " body "), true, "non-blank body"},
      {block(BlockKind::System, 1, 2, "a long plain notice"), false, "settled tier-2 needs tier-0 visibility"},
      {block(BlockKind::System, 2, 3, "Needs Input now"), true, "live tier-3 that is tier-0 visible"},
      {block(BlockKind::System, 0, 2, "a long plain notice"), true, "failed tier-2 falls to the length rule"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_is_navigable(c.b), c.navigable) << c.why;
}

TEST(ExpandChip, FoundInLines) {
  // The "›" needs a blank before it and the end of the line after it, or else a "·" in front, so
  // that an arrow inside ordinary text is no chip. The bracketed words may have text after them
  // but need the blank before them too.
  EXPECT_TRUE(line_has_expand_chip("Read 3 files ›"));
  EXPECT_FALSE(line_has_expand_chip("Read 3 files›"));
  EXPECT_FALSE(line_has_expand_chip("a › b"));
  EXPECT_TRUE(line_has_expand_chip("x · › y"));
  EXPECT_TRUE(line_has_expand_chip("output [展开] tail"));
  EXPECT_TRUE(line_has_expand_chip("output [expand]"));
  EXPECT_TRUE(line_has_expand_chip("output [展開]"));
  EXPECT_FALSE(line_has_expand_chip("output[expand]"));
}

TEST(ExpandChip, HitsAroundTheChip) {
  const std::string line = std::string(18, 'a') + " ›";  // 20 characters
  struct Case {
    std::size_t col;
    // The "›" is character 19, and two characters to either side still hit: 17 to 21 inclusive. 21
    // lies past the end of the line and counts.
    bool hit;
  } cases[] = {{16, false}, {17, true}, {19, true}, {21, true}, {22, false}};
  for (const auto& c : cases) EXPECT_EQ(expand_chip_hit(line, c.col), c.hit) << c.col;
  // characters, not columns or bytes: "中" counts once
  const std::string wide = "中中 [展开]";
  // The bracket is character 3, so the hit area starts at 3 - 2 = 1. By columns it would start at
  // 5 - 2 = 3, and this hit would be lost.
  EXPECT_TRUE(expand_chip_hit(wide, 1));
  EXPECT_FALSE(expand_chip_hit(wide, 0));
  // A line with no chip gives no hit at a column that lies well inside its text.
  EXPECT_FALSE(expand_chip_hit("no chip here", 3));
}

}  // namespace
