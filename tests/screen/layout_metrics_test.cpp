/*
 * Checks the rules that turn a layout word, a locale and a terminal width into the shell's layout,
 * labels and spacing. The metrics are resolved from the width and two flags first, and the gap and
 * the journal padding are then worked out from that result. The cases sit on both sides of a limit
 * where one exists, so moving a threshold shows up here.
 */
#include "screen/layout_metrics.hpp"

#include <gtest/gtest.h>

using layout_metrics::ShellLayout;

TEST(ShellLayoutWords, TrimmedFoldedAndMatchedWhole) {
  struct Case {
    const char* word;
    std::optional<ShellLayout> layout;
  } cases[] = {
      {"minimal", ShellLayout::Minimal},
      {" MIN ", ShellLayout::Minimal},
      {"A", ShellLayout::Minimal},
      {"dense", ShellLayout::Minimal},
      {"denser", ShellLayout::Minimal},
      {"b", ShellLayout::Standard},
      {"Std", ShellLayout::Standard},
      {"default", ShellLayout::Standard},
      {"journal", ShellLayout::Standard},
      {"\u3000standard", ShellLayout::Standard},
      {"调度", ShellLayout::Standard},
      {"c", ShellLayout::Console},
      {"JOBS", ShellLayout::Console},
      {"console_mode", ShellLayout::Console},
      {"作业台", ShellLayout::Console},
      {"", std::nullopt},
      {"mini", std::nullopt},
      {"console mode", std::nullopt},
      {"d", std::nullopt},
  };
  // Blanks around a word, the wide U+3000 included, and its case are ignored, but the rest must
  // match whole: "mini" is not taken as a short form, and "console mode" fails where
  // "console_mode" passes.
  for (const auto& c : cases) EXPECT_EQ(layout_metrics::parse_shell_layout(c.word), c.layout) << c.word;
}

TEST(ShellLayoutLabels, ByLocalePrefix) {
  using layout_metrics::product_label;
  EXPECT_EQ(product_label(ShellLayout::Console, "zh-CN"), "作业台");
  EXPECT_EQ(product_label(ShellLayout::Console, "ja-JP"), "作業台");
  EXPECT_EQ(product_label(ShellLayout::Console, "en"), "Console");
  // An empty locale falls back to English.
  EXPECT_EQ(product_label(ShellLayout::Console, ""), "Console");
  EXPECT_EQ(product_label(ShellLayout::Minimal, "ja"), "極簡");
  EXPECT_EQ(product_label(ShellLayout::Standard, "zh"), "标准");
}

TEST(LayoutMetrics, WidthFormsAndCappedOverrides) {
  using layout_metrics::LayoutMetrics;
  using layout_metrics::LayoutOverrides;
  const LayoutMetrics narrow{1, 1, 0, 1, 1, true};
  // Width 39 gives the narrow form by itself; at width 200 either flag forces the same values.
  EXPECT_EQ(LayoutMetrics::resolve(39, false, false), narrow);
  EXPECT_EQ(LayoutMetrics::resolve(200, true, false), narrow);
  EXPECT_EQ(LayoutMetrics::resolve(200, false, true), narrow);
  EXPECT_EQ(LayoutMetrics::resolve(59, false, false), (LayoutMetrics{1, 1, 0, 1, 2, false}));
  EXPECT_EQ(LayoutMetrics::resolve(60, false, false), (LayoutMetrics{2, 2, 1, 2, 2, false}));

  LayoutOverrides o;
  o.gap = 5;
  o.hpad_left = 12;
  o.sticky_hpad = 0;
  // Overrides are capped before they replace the resolved values: the gap of 5 becomes 3 and the
  // left padding of 12 becomes 8. The 0 for sticky_hpad is a real value and not "unset", so it
  // replaces the 2.
  EXPECT_EQ(LayoutMetrics::resolve_with_overrides(80, false, false, o), (LayoutMetrics{8, 2, 3, 2, 0, false}));
  // Clearing the overrides first keeps the earlier gap and sticky padding out of this case, where
  // the fields left unset show the narrow form's values.
  o = {};
  o.hpad_left = 0;
  o.hpad_right = 4;
  EXPECT_EQ(LayoutMetrics::resolve_with_overrides(30, false, false, o), (LayoutMetrics{0, 4, 0, 1, 1, true}));
}

TEST(LayoutMetrics, GapNeedsSixSpareRows) {
  const auto m = layout_metrics::LayoutMetrics::resolve(80, false, false);
  // The arguments are the height at hand and the rows needed: 30 - 24 leaves 6 spare rows and
  // gives the gap, 30 - 25 leaves 5 and does not. Needing more than there is counts as no room.
  EXPECT_EQ(m.gap_rows_for_height(30, 24), 1);
  EXPECT_EQ(m.gap_rows_for_height(30, 25), 0);
  EXPECT_EQ(m.gap_rows_for_height(10, 20), 0);
  // The narrow form has a gap of 0, so even 59 spare rows add none.
  EXPECT_EQ(layout_metrics::LayoutMetrics::resolve(30, false, false).gap_rows_for_height(60, 1), 0);
}

TEST(LayoutMetrics, JournalPadOnlyWhereTheIndentIsShort) {
  const auto m = layout_metrics::LayoutMetrics::resolve(80, false, false);
  EXPECT_EQ(layout_metrics::with_journal_pad("x", m), "  x");
  // The line is filled up to the left padding of 2 and not pushed in by 2 more, so one blank gains
  // one. A tab does not count as indent.
  EXPECT_EQ(layout_metrics::with_journal_pad(" x", m), "  x");
  EXPECT_EQ(layout_metrics::with_journal_pad("   x", m), "   x");
  EXPECT_EQ(layout_metrics::with_journal_pad("", m), "  ");
  EXPECT_EQ(layout_metrics::with_journal_pad("\tx", m), "  \tx");
  auto none = m;
  none.hpad_left = 0;
  EXPECT_EQ(layout_metrics::with_journal_pad(" x", none), " x");
}

TEST(LayoutMetrics, CenteredRectKeepsTheHeightAndThePercentage) {
  const termui::Rect r = layout_metrics::centered_rect(64, 6, {0, 0, 80, 24});
  EXPECT_EQ(r.height, 6);
  EXPECT_EQ(r.width, 51);  // 64 % of 80, rounded by the split
  // 64 % of 80 is 51.2, so 51 columns remain, and half of the other 29 is 14.5: the left edge may
  // fall on 14 or 15.
  EXPECT_GE(r.x, 14);
  EXPECT_LE(r.x, 15);
  EXPECT_GT(r.y, 0);
  EXPECT_LE(r.y + r.height, 24);
}
