#include "base/display_width.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/strings.hpp"
#include "termui/buffer.hpp"
#include "termui/width.hpp"

using namespace selection;

namespace {

// A text laid over three pages whose middle one cannot be read: a cut or a
// break that walks more of the text than it keeps, at either end, faults.
class TextWithAHole {
 public:
  TextWithAHole(std::string_view front, std::string_view back) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* at = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(at, MAP_FAILED);
    base_ = static_cast<char*>(at);
    std::memcpy(base_ + page_ - front.size(), front.data(), front.size());
    std::memset(base_ + page_, 'x', page_);
    std::memcpy(base_ + 2 * page_, back.data(), back.size());
    readable_ = std::string(base_ + page_ - front.size(), front.size() + page_ + back.size());
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    text_ = std::string_view(base_ + page_ - front.size(), readable_.size());
  }
  ~TextWithAHole() { munmap(base_, 3 * page_); }
  TextWithAHole(const TextWithAHole&) = delete;
  TextWithAHole& operator=(const TextWithAHole&) = delete;

  std::string_view text() const { return text_; }
  // The same text in ordinary memory.
  const std::string& readable() const { return readable_; }

 private:
  std::size_t page_;
  char* base_ = nullptr;
  std::string readable_;
  std::string_view text_;
};

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(DisplayWidth, MeasuresByTheTable) {
  struct Case {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"中文", 4},
      {"e\u0301", 1},                     // combining acute
      {"\U0001F600\u200D\U0001F680", 4},  // ZWJ adds nothing
      {"\t", 4},
      {"a\tb", 5},    // tab fills columns 1..3
      {"ab\ncd", 4},  // lines add up
      {"\x01\x7f", 0},
      {"\uFF21", 2},  // fullwidth A
      {"\U00020000", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(str_display_width(c.text), c.width) << c.text;
}

TEST(DisplayWidth, TruncatesAtTheEnd) {
  EXPECT_EQ(truncate_to_display_width("abcdef", 4), "abc…");
  EXPECT_EQ(truncate_to_display_width("abcdef", 6), "abcdef");
  EXPECT_EQ(truncate_to_display_width("abcdef", 1), "…");
  EXPECT_EQ(truncate_to_display_width("abcdef", 0), "");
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
    auto [text, n] = take_by_display_width(c.text, c.max);
    EXPECT_EQ(text, c.taken) << c.text;
    EXPECT_EQ(n, c.count) << c.text;
  }
}

