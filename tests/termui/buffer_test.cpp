#include "termui/buffer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "termui/test_backend.hpp"
#include "termui/width.hpp"
#include "width_fixture.hpp"

using namespace termui;
using termui::test_backend::rows;

namespace {

std::string row0(const Buffer& b) { return rows(b).at(0); }

Buffer with(std::uint16_t width, std::string_view text) {
  Buffer b(Rect{0, 0, width, 1});
  b.set_string(0, 0, text, {});
  return b;
}

}  // namespace

using BufferText = AppWidths;

TEST_F(BufferText, ControlCharactersNeverReachACell) {
  struct Case {
    const char* name;
    std::string in;
    std::string shown;
  } cases[] = {
      {"ESC of a colour sequence", "a\x1b[31mb", "a[31mb  "},
      {"BEL, CR and LF", "a\x07\r\nb", "ab      "},
      {"DEL", "a\x7f" "b", "ab      "},
      {"C1 CSI as a character", "a\u009b31mb", "a31mb   "},
      {"C1 NEL", "a\u0085b", "ab      "},
      {"invalid UTF-8", "a\xff\xc3", "a\uFFFD\uFFFD     "},
      {"tab as its width in spaces", "a\tb", "a    b  "},
      {"bidirectional override and pop", "a\u202eb\u202cc", "abc     "},
      {"bidirectional isolates", "\u2066a\u2067b\u2068c\u2069", "abc     "},
      {"bidirectional marks", "a\u200eb\u200fc\u061cd", "abcd    "},
      {"zero-width space, word joiners, byte-order mark", "a\u200bb\u2060c\u2063\ufeffd", "abcd    "},
      {"tag characters, assigned or not", "a\U000E0001b\U000E0041\U000E007Fc\U000E0000\U000E001Fd", "abcd    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row0(with(8, c.in)), c.shown);
  }
}

TEST(FilterControls, KeepsLineFeedsAndTabsAndDropsTheRest) {
  EXPECT_EQ(filter_controls("a\x1b]0;t\x07\tb\r\n\u009b6n\u202e\u2066c\x7f\xff\u200f\u061c\U000E0041"),
            "a]0;t\tb\n6nc\uFFFD");
}

TEST_F(BufferText, RandomBytesNeverStoreAControlCharacter) {
  std::mt19937 rng(7);
  Buffer b(Rect{0, 0, 40, 1});
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = 0; i < 60; ++i) bytes += static_cast<char>(rng() % 256);
    b.set_string(static_cast<std::uint16_t>(rng() % 40), 0, bytes, {});
    for (const Cell& c : b.cells()) {
      const std::string_view sym = c.symbol();
      for (std::size_t i = 0; i < sym.size();) {
        const std::size_t at = i;
        const char32_t ch = decode_utf8(sym, i);
        ASSERT_FALSE(is_filtered(ch)) << "control character in a cell, round " << round;
        ASSERT_FALSE(ch == 0xfffd && sym.substr(at, 3) != "\uFFFD") << "invalid UTF-8 stored";
      }
    }
  }
}

TEST_F(BufferText, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    std::uint16_t x;
    const char* text;
    const char* shown;
  } cases[] = {
      {1, "x", " x字ab"},    // into the right half of 漢
      {2, "x", "漢x ab"},    // into the left half of 字
      {1, "字", " 字 ab"},   // across both
      {3, "😀", "漢 😀b"},  // from the right half of 字 over a
      {4, "字", "漢字字"},   // replaces a and b
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Buffer b = with(6, "漢字ab");
    b.set_string(c.x, 0, c.text, {});
    EXPECT_EQ(row0(b), c.shown);
    // Every tail follows its head.
    for (std::uint16_t x = 0; x < 6; ++x) {
      if (b.at(x, 0).is_tail()) {
        EXPECT_TRUE(x > 0 && !b.at(x - 1, 0).is_tail() && b.at(x - 1, 0).len > 1);
      }
    }
  }
}

TEST_F(BufferText, WritesClipAtTheEdgeAndWideCharactersFitWholeOrNotAtAll) {
  struct Case {
    std::uint16_t x;
    std::size_t max;
    const char* text;
    const char* shown;
    std::uint16_t end;
  } cases[] = {
      {3, SIZE_MAX, "abcdef", "   abc", 6},
      {4, SIZE_MAX, "ab漢", "    ab", 6},
      {5, SIZE_MAX, "漢", "      ", 5},
      {0, 3, "abcdef", "abc   ", 3},
      {0, 3, "a漢b", "a漢   ", 3},
      {0, 2, "a漢b", "a     ", 1},
      {6, SIZE_MAX, "abc", "      ", 6},  // past the edge: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b(Rect{0, 0, 6, 1});
    EXPECT_EQ(b.set_stringn(c.x, 0, c.text, c.max, {}), c.end);
    EXPECT_EQ(row0(b), c.shown);
  }
  Buffer b(Rect{2, 3, 4, 1});
  EXPECT_EQ(b.set_string(2, 9, "abc", {}), 2);  // outside the area: nothing written
  EXPECT_EQ(rows(b).at(0), "    ");
}

