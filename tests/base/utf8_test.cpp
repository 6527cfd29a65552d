/*
 * Runs tables of byte strings through utf8::valid and utf8::lower, then shortens a mixed-width
 * string with utf8::pop_back until nothing is left.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

TEST(Utf8, ValidityFollowsTheDecoder) {
  struct Case {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"é 中 \U0001F600", true},
      {"\xEF\xBF\xBD", true},      // U+FFFD itself
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"a\xff", false},
      {"\x80", false},              // lone continuation byte
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\x80", false},      // overlong NUL
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE4\xB8", false},          // cut short at the end
      {"\xE4\xB8x", false},         // cut short before ASCII
      {"0123456789abcdef\xff", false},
      {"0123\xff"
       "56789abcdef",
       false},
      {"0123456789abcdef\xE4\xB8\xAD", true},
  };
  // Several texts are malformed, so a failure prints them escaped instead of sending raw bytes to
  // the log.
  for (const auto& c : cases) EXPECT_EQ(utf8::valid(c.text), c.valid) << testing::PrintToString(std::string(c.text));
}

// Characters without case must come through unchanged. Output length may differ from input length:
// ẞ takes three bytes and its lower form ß two.
TEST(Utf8, LowerCoversTheCasedScripts) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"ABC xyz 09", "abc xyz 09"}, {"ÀÉÎÕÜ ×÷ ß", "àéîõü ×÷ ß"}, {"ĀĹŊŸŹİ ĸ", "āĺŋÿźi ĸ"},       {"ΆΈΣΩ Ω", "άέσω ω"},
      {"ЁЖЯ Ѣ Ӂ", "ёжя ѣ ӂ"},       {"ԱՖ ẞ Ạ", "աֆ ß ạ"},         {"ＡＺ 中文 ✓", "ａｚ 中文 ✓"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::lower(c.in), c.out) << c.in;
}

TEST(Utf8, PopBackRemovesOneWholeCharacter) {
  // The characters take one, three and four bytes, so the pops must remove four, then three, then
  // one. The fourth pop meets an empty string and must leave it empty.
  std::string s = "a界🙂";
  utf8::pop_back(s);
  EXPECT_EQ(s, "a界");
  utf8::pop_back(s);
  utf8::pop_back(s);
  EXPECT_EQ(s, "");
  utf8::pop_back(s);
  EXPECT_EQ(s, "");
}
