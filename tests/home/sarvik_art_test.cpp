/*
 * Checks the drawn and written brand elements of the home screen. The banner and portrait tests
 * ask for lines at a given room and compare the form chosen, its size and its colours, where too
 * little room must yield no lines at all. The wordmark tests check the letters, their spacing, the
 * choice of tagline by locale and the width of the rule. Sizes are display columns, not bytes,
 * because the glyphs take several bytes each.
 */
#include "home/sarvik_art.hpp"

#include <gtest/gtest.h>

#include "base/display_width.hpp"
#include "home/sarvik.hpp"

namespace {

using termui::Color;
using termui::Line;

std::size_t widest(const std::vector<Line>& lines) {
  std::size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.width());
  return w;
}

// The colour of the first and the last non-blank glyph of a line.
std::pair<Color, Color> glyph_ends(const Line& l) {
  std::optional<Color> first, last;
  for (const auto& s : l.spans) {
    // A blank is recognised only as a span holding exactly one space, so this suits lines built
    // with one span per glyph. Spans without a foreground colour are passed over as well.
    if (s.content == " " || !s.style.fg) continue;
    if (!first) first = *s.style.fg;
    last = *s.style.fg;
  }
  // A line with no coloured glyph gives two default colours, not an error.
  return {first.value_or(Color{}), last.value_or(Color{})};
}

