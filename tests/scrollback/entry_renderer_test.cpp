#include <gtest/gtest.h>

#include "scrollback/entry_renderer.hpp"
#include "support/entry_rows.hpp"

using scrollback::content::JournalContent;
using Kind = JournalContent::Kind;

namespace {

std::vector<std::string> texts(std::vector<JournalContent> entries, std::uint16_t wrap, bool narrow) {
  scrollback::types::RenderCtx ctx;
  ctx.wrap_width = wrap;
  ctx.narrow = narrow;
  std::vector<std::string> out;
  for (const auto& row : test_support::entry_rows(entries, ctx)) out.push_back(row.text);
  return out;
}

JournalContent notice(std::vector<std::string> lines) {
  JournalContent e;
  e.kind = Kind::System;
  e.block = 0;
  e.lines = std::move(lines);
  return e;
}

}  // namespace

TEST(EntryRenderer, WrapsAfterWhiteSpaceWithAContinuationIndent) {
  EXPECT_TRUE(texts({}, 20, false).empty());
  EXPECT_EQ(texts({JournalContent::spacer()}, 20, false), std::vector<std::string>{"    "});
  // Content width 5 in the normal layout (wrap 9 less bar, gutter and margin).
  // The white space at a break stays at the end of its row.
  EXPECT_EQ(texts({notice({"abc def"})}, 9, false), (std::vector<std::string>{"   abc  ", "     def "}));
  EXPECT_EQ(texts({notice({"abcdefgh"})}, 7, true), (std::vector<std::string>{"  abcde", "    fgh"}));
  EXPECT_EQ(texts({notice({"  │ abc def ghi"})}, 12, false),
            (std::vector<std::string>{"     │ abc  ", "     │ def  ", "     │ ghi "}));
}

TEST(EntryRenderer, UserEntriesAreFramedOutsideTheNarrowLayout) {
  JournalContent u;
  u.kind = Kind::User;
  u.block = 3;
  u.lines = {"hello"};
  EXPECT_EQ(texts({u}, 20, false).size(), 3u);
  EXPECT_EQ(texts({u}, 20, true), std::vector<std::string>{"  ❯ hello"});
}

// A break just after a " · " separator would leave it dangling at the row's
// end: the separator goes down with the part it introduces.
TEST(EntryRenderer, SeparatorsGoDownWithTheirPart) {
  // Content width 13: "one · two · t" fits, so the break falls after "two · ".
  EXPECT_EQ(texts({notice({"one · two · three"})}, 17, false),
            (std::vector<std::string>{"   one · two  ", "     · three "}));
}
