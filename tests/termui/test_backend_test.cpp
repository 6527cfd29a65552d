/*
 * Draws one frame into a 6 by 2 buffer and checks that its text, styles and cursor read back as
 * expected.
 */
#include "termui/test_backend.hpp"

#include <gtest/gtest.h>

using namespace termui;

TEST(TestBackend, ReadsRowsAndStylesBack) {
  const auto r = test_backend::render(6, 2, [](Frame& f) {
    f.buffer().set_string(0, 0, "ab", Style{}.with_fg(Color::indexed(196)).with_bg(Color::rgb(1, 2, 255)));
    Span link("漢", Style{}.underlined());
    link.link = "https://x.test";
    // The wide character fills both columns the span may use, so the dump reports columns 3-4 as
    // one run.
    f.buffer().set_span(3, 1, link, 2);
    f.set_cursor({5, 1});
  });
  EXPECT_EQ(test_backend::rows(r.buffer), (std::vector<std::string>{"ab    ", "   漢 "}));
  EXPECT_EQ(test_backend::style_dump(r.buffer),
            "0: 0-1 fg=#196 bg=#0102ff; 2-5 -\n"
            "1: 0-2 -; 3-4 underlined link=https://x.test; 5-5 -\n");
  EXPECT_EQ(test_backend::describe_style(r.buffer, 0, 0), "fg=#196 bg=#0102ff");
  EXPECT_EQ(r.cursor, (Position{5, 1}));
}
