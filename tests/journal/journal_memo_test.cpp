// Counts kept between frames equal counts made afresh.

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"
#include "journal/journal_memo.hpp"

// A text growing a byte at a time, through characters of one to four bytes
// and bytes that are no character, is counted on from the last count and
// always equals a count of the whole; a text written anew is counted anew.
TEST(JournalMemo, ACharacterCountGoesOnWhileTheTextOnlyGrows) {
  const std::string pieces = "ab字\xf0\x9f\x98\x80" "c\xe5\xad" "d\x80\xff" "é\xf0\x9f" "e字";
  std::string text;
  journal_memo::JournalMemo memo;
  for (int round = 0; round < 3; ++round) {
    for (char c : pieces) {
      text += c;
      EXPECT_EQ(memo.char_count(1, 10, text), utf8::char_count(text)) << text.size();
    }
  }
  // Written anew at the same length: a new version, counted from the start.
  std::string other(text.size(), 'x');
  EXPECT_EQ(memo.char_count(1, 11, other), other.size());
  EXPECT_EQ(memo.char_count(2, 10, "字"), 1u) << "another block";
}