TEST_F(BufferText, ZeroWidthCharactersJoinThePreviousCell) {
  Buffer b = with(10, "e\u0301x👨\u200d👩1\ufe0f\u0301");
  EXPECT_EQ(b.at(0, 0).symbol(), "e\u0301");
  EXPECT_EQ(b.at(1, 0).symbol(), "x");
  // No clustering, and no joiner or emoji selector for the terminal to
  // cluster with: the pair stays two wide cells, the digit one cell.
  EXPECT_EQ(b.at(2, 0).symbol(), "👨");
  EXPECT_TRUE(b.at(3, 0).is_tail());
  EXPECT_EQ(b.at(4, 0).symbol(), "👩");
  EXPECT_TRUE(b.at(5, 0).is_tail());
  EXPECT_EQ(b.at(6, 0).symbol(), "1\u0301");

  // A mark with nothing before it is dropped; a flood of marks is cut to a
  // whole character.
  EXPECT_EQ(row0(with(3, "\u0301ab")), "ab ");
  std::string flood = "a";
  for (int i = 0; i < 40; ++i) flood += "\u0301";
  const std::string_view sym = with(2, flood).at(0, 0).symbol();
  EXPECT_LE(sym.size(), Cell::kMaxBytes);
  EXPECT_EQ(sym.size() % 2, 1u);  // "a" plus whole two-byte marks
}

TEST(Buffer, SpansAndLinesLayStylesOverEachOther) {
  Buffer b(Rect{0, 0, 10, 1});
  b.set_style(b.area(), Style{}.with_bg(colors::Blue));
  Line line({Span("ab", Style{}.with_fg(colors::Red)), Span("cd", Style{}.remove(Modifier::Bold)), Span("ef")},
            Style{}.bold());
  EXPECT_EQ(b.set_line(1, 0, line, 5), 6);
  EXPECT_EQ(row0(b), " abcde    ");
  EXPECT_EQ(termui::test_backend::style_dump(b),
            "0: 0-0 bg=blue; 1-2 fg=red bg=blue bold; 3-4 bg=blue; 5-5 bg=blue bold; 6-9 bg=blue\n");

  // Once a wide character is cut, the spans after it stay hidden.
  Buffer c(Rect{0, 0, 4, 1});
  c.set_line(0, 0, Line({Span("ab漢"), Span("x")}), 3);
  EXPECT_EQ(row0(c), "ab  ");
}

TEST(Buffer, LinkTargetsArePercentEncodedOutsidePrintableAscii) {
  Buffer b(Rect{0, 0, 4, 1});
  const std::uint16_t id = b.intern_link("https://x.test/a b\x1b]\x07é");
  EXPECT_EQ(b.intern_link("https://x.test/a b\x1b]\x07é"), id);
  EXPECT_EQ(b.intern_link(""), 0);
  Span s("ab");
  s.link = "https://x.test/a b\x1b]\x07é";
  b.set_span(0, 0, s, 4);
  EXPECT_EQ(b.link_of(b.at(1, 0)), "https://x.test/a%20b%1B]%07%C3%A9");
  EXPECT_EQ(b.link_of(b.at(2, 0)), "");
}

TEST(Buffer, LinkTableKeepsEveryTargetUntilFullAndStartsOverOnReset) {
  Buffer b(Rect{0, 0, 4, 1});
  auto target = [](int i) { return "https://x.test/" + std::to_string(i); };
  for (int i = 0; i < 0xffff; ++i) ASSERT_EQ(b.intern_link(target(i)), i + 1);
  // A full table answers "no link" for new targets, old ones keep theirs.
  EXPECT_EQ(b.intern_link(target(0xffff)), 0);
  EXPECT_EQ(b.intern_link(target(41)), 42);
  b.reset();
  // The raw and the encoded form of a target are one entry.
  EXPECT_EQ(b.intern_link("https://x.test/a b"), 1);
  EXPECT_EQ(b.intern_link("https://x.test/a%20b"), 1);
  EXPECT_EQ(b.intern_link(target(41)), 2);
}
