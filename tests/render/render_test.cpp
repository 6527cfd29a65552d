// Journal text rows in the selection's colours.

#include "render/render.hpp"

#include <gtest/gtest.h>

#include "render/span_words.hpp"
#include "render_blocks/render_blocks.hpp"
#include "support/snapshot.hpp"

using render::SelRange;
using test_support::span_words;
using W = std::vector<std::string>;

namespace {
class SelectionStyle : public render_test::LightPalette {};
}  // namespace

TEST_F(SelectionStyle, RangesAndSelectedRows) {
  EXPECT_EQ(span_words(render::style_journal_line("abcdef", false, SelRange{2, 4})),
            (W{"ab|e5", "cd|e15 bold bg=e19", "ef|e7"}));
  EXPECT_EQ(span_words(render::style_journal_line("abcdef", true, SelRange{2, 4})),
            (W{"ab|e5 bold bg=e19", "cd|e15 bold bg=e19", "ef|e5 bold bg=e19"}));
  EXPECT_EQ(span_words(render::style_journal_line("abcdef", false, SelRange{0, 9})), (W{"abcdef|e15 bold bg=e19"}));
  EXPECT_EQ(span_words(render::style_journal_line("abcdef", true, std::nullopt)), (W{"abcdef|e5 bold bg=e19"}));
  // An empty range, or none, leaves the row to the row style dispatch; tabs
  // are expanded first.
  for (std::optional<SelRange> none : {std::optional<SelRange>(), std::optional<SelRange>(SelRange{3, 3})}) {
    EXPECT_EQ(render::style_journal_line("● Bash\tx", false, none), render_blocks::render_journal_line("● Bash  x"));
  }
}
