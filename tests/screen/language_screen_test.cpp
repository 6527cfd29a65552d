/*
 * Paints the language and changelog screens through the same screen::draw call and checks their
 * text, styles and clickable rows. The model is both input and output here: a test sets the screen
 * and its fields, paints, and then reads home_item_rects, which the paint fills for the language
 * choices. The frame height matters throughout, since it picks the form of the banner and limits
 * how many rows a box can show.
 */
#include "screen/language_screen.hpp"

#include <gtest/gtest.h>

#include "model/model.hpp"
#include "screen/changelog_screen.hpp"
#include "screen/draw.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

namespace {

// The model is not const because drawing writes the click rectangles back into it; they describe
// the latest frame painted.
PaintSnapshot paint(model::AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { screen::draw(f, m); });
}

std::vector<std::string> trimmed(const PaintSnapshot& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    std::string r = trimmed_row(s, i);
    // A blank row has no first non-blank character, and substr would throw on npos, so the row's
    // own size is used and gives an empty string. Stripping the left side lets the tests compare
    // centred text without its column.
    out.push_back(r.substr(r.find_first_not_of(' ') == std::string::npos ? r.size() : r.find_first_not_of(' ')));
  }
  return out;
}

// The bars around each row keep trailing blanks visible in the snapshot, and the styles follow
// after "--", so a change of colour alone also fails.
std::string dump(const PaintSnapshot& s) {
  std::string rows;
  for (const auto& r : s.rows) rows += "|" + r + "|\n";
  return rows + "--\n" + s.styles;
}

TEST(LanguageScreen, SnapshotsInThreeLocales) {
  // The first element names std::pair so that the type of the whole list can be deduced; the
  // height is then an int, which is why it is cast for paint.
  for (const auto& [locale, h] : {std::pair{"zh-CN", 24}, {"en", 20}, {"ja-JP", 17}}) {
    auto m = frozen_model();
    m.locale = locale;
    m.show_language();
    const auto s = paint(m, 80, static_cast<std::uint16_t>(h));
    test_support::expect_snapshot("screen", std::string("language_80x") + std::to_string(h) + "_" + locale, dump(s));
  }
}

TEST(LanguageScreen, BannerByHeight) {
  auto m = frozen_model();
  m.screen = Screen::Language;
  m.home_version = "v3.1";
  const auto tall = trimmed(paint(m, 80, 24));
  // At 24 rows the banner has blank rows around its parts, wide spacing in the name, a rule and a
  // tagline.
  EXPECT_EQ(std::vector<std::string>(tall.begin(), tall.begin() + 8),
            (std::vector<std::string>{"", "阔", "", "QUORLE  ·  阔尔勒", "", "──────────────────", "", ""}));
  EXPECT_EQ(tall[10], "不表演，只建造");
  EXPECT_EQ(tall[11], "选择界面与对话语言  ·  v3.1");  // one "v"

  // One row less already picks the tighter form: it starts on row 0, shortens the rule and drops
  // the tagline.
  const auto mid = trimmed(paint(m, 80, 23));
  EXPECT_EQ(std::vector<std::string>(mid.begin(), mid.begin() + 4),
            (std::vector<std::string>{"阔", "", "QUORLE · 阔尔勒", "──────────────"}));
  for (const auto& r : mid) EXPECT_EQ(r.find("不表演"), std::string::npos);

  // At 17 rows the rule is gone too, and the name follows the sign directly.
  const auto low = trimmed(paint(m, 80, 17));
  EXPECT_EQ(std::vector<std::string>(low.begin(), low.begin() + 4),
            (std::vector<std::string>{"阔", "QUORLE · 阔尔勒", "", ""}));
}

