// Journal text rows in the selection's colours, and the selected range of
// each row for a mouse selection.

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

TEST_F(SelectionStyle, OverlayKeepsStylesOutsideTheRange) {
  const termui::Line styled = render_blocks::render_journal_line("◆ Read a.rs");
  EXPECT_EQ(render::overlay_journal_selection(styled, false, std::nullopt, false), styled);
  EXPECT_EQ(span_words(render::overlay_journal_selection(styled, true, std::nullopt, false)),
            (W{"◆ Read a.rs|e5 bold bg=e19"}));
  EXPECT_EQ(span_words(render::overlay_journal_selection(styled, true, std::nullopt, true)),
            (W{"◆ Read a.rs|e15 bold bg=e2"}));
  EXPECT_EQ(span_words(render::overlay_journal_selection(styled, false, SelRange{2, 6}, false)),
            (W{"◆|e16 bold", " |e16", "Read|e15 bold bg=e19", " a.rs|e16"}));
}

TEST(JournalRowSelection, ClampedToTheSelectableText) {
  const std::string row = "┃ ◆ Read a.rs ›";  // content starts at column 4; the chip is not selectable
  struct Case {
    std::size_t row;
    std::pair<std::size_t, std::size_t> anchor, head;
    std::optional<SelRange> want;
  } cases[] = {
      {5, {5, 3}, {5, 3}, std::nullopt},     // a click, not a drag
      {5, {5, 5}, {5, 7}, SelRange{5, 7}},   // two characters
      {5, {5, 7}, {5, 5}, SelRange{5, 7}},   // dragged backwards
      {5, {5, 0}, {5, 6}, SelRange{4, 6}},   // from the gutter: from the content on
      {5, {4, 9}, {6, 0}, SelRange{4, 13}},  // a middle row: all of it but the chip
      {5, {5, 6}, {7, 2}, SelRange{6, 13}},  // the start row
      {5, {2, 0}, {5, 8}, SelRange{4, 8}},   // the end row
      {5, {6, 0}, {8, 0}, std::nullopt},     // outside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::journal_row_selection(row, 4, c.row, c.anchor, c.head), c.want)
        << c.anchor.first << ":" << c.anchor.second << " " << c.head.first << ":" << c.head.second;
  }
  EXPECT_EQ(render::journal_row_selection("", 0, 0, {0, 0}, {0, 5}), std::nullopt);
}
