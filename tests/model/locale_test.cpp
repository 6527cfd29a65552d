/*
 * Checks small text helpers of the model: choosing a text by locale, finding image tokens in a
 * prompt and stepping through the spinner frames. They are called directly with plain values, so
 * no application state is involved.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"

// Only lower-case "en" and "ja" select their texts; everything else, including a locale too short
// to match, falls back to the first text.
TEST(LocaleTexts, T3PicksByTheFirstTwoBytes) {
  struct Case {
    const char* locale;
    const char* expected;
  } cases[] = {
      {"zh-CN", "zh"}, {"", "zh"},      {"e", "zh"},  {"fr-FR", "zh"}, {"EN", "zh"}, {"En-us", "zh"},
      {"en", "en"},    {"en-GB", "en"}, {"ja", "ja"}, {"ja-JP", "ja"}, {"jA", "zh"},
  };
  for (const auto& c : cases) EXPECT_EQ(model::t3(c.locale, "zh", "en", "ja"), c.expected) << c.locale;
}

TEST(LocaleTexts, LanguagePredicates) {
  EXPECT_TRUE(model::locale_is_zh("zh"));
  EXPECT_TRUE(model::locale_is_zh("zh-TW"));
  EXPECT_FALSE(model::locale_is_zh("z"));
  EXPECT_FALSE(model::locale_is_zh("ZH"));
  EXPECT_TRUE(model::locale_is_ja("ja-JP"));
  EXPECT_FALSE(model::locale_is_ja("j"));
  EXPECT_FALSE(model::locale_is_ja("en"));
}

TEST(ImageTokens, TokenNamesTheNumber) {
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((model::PendingImage{"/tmp/a.png", 12}.token()), "[Image #12]");
  EXPECT_EQ((model::PendingImage{"", 0}.token()), "[Image #0]");
}

TEST(ImageTokens, RangesAreCharacterIndexes) {
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  // Ranges are half-open and count characters. In the mixed text the two Chinese characters take 0
  // and 1, so the token starts at 2 and ends before 12; byte offsets would start at 6.
  struct Case {
    const char* text;
    Ranges expected;
  } cases[] = {
      // A bracket pair without digits between two tokens is no token.
      {"[Image #12][Image #][Image #3]", {{0, 11}, {20, 30}}},
      {"see [Image #7", {}},  // cut off after the digits
      {"[Image #7x]", {}},    // something other than "]" after the digits
      {"[image #7]", {}},     // case-sensitive
      {"中文[Image #5] 和 [Image #60]", {{2, 12}, {15, 26}}},
      {"[Image #[Image #4]", {{8, 18}}},  // a failed head is skipped one character on
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(model::image_token_char_ranges(c.text), c.expected) << c.text;
}

TEST(Spinner, FramesRepeatEveryTen) {
  EXPECT_EQ(model::spinner_glyph(0), "⠋");
  EXPECT_EQ(model::spinner_glyph(9), "⠏");
  EXPECT_EQ(model::spinner_glyph(10), "⠋");
  // The largest tick ends in 5, so it has to show the same frame as tick 5.
  EXPECT_EQ(model::spinner_glyph(UINT64_MAX), model::spinner_glyph(UINT64_MAX % 10));
}
