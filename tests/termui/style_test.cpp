/*
 * Merges one style over another and checks which colours and modifiers win.
 */
#include "termui/style.hpp"

#include <gtest/gtest.h>

using namespace termui;

TEST(Style, PatchLaysColoursAndModifiersOver) {
  const Style base = Style{}.with_fg(colors::Red).with_bg(colors::Blue).bold();
  const Style over = Style{}.with_fg(colors::Green).remove(Modifier::Bold).italic();
  const Style s = base.patch(over);
  EXPECT_EQ(s.fg, colors::Green);
  EXPECT_EQ(s.bg, colors::Blue);  // unset in `over`: inherited
  EXPECT_FALSE(has(s.add_modifier, Modifier::Bold));
  // The removal stays recorded in the merged style, besides taking Bold out of the added
  // modifiers.
  EXPECT_TRUE(has(s.sub_modifier, Modifier::Bold));
  EXPECT_TRUE(has(s.add_modifier, Modifier::Italic));
}