TEST(DisplayWidth, WrapsAtSegmentSeparators) {
  using Rows = std::vector<std::string>;
  struct Case {
    const char* text;
    std::size_t width;
    Rows rows;
  } cases[] = {
      {"a · b · c", 9, {"a · b · c"}},
      {"a · b · c", 8, {"a · b", "  c"}},
      {"alpha · beta · 汉字", 12, {"alpha · beta", "  汉字"}},
      {"a very long part · b", 4, {"a very long part", "  b"}},  // a part wider than a row keeps its own
      {"no separator here", 5, {"no separator here"}},
      {"", 5, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_segments(c.text, c.width, "  "), c.rows) << c.text << " @" << c.width;
}

// A cut or a break of a long text reads what it keeps and the character
// after it, never the rest: each row costs its own width.
TEST(DisplayWidth, CutsAndBreaksOfALongTextReadOnlyWhatTheyKeep) {
  const std::string front = repeat("ab 中文 ", 40);
  const std::string back = repeat(" 汉字 yz", 40);
  const TextWithAHole hole(front, back);
  struct Case {
    const char* name;
    std::function<std::string(std::string_view)> cut;
    std::string expected;
  };
  const Case cases[] = {
      {"cut at the end", [](std::string_view t) { return truncate_to_display_width(t, 10); }, "ab 中文 a…"},
      {"cut at the end, a wide character at the edge", [](std::string_view t) { return truncate_to_display_width(t, 5); },
       "ab …"},
      {"cut at the head", [](std::string_view t) { return truncate_head_to_display_width(t, 10); }, "…z 汉字 yz"},
      {"cut at the head, a wide character at the edge",
       [](std::string_view t) { return truncate_head_to_display_width(t, 7); }, "…字 yz"},
      {"a line's worth, broken after white space", [](std::string_view t) { return take_by_display_width(t, 12).first; },
       "ab 中文 ab "},
      {"characters cut", [](std::string_view t) { return strings::cut_chars(t, 12, 6); }, "ab 中文 …"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cut(hole.text()), c.expected);
    EXPECT_EQ(c.cut(hole.readable()), c.expected);
  }
  // A text that fits is kept whole, however it is measured.
  EXPECT_EQ(truncate_to_display_width(front, 10'000), front);
  EXPECT_EQ(truncate_head_to_display_width(back, 10'000), back);
}

// Parts joined into rows are each measured once: a row as wide as the whole
// text, built from many small parts, costs the text's length. Measuring the
// row again for every part would walk it a million times here, which no
// test time-out survives.
TEST(DisplayWidth, WrappingManySmallPartsCostsTheirLength) {
  std::string text = "a";
  for (int i = 0; i < 1'000'000; ++i) text += i % 2 ? " · b" : " · 中";
  const std::vector<std::string> one_row = wrap_segments(text, SIZE_MAX, "  ");
  ASSERT_EQ(one_row.size(), 1u);
  EXPECT_EQ(one_row[0], text);
  // Rows of 9 columns: "a · 中", then "  b · 中" and so on.
  const std::vector<std::string> rows = wrap_segments(text, 9, "  ");
  ASSERT_EQ(rows.size(), 500'001u);
  EXPECT_EQ(rows[0], "a · 中");
  EXPECT_EQ(rows[1], "  b · 中");
  EXPECT_EQ(rows.back(), "  b");
}

TEST(DisplayWidth, MapsColumnsToCharacterIndexes) {
  EXPECT_EQ(display_col_to_char_index("中a", 0), 0u);
  EXPECT_EQ(display_col_to_char_index("中a", 1), 0u);
  EXPECT_EQ(display_col_to_char_index("中a", 2), 1u);
  EXPECT_EQ(display_col_to_char_index("中a", 3), 2u);
  EXPECT_EQ(display_col_to_char_index("中a", 9), 2u);
}

TEST(DisplayWidth, ExpandsTabsToStopsOfFour) {
  EXPECT_EQ(expand_tabs("a\tb"), "a   b");
  EXPECT_EQ(expand_tabs("\tx"), "    x");
  EXPECT_EQ(expand_tabs("ab\n\tc"), "ab\n    c");
}

TEST(DisplayWidth, CharacterTableBoundaries) {
  struct Case {
    char32_t c;
    unsigned width;
  } cases[] = {
      // clang-format off
      // Controls, tab and the zero-width ranges (the unassigned ends of
      // the blocks of marks take a column).
      {0x0000, 0}, {0x0009, 4}, {0x000a, 0}, {0x000d, 0}, {0x001f, 0}, {0x0020, 1}, {0x007e, 1}, {0x007f, 0},
      {0x009f, 0}, {0x00a0, 1}, {0x02ff, 1}, {0x0300, 0}, {0x036f, 0}, {0x0370, 1}, {0x1aaf, 1}, {0x1ab0, 0},
      {0x1ace, 0}, {0x1acf, 1}, {0x1aff, 1}, {0x1dc0, 0}, {0x1dff, 0}, {0x200a, 1}, {0x200b, 0}, {0x200d, 0},
      {0x20cf, 1}, {0x20d0, 0}, {0x20f0, 0}, {0x20f1, 1}, {0x20ff, 1}, {0xfe00, 0}, {0xfe0f, 0}, {0xfeff, 0},
      // Other joining marks and format characters; the soft hyphen shows.
      {0x0591, 0}, {0x0e31, 0}, {0x0941, 0}, {0x200e, 0}, {0x0600, 0}, {0xe0001, 0}, {0x00ad, 1},
      // Conjoining Hangul vowels and final consonants join the leading consonant.
      {0x10ff, 1}, {0x1100, 2}, {0x115f, 2}, {0x1160, 0}, {0x11ff, 0}, {0xd7a3, 2}, {0xd7a4, 1}, {0xd7b0, 0},
      // East Asian wide and fullwidth, and the circled numbers on black
      // squares and Yijing hexagrams that terminals draw wide inside CJK blocks.
      {0x2328, 1}, {0x2329, 2}, {0x232a, 2}, {0x232b, 1}, {0x2e7f, 1}, {0x2e80, 2}, {0x303f, 1}, {0x3247, 2},
      {0x3248, 2}, {0x324f, 2}, {0x3250, 2}, {0x4dbf, 2}, {0x4dc0, 2}, {0x4dff, 2}, {0x4e00, 2}, {0xa4c6, 2}, {0xa4c7, 1}, {0xa960, 2}, {0xac00, 2}, {0xf8ff, 1}, {0xf900, 2},
      {0xfad9, 2}, {0xfe10, 2}, {0xfe19, 2}, {0xfe1a, 1}, {0xfe30, 2}, {0xfe6b, 2}, {0xfe6f, 1}, {0xff00, 1},
      {0xff01, 2}, {0xff60, 2}, {0xff61, 1}, {0xffe0, 2}, {0xffe6, 2}, {0xffe7, 1}, {0x20000, 2}, {0x2fa1d, 2},
      {0x2fffe, 1}, {0x3134a, 2}, {0x3fffe, 1}, {0x2026, 1},
      // Unassigned code points, wide blocks or not, are drawn as U+FFFD.
      {0xfaff, 1}, {0x2fffd, 1}, {0x3fffd, 1}, {0x0378, 1},
      // Emoji by presentation: wide by default wherever they are, narrow
      // pictographs unless a selector asks otherwise.
      {0x231a, 2}, {0x26a1, 2}, {0x2705, 2}, {0x2b50, 2}, {0x1f300, 2}, {0x1f600, 2}, {0x1f3fb, 2}, {0x1f321, 1},
      {0x1f5a5, 1}, {0x1f1e6, 1}, {0x1faff, 1},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(char_display_width(c.c), c.width) << std::hex << unsigned(c.c);
}

// What agents write, measured as terminals draw it: a wrong width here
// shifts the rest of the row on screen.
TEST(DisplayWidth, MeasuresTextAsTerminalsDrawIt) {
  struct Case {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"✅ done", 7},
      {"⚡⭐☕⌚", 8},
      {"🌡 27° 🖥", 7},
      {"שָׁלוֹם", 4},                     // Hebrew points join their letters
      {"مَرْحَبًا", 5},                    // so do Arabic vowel marks
      {"ที่นี่", 2},                       // and Thai vowel and tone marks
      {"नमस्ते", 4},                     // and Devanagari signs
      {"한글 \u1112\u1161\u11ab", 7},  // a decomposed syllable as wide as a composed one
      {"co\u00adop", 5},               // the soft hyphen shows
      {"䷀䷿ ㉈", 7},                   // hexagrams and black-square numbers are wide
  };
  for (const auto& c : cases) EXPECT_EQ(str_display_width(c.text), c.width) << c.text;
}

// glibc's wcwidth in a UTF-8 locale, for every code point, except where it
// has no width (-1: controls, unassigned code points and characters newer
// than its Unicode data) and these deliberate differences.
TEST(DisplayWidth, MatchesGlibcWcwidthExceptWhereListed) {
  struct Difference {
    char32_t lo, hi;
    int glibc;
    unsigned ours;
  };
  constexpr Difference kListed[] = {
      // Prepended concatenation marks are format characters, drawn joined
      // as terminals draw all format characters; glibc gives them a column.
      {0x0600, 0x0605, 1, 0},
      {0x06dd, 0x06dd, 1, 0},
      {0x070f, 0x070f, 1, 0},
      {0x0890, 0x0891, 1, 0},
      {0x08e2, 0x08e2, 1, 0},
      {0x110bd, 0x110bd, 1, 0},
      {0x110cd, 0x110cd, 1, 0},
  };
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::vector<std::string> unlisted;
  for (char32_t c = 0; c <= 0x10ffff; ++c) {
    if (c >= 0xd800 && c <= 0xdfff) continue;  // surrogates are never decoded
    const int theirs = ::wcwidth(static_cast<wchar_t>(c));
    const unsigned ours = char_display_width(c);
    const auto* d = std::find_if(std::begin(kListed), std::end(kListed),
                                 [c](const Difference& d) { return c >= d.lo && c <= d.hi; });
    if (d != std::end(kListed)) {
      EXPECT_TRUE(theirs == d->glibc && ours == d->ours) << std::hex << unsigned(c);
      continue;
    }
    if (theirs == -1 || static_cast<unsigned>(theirs) == ours) continue;
    if (unlisted.size() < 20) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "U+%04X glibc %d ours %u", unsigned(c), theirs, ours);
      unlisted.emplace_back(buf);
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_TRUE(unlisted.empty()) << ::testing::PrintToString(unlisted);
}

// libvterm's own table is older than the Unicode data ours comes from, but
// in these blocks it follows current Unicode: there both must draw every
// code point at the same width (the hexagrams and the circled numbers on
// black squares among them, which terminals draw 2 wide).
TEST(DisplayWidth, MatchesLibvtermWhereItFollowsCurrentUnicode) {
  constexpr std::pair<char32_t, char32_t> kBlocks[] = {
      {0x00a0, 0x0482},   {0x0300, 0x036f},   {0x1100, 0x115f},   {0x3041, 0x3096}, {0x30a0, 0x30ff},
      {0x3220, 0x33ff},   {0x3400, 0x4dbf},   {0x4dc0, 0x4dff},   {0x4e00, 0x9fff}, {0xa000, 0xa48c},
      {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xff01, 0xff60},   {0xffe0, 0xffe6}, {0x1f300, 0x1f5ff},
      {0x1f600, 0x1f64f}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
  };
  VTerm* vt = vterm_new(2, 10);
  vterm_set_utf8(vt, 1);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  // Columns the emulator moves on for `c` written after a letter (a joining
  // mark joins the letter and moves nothing).
  const auto drawn = [&](char32_t c) {
    std::string bytes = "\x1b[Ha";
    termui::append_utf8(bytes, c);
    vterm_input_write(vt, bytes.data(), bytes.size());
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return static_cast<unsigned>(p.col - 1);
  };
  std::vector<std::string> differ;
  for (const auto& [lo, hi] : kBlocks) {
    for (char32_t c = lo; c <= hi; ++c) {
      if (drawn_as_replacement(c)) continue;  // never written as itself
      const unsigned theirs = drawn(c);
      if (theirs == char_display_width(c) || differ.size() >= 20) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "U+%04X libvterm %u ours %u", unsigned(c), theirs, char_display_width(c));
      differ.emplace_back(buf);
    }
  }
  vterm_free(vt);
  EXPECT_TRUE(differ.empty()) << ::testing::PrintToString(differ);
}

// Terminals disagree on unassigned code points and the line and paragraph
// separators (libvterm draws a column, tmux and glibc none): they are
// measured one column and drawn as U+FFFD; their assigned neighbours and the
// unassigned marks of the joining blocks are not.
TEST(DisplayWidth, CharactersTerminalsDisagreeOnAreDrawnAsReplacement) {
  const struct {
    char32_t c;
    bool replaced;
    unsigned width;
  } cases[] = {
      // clang-format off
      {0x2028, true, 1},  {0x2029, true, 1},  {0x0378, true, 1},   {0xFFFF, true, 1},   {0xFDD0, true, 1},
      {0x1F6D8, true, 1}, {0x2A6E0, true, 1}, {0xE0080, true, 1},  {0x10FFFF, true, 1}, {'a', false, 1},
      {0x0377, false, 1}, {0x20AC, false, 1}, {0x1F6DC, false, 2}, {0xE000, false, 1},
      // Unassigned in the blocks of marks, beside the last assigned marks.
      {0x1AB0, false, 0}, {0x1ACE, false, 0}, {0x1ACF, true, 1},   {0x1AFF, true, 1},
      {0x20D0, false, 0}, {0x20F0, false, 0}, {0x20F1, true, 1},   {0x20FF, true, 1},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawn_as_replacement(c.c), c.replaced) << std::hex << unsigned(c.c);
    EXPECT_EQ(char_display_width(c.c), c.width) << std::hex << unsigned(c.c);
    EXPECT_EQ(termui::is_replaced_char(c.c), c.replaced) << std::hex << unsigned(c.c);
  }
}

// Every unassigned code point of the blocks of marks is one column, as
// libvterm draws it, and is written as U+FFFD, so the text after it lands
// where it is measured.
TEST(DisplayWidth, UnassignedCodePointsAmongTheMarksTakeAColumn) {
  VTerm* vt = vterm_new(2, 10);
  vterm_set_utf8(vt, 1);
  vterm_screen_reset(vterm_obtain_screen(vt), 1);
  const auto drawn = [&](std::string_view text) {
    const std::string bytes = "\x1b[H" + std::string(text);
    vterm_input_write(vt, bytes.data(), bytes.size());
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
    return static_cast<std::size_t>(p.col);
  };
  for (const auto& [lo, hi] : {std::pair<char32_t, char32_t>{0x1ACF, 0x1AFF}, {0x20F1, 0x20FF}}) {
    for (char32_t c = lo; c <= hi; ++c) {
      std::string text = "a";
      termui::append_utf8(text, c);
      text += "b";
      EXPECT_EQ(str_display_width(text), 3u) << std::hex << unsigned(c);
      EXPECT_EQ(drawn(text), 3u) << std::hex << unsigned(c);
      termui::Buffer buf(termui::Rect{0, 0, 4, 1});
      buf.set_string(0, 0, text, {});
      EXPECT_EQ(buf.at(1, 0).symbol(), "\uFFFD") << std::hex << unsigned(c);
      EXPECT_EQ(buf.at(2, 0).symbol(), "b") << std::hex << unsigned(c);
    }
  }
  vterm_free(vt);
}

// What the cells drop takes no column: bidirectional marks and controls and
// the tag characters, assigned or not, measure nothing and never reach a
// cell, so a row holding them is as wide as it is measured.
TEST(DisplayWidth, CharactersTheCellsDropTakeNoColumn) {
  for (const char32_t c : {0x061C, 0x200E, 0x200F, 0x202A, 0x202E, 0x2066, 0x2069, 0xE0000, 0xE0001, 0xE0002, 0xE001F,
                           0xE0020, 0xE0041, 0xE007F}) {
    std::string text = "a";
    termui::append_utf8(text, c);
    text += "b";
    EXPECT_EQ(char_display_width(c), 0u) << std::hex << unsigned(c);
    EXPECT_FALSE(drawn_as_replacement(c)) << std::hex << unsigned(c);
    termui::Buffer buf(termui::Rect{0, 0, 4, 1});
    buf.set_string(0, 0, text, {});
    EXPECT_EQ(buf.at(0, 0).symbol(), "a") << std::hex << unsigned(c);
    EXPECT_EQ(buf.at(1, 0).symbol(), "b") << std::hex << unsigned(c);
  }
}

TEST(DisplayWidth, MeasuresSequencesAndInvalidBytes) {
  struct Case {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 6},  // a ZWJ family: three wide emoji
      {"\u2764\uFE0F", 1},                                // the variation selector adds nothing
      {"\u1100\u1161", 2},                                // the vowel joins the leading Jamo
      {"a\u20D7\u1AB0\u1DC0", 1},
      {"\xff\xfe", 2},  // each invalid byte counts as U+FFFD
      {"\xe4\xb8", 2},  // a cut sequence: two U+FFFD
      {"中\tx", 5},     // the tab fills columns 2..3
      {"abcd\t", 8},    // a tab at a stop writes 4
      {"ab\r\tc", 5},   // the carriage return advances nothing
      {"ab\n\tc", 7},   // a line feed restarts the tab column
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(str_display_width(c.text), c.width) << c.text;
}

TEST(DisplayWidth, ExpandsTabsAfterWideAndZeroWidthCharacters) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"中\tx", "中  x"},           {"e\u0301\tx", "e\u0301   x"}, {"abcd\tx", "abcd    x"}, {"ab\r\tc", "ab\r  c"},
      {"\t\t", "        "},         {"\xff\tx", "\xff   x"},  // invalid bytes are kept as they were
      {"no tabs 中", "no tabs 中"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_tabs(c.text), c.expanded) << c.text;
}

TEST(DisplayWidth, CutsKeepZeroWidthMarksAndLeaveRoomForTheEllipsis) {
  struct Case {
    const char* text;
    std::size_t max;
    const char* tail_cut;
    const char* head_cut;
  } cases[] = {
      {"abe\u0301fgh", 4, "abe\u0301…", "…\u0301fgh"},  // from the end the mark still fits
      {"abcde\u0301", 3, "ab…", "…de\u0301"},
      {"a中文", 3, "a…", "…文"},  // a wide character does not fit the last free column
      {"中文字", 3, "中…", "…字"},
      {"中文字", 2, "…", "…"},
      {"中文", 4, "中文", "中文"},  // exactly fits
      {"中文字", 6, "中文字", "中文字"},
      {"a\tb", 5, "a\tb", "a\tb"},  // measured expanded, it fits
      {"abcdef", 2, "a…", "…f"},
      {"ab", 0, "", ""},
      {"", 0, "", ""},
      {"", 3, "", ""},
      {"\U0001F600\U0001F600", 3, "\U0001F600…", "…\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncate_to_display_width(c.text, c.max), c.tail_cut) << c.text << " @" << c.max;
    EXPECT_EQ(truncate_head_to_display_width(c.text, c.max), c.head_cut) << c.text << " @" << c.max;
    EXPECT_LE(str_display_width(truncate_to_display_width(c.text, c.max)), c.max);
    EXPECT_LE(str_display_width(truncate_head_to_display_width(c.text, c.max)), c.max);
  }
}

TEST(DisplayWidth, PadsByColumnsNotCharacters) {
  EXPECT_EQ(pad_to_display_width("e\u0301", 3), "e\u0301  ");
  EXPECT_EQ(pad_to_display_width("a\t", 6), "a\t  ");  // the tab fills columns 1..3
  EXPECT_EQ(pad_to_display_width("中文", 4), "中文");
  EXPECT_EQ(pad_to_display_width("", 2), "  ");
  EXPECT_EQ(pad_to_display_width("abc", 0), "abc");
}

TEST(DisplayWidth, TakesBreakAfterUnicodeWhiteSpace) {
  struct Case {
    const char* text;
    std::size_t max;
    const char* taken;
    std::size_t count;
  } cases[] = {
      {"中\u3000文字", 5, "中\u3000", 2},    // ideographic space
      {"ab\u00a0cdefgh", 6, "ab\u00a0", 3},  // no-break space is white space too
      {"ab\tcdefgh", 7, "ab\t", 3},          // the tab counts 4 during the walk
      {"abc\u0301def", 3, "abc\u0301", 4},   // a trailing mark still fits
      {"中文字", 3, "中", 1},
      {"中文字", 1, "中", 1},
      {"ab cd", 3, "ab ", 3},
      {"ab cd", 2, "ab", 2},  // the space does not fit: no break point
      {" abcdef", 3, " ", 1},
      {"中文", 4, "中文", 2},
  };
  for (const auto& c : cases) {
    auto [text, n] = take_by_display_width(c.text, c.max);
    EXPECT_EQ(text, c.taken) << c.text << " @" << c.max;
    EXPECT_EQ(n, c.count) << c.text << " @" << c.max;
  }
}

TEST(DisplayWidth, MapsColumnsOverMarksAndEmptyLines) {
  struct Case {
    const char* line;
    std::size_t col;
    std::size_t index;
  } cases[] = {
      {"e\u0301x", 0, 0}, {"e\u0301x", 1, 1},  // just after the letter, before its mark
      {"e\u0301x", 2, 3}, {"\u0301a", 0, 1},  {"", 0, 0}, {"", 5, 0}, {"a\tb", 3, 1},  // the tab covers columns 1..4
      {"a\tb", 5, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(display_col_to_char_index(c.line, c.col), c.index) << c.line << " @" << c.col;
}

TEST(DisplayWidth, ToolkitMeasuresCellsWithTheSameTable) {
  // Installed during static initialisation already.
  for (const char* s : {"\u2329x\u232a", "a\u1AB0\u20D0", "\uFE10\uFE19", "\t", "中\U0001F600"})
    EXPECT_EQ(termui::str_width(s), str_display_width(s)) << s;
  EXPECT_EQ(termui::char_width(0x2329), 2u);
  EXPECT_EQ(termui::char_width(0x20d0), 0u);
  termui::set_char_width_fn(nullptr);
  EXPECT_EQ(termui::char_width(0x2329), 1u);  // the toolkit's own fallback
  install_width_table();
  EXPECT_EQ(termui::char_width(0x2329), 2u);
}