TEST(LanguageScreen, HighlightAndClickRows) {
  auto m = frozen_model();
  m.screen = Screen::Language;
  m.language_selected = 1;
  const auto s = paint(m, 80, 24);
  // Stops the test here if the count is wrong, since the loop below indexes three rectangles.
  ASSERT_EQ(m.home_item_rects.size(), 3u);
  const char* labels[] = {"    [1]  🇨🇳  中文  · 完整适配", "  ▸ [2]  🇺🇸  English  · full support",
                          "    [3]  🇯🇵  日本語  · フル対応"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& [rect, index] = m.home_item_rects[i];
    EXPECT_EQ(index, i);
    EXPECT_EQ(rect.height, 1);
    const std::string row = s.rows[rect.y];
    EXPECT_NE(row.find("│" + std::string(labels[i])), std::string::npos) << row;
    // Two columns into the rectangle is where the "▸" of the chosen row stands; the other rows
    // have a blank there, but their style can still be read.
    EXPECT_EQ(s.style_at(rect.x + 2, rect.y), i == 1 ? "fg=#ffc83c bold" : "fg=#b4b4b9") << i;
  }
  // The rectangle spans the box's inside: from the column after "│".
  const auto& first = m.home_item_rects[0].first;
  // find gives a byte offset, which equals the column only because nothing but single-byte blanks
  // lies left of the border.
  EXPECT_EQ(s.rows[first.y].find("│"), std::size_t(first.x - 1));

  // A box too short for its rows takes clicks only on the rows it shows.
  paint(m, 80, 4);
  // Two of the three choices remain, the second on row 2, which leaves rows 0 and 3 for the
  // borders.
  ASSERT_EQ(m.home_item_rects.size(), 2u);
  EXPECT_EQ(m.home_item_rects[1].first.y, 2);
  paint(m, 80, 2);
  // With two rows there is no inside left. The rectangles of the frame before must go as well, or
  // clicks would still hit choices that are not on screen.
  EXPECT_TRUE(m.home_item_rects.empty());
}

TEST(LanguageScreen, FooterByLocale) {
  for (const auto& [locale, tail] : {std::pair{"zh-CN", "Enter 后主页选官方/三方线路"},
                                     {"en", "Enter → Home: pick Official or BYOK"},
                                     {"ja-JP", "Enter → ホームでルート選択"}}) {
    auto m = frozen_model();
    m.screen = Screen::Language;
    m.locale = locale;
    m.home_texts.lang_hint = "HINT";
    const auto rows = trimmed(paint(m, 80, 24));
    // The hint comes from the model's own texts, while the part after the dot follows the locale.
    // Row 22 is the last but one of the 24.
    EXPECT_EQ(rows[22], std::string("HINT · ") + tail) << locale;
  }
}

TEST(ChangelogScreen, HeaderNotesAndFooter) {
  auto m = frozen_model();
  m.screen = Screen::Changelog;
  // The header shows one "v" whether or not the stored version already has it.
  for (const char* version : {"v2.0.1", "2.0.1"}) {
    m.home_version = version;
    const auto s = paint(m, 60, 12);
    EXPECT_EQ(trimmed_row(s, 0), "  阔 QUORLE changelog · v2.0.1") << version;
  }
  m.changelog_lines = {"1.0 · first", std::string(100, 'x'), "", "4", "5", "6", "7", "8", "9", "10"};
  const auto s = paint(m, 60, 12);
  test_support::expect_snapshot("screen", "changelog_60x12", dump(s));
  EXPECT_EQ(trimmed_row(s, 2), "┌ releases ────────────────────────────────────────────────┐");
  EXPECT_EQ(trimmed_row(s, 3), "│  • 1.0 · first                                           │");
  // Of the 60 columns, 2 go to the borders and 4 to the indent and bullet, which leaves 54 of the
  // 100 characters; the rest is not wrapped.
  EXPECT_EQ(s.rows[4], "│  • " + std::string(54, 'x') + "│");  // cut at the border
  EXPECT_EQ(trimmed_row(s, 5), "│  •                                                       │");
  // The box has six inside rows, 3 to 8, so the sixth of the ten entries is the last one shown.
  // The empty third entry keeps its bullet and takes a row.
  EXPECT_EQ(trimmed_row(s, 8), "│  • 6                                                     │");  // no scrolling
  EXPECT_EQ(trimmed_row(s, 9), "└──────────────────────────────────────────────────────────┘");
  EXPECT_EQ(trimmed_row(s, 10), "  esc / q / b  back to home");
  // Column 0 of row 2 is the corner of the box, and column 5 of row 3 is the first letter after
  // the bullet.
  EXPECT_EQ(s.style_at(0, 2), "fg=cyan");
  EXPECT_EQ(s.style_at(5, 3), "fg=white");

  m.changelog_lines.clear();
  EXPECT_EQ(trimmed_row(paint(m, 60, 12), 3), "│  (no changelog entries)                                  │");
}

}  // namespace
