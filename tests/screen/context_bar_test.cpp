/*
 * Checks how token usage becomes the short counts, gradient colours and meter of the header. The
 * tests climb from the pieces to the whole: number formatting, the colour for a percentage, one
 * line in text or bar form, then the cluster that chooses what to show from whatever the model's
 * route reports. Usage with a window comes first there, then input and output counts, then a bare
 * percentage. Spans are compared by content and style, and one meter is painted to pin its colours
 * cell by cell.
 */
#include "screen/context_bar.hpp"

#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"

namespace {

using termui::Color;

// Counts below 1'000 stay plain, and each unit shows one decimal up to 10 of it, then whole
// numbers. The decimal is rounded, so 9'960 reads 10.0K, but whole units are cut: 999'999 gives
// 999K, not 1000K. The last case is the largest 64-bit value.
TEST(FmtTokens, RoundsByRange) {
  struct Case {
    std::uint64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1'000, "1.0K"},
      {1'250, "1.2K"},
      {1'350, "1.4K"},
      {1'500, "1.5K"},
      {9'960, "10.0K"},
      {9'999, "10.0K"},
      {10'000, "10K"},
      {999'999, "999K"},
      {1'000'000, "1.0M"},
      {1'250'000, "1.2M"},
      {12'345'678, "12M"},
      {18'446'744'073'709'551'615ull, "18446744073709M"},
  };
  for (const Case& c : cases) EXPECT_EQ(context_bar::fmt_tokens(c.n), c.text) << c.n;
}

TEST(MeterColor, FollowsTheGradient) {
  const theme::Theme t = theme::theme();
  EXPECT_EQ(context_bar::meter_color(0, t), t.slot(5));
  // A percentage below zero takes the same slot as zero.
  EXPECT_EQ(context_bar::meter_color(-3, t), t.slot(5));
  EXPECT_EQ(context_bar::meter_color(96, t), t.slot(14));
  // At a stop the colour is that stop's, as RGB.
  EXPECT_EQ(context_bar::meter_color(75, t), Color::rgb(224, 175, 104));
  EXPECT_EQ(context_bar::meter_color(50, t), Color::rgb(240, 240, 240));
  // Halfway from 85 % (amber) to 95 % (red), rounded half away from zero.
  EXPECT_EQ(context_bar::meter_color(90, t), Color::rgb(236, 147, 123));
  // Named colours map through the fixed table.
  theme::Theme named = t;
  // Both ends become named colours here, which have no components to blend until they are turned
  // into RGB.
  named.fg = termui::colors::Black;
  named.fg_bright = termui::colors::White;
  EXPECT_EQ(context_bar::meter_color(25, named), Color::rgb(113, 113, 113));
}

TEST(ContextBarLine, TextAndBarFormsTakeTheSameColumns) {
  const theme::Theme t = theme::theme();
  // Without a used count or a window there is no line, and a window of 0 counts as missing, since
  // no share can be taken of it.
  EXPECT_FALSE(context_bar::context_bar_line(std::nullopt, 100, false, t));
  EXPECT_FALSE(context_bar::context_bar_line(5, std::nullopt, false, t));
  EXPECT_FALSE(context_bar::context_bar_line(5, 0, false, t));

  // The bar fills what the percentage leaves of the text's width. "150K / 200K" has 11 columns;
  // less five for "75.0%" and one blank, five cells remain, and 75 % of them is 3.75, drawn as
  // four. "5 / 10" leaves no cell at all, and "1 / 9" is padded by one blank to match its
  // percentage.
  struct Case {
    std::uint64_t used, window;
    const char* text;
    const char* bar;
  } cases[] = {
      {0, 200'000, "0 / 200K", "░░ 0.00%"},
      {150'000, 200'000, "150K / 200K", "████░ 75.0%"},
      {250'000, 200'000, "250K / 200K", "█████ MAX %"},
      {5, 10, "5 / 10", " 50.0%"},
      {1, 9, "1 / 9 ", " 11.1%"},
      {1, 200, "1 / 200", "░ 0.50%"},
  };
  for (const Case& c : cases) {
    const auto text = context_bar::context_bar_line(c.used, c.window, false, t);
    const auto bar = context_bar::context_bar_line(c.used, c.window, true, t);
    // Both results are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(text && bar);
    EXPECT_EQ(text->text(), c.text);
    EXPECT_EQ(bar->text(), c.bar);
    EXPECT_EQ(text->width(), bar->width()) << c.text;
  }

  const auto warn = context_bar::context_bar_line(150'000, 200'000, true, t);
  // Cell 4 is the empty part of the bar: its foreground equals its background, so the glyph itself
  // does not show.
  const PaintSnapshot s = paint_lines({*warn}, 11);
  EXPECT_EQ(s.styles,
            "0: 0-3 fg=#e0af68 bg=#1a1a1a; 4-4 fg=#1a1a1a bg=#1a1a1a; 5-5 bg=#121214; 6-10 fg=#767676 bg=#121214\n");
}

TEST(HeaderContextCluster, FallsBackThroughPartialReports) {
  model::AppModel m = frozen_model();
  const theme::Theme t = theme::theme();
  EXPECT_FALSE(context_bar::header_context_cluster(m, false));
  EXPECT_TRUE(context_bar::header_context_spans(m, false).empty());

  // A used count of 0 is treated as not reported, and so is a window of 0. With a window but no
  // used count, the token counts stand before "— / 200K"; with neither count, a running turn shows
  // "…" instead of "—".
  struct Case {
    std::optional<std::uint64_t> used, window, in, out;
    bool running;
    const char* text;
  } cases[] = {
      {5'000, 200'000, {}, {}, false, " 5.0K / 200K"},
      {{}, 200'000, 1'500, 300, false, " 1.5K↑300↓ · — / 200K"},
      {0, 200'000, 1'500, {}, false, " ↑1.5K · — / 200K"},
      {{}, 200'000, {}, 300, false, " ↓300 · — / 200K"},
      {{}, 200'000, {}, {}, true, " … / 200K"},
      {{}, 200'000, {}, {}, false, " — / 200K"},
      {5'000, {}, 1'500, 300, false, " 1.5K↑300↓"},
      {{}, 0, {}, 300, false, " 300 tokens"},
      {{}, {}, 1, {}, false, " 1 token"},
  };
  for (const Case& c : cases) {
    m.route.ctx_used = c.used;
    m.route.ctx_window = c.window;
    m.route.input_tokens = c.in;
    m.route.output_tokens = c.out;
    m.running = c.running;
    const auto span = context_bar::header_context_cluster(m, false);
    ASSERT_TRUE(span) << c.text;
    EXPECT_EQ(span->content, c.text);
  }

  // Clearing the route drops the counts of the last case, which would otherwise win over the
  // percentage.
  m.route = {};
  m.route.ctx_pct = 85;
  const auto pct = context_bar::header_context_cluster(m, false);
  ASSERT_TRUE(pct);
  EXPECT_EQ(pct->content, " context 85%");
  EXPECT_EQ(pct->style.fg, t.slot(14));
  m.route.ctx_pct = 50;
  EXPECT_EQ(context_bar::header_context_cluster(m, false)->style.fg, t.slot(13));
  m.route.ctx_pct = 49;
  EXPECT_EQ(context_bar::header_context_cluster(m, false)->style.fg, t.slot(12));
  const auto spans = context_bar::header_context_spans(m, false);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].style.bg, t.slot(0));
}

TEST(HeaderContextSpans, MeterAfterASpaceOnTheBackground) {
  model::AppModel m = frozen_model();
  const theme::Theme t = theme::theme();
  m.route.ctx_used = 150'000;
  m.route.ctx_window = 200'000;
  const auto spans = context_bar::header_context_spans(m, true);
  // One leading blank plus four meter spans: filled cells, empty cells, a gap and the percentage.
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_EQ(spans[0].content, " ");
  EXPECT_EQ(spans[0].style, termui::Style{}.with_bg(t.slot(0)));
  EXPECT_EQ(spans[1].content, "████");
  // The one-span form carries the first meter span's style.
  const auto one = context_bar::header_context_cluster(m, true);
  EXPECT_EQ(one->content, " ████░ 75.0%");
  EXPECT_EQ(one->style, spans[1].style);
}

}  // namespace