// The large form needs 60 by 36, the medium one 56 by 32, and the small one 24 columns. Missing
// either measure drops to a smaller form, so 60 by 35 gives the medium banner.
TEST(Banner, FormByRoom) {
  struct Case {
    std::uint16_t w, h;
    std::size_t rows, width;
  } cases[] = {
      {60, 36, 12, 60}, {59, 36, 6, 55}, {56, 32, 6, 55}, {60, 35, 6, 55}, {200, 100, 12, 60},
      {56, 31, 3, 23},  {24, 1, 3, 23},  {23, 50, 0, 0},  {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto lines = sarvik_art::quorle_banner_lines(c.w, c.h);
    EXPECT_EQ(lines.size(), c.rows) << c.w << "x" << c.h;
    for (const auto& l : lines) EXPECT_EQ(l.width(), c.width) << c.w << "x" << c.h << ": " << l.text();
  }
}

TEST(Banner, GlyphSetsAndGradient) {
  const auto large = sarvik_art::quorle_banner_lines(60, 36);
  for (const auto& l : large)
    for (const auto& s : l.spans) {
      EXPECT_TRUE(s.content == " " || s.content == "▀" || s.content == "▄" || s.content == "█") << s.content;
      if (s.content == " ") {
        // Blanks must carry no style at all, not even bold, which every drawn glyph has.
        EXPECT_EQ(s.style, termui::Style{});
      } else {
        EXPECT_TRUE(termui::has(s.style.add_modifier, termui::Modifier::Bold));
      }
    }
  // A row running from its first to its last column: cyan at k = 0, never
  // quite gold at k = 59.
  const auto medium = sarvik_art::quorle_banner_lines(56, 32);
  EXPECT_EQ(medium[0].spans[0].content, "  ██ ");
  EXPECT_EQ(medium[0].spans[0].style.fg, Color::rgb(88, 196, 220));
  EXPECT_EQ(medium[2].spans[0].content, "████ ");
  const auto [first, last] = glyph_ends(large[2]);
  EXPECT_EQ(first, Color::rgb(88, 196, 220));
  EXPECT_NE(last, Color::rgb(255, 200, 60));
  // The block glyph takes three bytes in UTF-8, so three bytes are compared for one column.
  EXPECT_EQ(large[2].text().substr(0, 3), "█");  // the first column holds a glyph, coloured at t = 0
}

// The portrait is 34 by 17 or 25 by 13, and both measures must fit. The left margin is half the
// spare columns rounded down: 33 columns hold the small form with (33 − 25) / 2 = 4 blanks.
TEST(Portrait, FormAndCentring) {
  struct Case {
    std::uint16_t w, h;
    std::size_t rows, lead;
  } cases[] = {
      {34, 17, 17, 0}, {35, 17, 17, 0}, {36, 17, 17, 1}, {33, 40, 13, 4},
      {25, 13, 13, 0}, {40, 12, 0, 0},  {24, 40, 0, 0},
  };
  for (const Case& c : cases) {
    const auto lines = sarvik_art::sarvik_portrait_lines(c.w, c.h);
    ASSERT_EQ(lines.size(), c.rows) << c.w << "x" << c.h;
    if (lines.empty()) continue;
    const std::size_t form = c.rows == 17 ? 34 : 25;
    // Only the left side is padded, so the widest line is the form plus its margin and no more.
    EXPECT_EQ(widest(lines), form + c.lead);
  }
  for (const auto& lines : {sarvik_art::sarvik_portrait_lines(34, 17), sarvik_art::sarvik_portrait_lines(25, 13)}) {
    EXPECT_EQ(glyph_ends(lines.front()).first, Color::rgb(255, 200, 60));
    const auto& bottom = lines.back();
    EXPECT_EQ(glyph_ends(bottom).first, Color::rgb(198, 86, 52));
    for (const auto& s : bottom.spans) {
      if (s.style.fg) {
        EXPECT_EQ(*s.style.fg, Color::rgb(198, 86, 52));
      }
    }
  }
}

TEST(Wordmark, SpacedAndPlain) {
  const auto plain = sarvik::wordmark_hud_spans(false);
  ASSERT_EQ(plain.size(), 6u);
  std::string word;
  for (const auto& s : plain) {
    word += s.content;
    EXPECT_TRUE(termui::has(s.style.add_modifier, termui::Modifier::Bold));
    EXPECT_FALSE(s.style.bg);
  }
  EXPECT_EQ(word, "QUORLE");
  EXPECT_EQ(plain[0].style.fg, Color::rgb(255, 200, 60));
  EXPECT_EQ(plain[5].style.fg, Color::rgb(187, 154, 247));
  const auto spaced = sarvik::wordmark_hud_spans(true);
  // Six letters and the five blanks between them make eleven spans.
  ASSERT_EQ(spaced.size(), 11u);
  EXPECT_EQ(spaced[1].content, " ");
  EXPECT_EQ(spaced[1].style, termui::Style{});
  EXPECT_EQ(termui::Line(spaced).width(), 11u);
}

TEST(Wordmark, TaglinesAndBrandTexts) {
  // Only a lower-case language code is recognised, so "ZH" falls back to English, as unknown and
  // empty locales do.
  for (const char* en : {"", "z", "en", "fr", "ZH"})
    EXPECT_EQ(sarvik::tagline_for_locale(en), sarvik::kTaglineEn) << en;
  EXPECT_EQ(sarvik::tagline_for_locale("zh"), sarvik::kTaglineZh);
  EXPECT_EQ(sarvik::tagline_for_locale("zh-CN"), sarvik::kTaglineZh);
  EXPECT_EQ(sarvik::tagline_for_locale("ja-JP"), sarvik::kTaglineJa);
  EXPECT_EQ(sarvik::brand_wordmark_bilingual(), "QUORLE  ·  阔尔勒");
  EXPECT_EQ(sarvik::brand_wordmark_compact(), "QUORLE · 阔尔勒");
  // The rule follows the given width but stays between 8 and 28 columns: 0 gives 8, and 100 gives
  // 28.
  for (const auto& [w, n] : {std::pair{0, 8}, {8, 8}, {20, 20}, {100, 28}}) {
    EXPECT_EQ(selection::str_display_width(sarvik::brand_rule(static_cast<std::uint16_t>(w))), std::size_t(n));
  }
  EXPECT_EQ(selection::str_display_width(sarvik::kBrandGlyph), 2u);
}

}  // namespace
