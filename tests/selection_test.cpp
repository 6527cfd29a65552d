/*
 * Checks how text is measured, cut, padded and indexed in terminal columns rather than bytes or
 * characters. The tests pass literals to free functions and compare results, so no state or call
 * order links them. CJK and fullwidth characters count two columns, combining marks and control
 * characters none.
 */
#include "selection.hpp"

#include <gtest/gtest.h>

using namespace selection;

TEST(DisplayWidth, MeasuresByTheTable) {
  struct Case {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"中文", 4},
      {"e\u0301", 1},                       // combining acute
      {"\U0001F600\u200D\U0001F680", 4},    // ZWJ adds nothing
      {"\t", 4},
      {"a\tb", 5},                          // tab fills columns 1..3
      {"ab\ncd", 4},                        // lines add up
      {"\x01\x7f", 0},
      {"\uFF21", 2},                        // fullwidth A
      {"\U00020000", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(str_display_width(c.text), c.width) << c.text;
}

TEST(DisplayWidth, TruncatesAtTheEnd) {
  // The ellipsis takes one column of the limit: at 4, three letters stay, at 6 the text fits
  // uncut, and at 1 nothing but the ellipsis is left.
  EXPECT_EQ(truncate_to_display_width("abcdef", 4), "abc…");
  EXPECT_EQ(truncate_to_display_width("abcdef", 6), "abcdef");
  EXPECT_EQ(truncate_to_display_width("abcdef", 1), "…");
  EXPECT_EQ(truncate_to_display_width("abcdef", 0), "");
  // A wide character is not split: after the ellipsis three columns remain, 中 uses two, 文 would
  // need four, so the result is three wide.
  EXPECT_EQ(truncate_to_display_width("中文字", 4), "中…");
  EXPECT_EQ(truncate_to_display_width("a\tbcdefgh", 6), "a\t…");  // the tab counts 4 wherever it stands
}

TEST(DisplayWidth, TruncatesAtTheHead) {
  EXPECT_EQ(truncate_head_to_display_width("abcdef", 4), "…def");
  EXPECT_EQ(truncate_head_to_display_width("ab中", 2), "…");
  EXPECT_EQ(truncate_head_to_display_width("abcdef", 1), "…");
}

TEST(DisplayWidth, Pads) {
  EXPECT_EQ(pad_to_display_width("中", 5), "中   ");
  EXPECT_EQ(pad_to_display_width("abcdef", 3), "abcdef");
}

TEST(DisplayWidth, TakesALinesWorth) {
  struct Case {
    const char* text;
    std::size_t max;
    const char* taken;
    std::size_t count;
  } cases[] = {
      {"aaaaa bbbbb ccccc", 12, "aaaaa bbbbb ", 12},
      {"abcdefgh", 5, "abcde", 5},
      {"中", 1, "中", 1},
      {"a bcdef", 1, "a", 1},
      {"", 3, "", 0},
      {"abc", 0, "", 0},
  };
  for (const auto& c : cases) {
    // The count is in characters, not bytes. A first character wider than a nonzero limit is still
    // taken, so a caller looping over the text moves forward.
    auto [text, n] = take_by_display_width(c.text, c.max);
    EXPECT_EQ(text, c.taken) << c.text;
    EXPECT_EQ(n, c.count) << c.text;
  }
}

TEST(DisplayWidth, MapsColumnsToCharacterIndexes) {
  EXPECT_EQ(display_col_to_char_index("中a", 0), 0u);
  // Column 1 is the right half of 中, so it maps to the same character as column 0.
  EXPECT_EQ(display_col_to_char_index("中a", 1), 0u);
  EXPECT_EQ(display_col_to_char_index("中a", 2), 1u);
  EXPECT_EQ(display_col_to_char_index("中a", 3), 2u);
  EXPECT_EQ(display_col_to_char_index("中a", 9), 2u);
}

TEST(DisplayWidth, ExpandsTabsToStopsOfFour) {
  EXPECT_EQ(expand_tabs("a\tb"), "a   b");
  EXPECT_EQ(expand_tabs("\tx"), "    x");
  // A line break restarts the columns; otherwise the tab after "ab" would add two spaces, not
  // four.
  EXPECT_EQ(expand_tabs("ab\n\tc"), "ab\n    c");
}
