#include "base/strings.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// The counted lines are the split ones: a final feed adds no line, a carriage
// return before a feed is no line of its own.
TEST(Strings, LineCountIsTheNumberOfSplitLines) {
  for (const std::string_view s : {"", "a", "\n", "\n\n", "a\n", "a\nb", "a\r\nb\r\n", "\r", "a\n\nb\n\n", "漢\n字"}) {
    EXPECT_EQ(strings::line_count(s), strings::split_lines(s).size()) << '"' << s << '"';
  }
}

}  // namespace
