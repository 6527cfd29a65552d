/*
 * Draws blocks, paragraphs and the clear widget into small in-memory buffers and compares the
 * result with exact text rows, and often with a dump of styled column runs. A lambda receives the
 * frame and may write background text before it renders the widget, so the order of calls decides
 * what ends up on top. The block tests run without a fixture; the paragraph and clear tests
 * install a width table first, because their expected columns count CJK and emoji as two.
 */
#include <gtest/gtest.h>

#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/paragraph.hpp"
#include "termui/test_backend.hpp"
#include "width_fixture.hpp"

using namespace termui;
using termui::test_backend::render;
using termui::test_backend::rows;
using termui::test_backend::style_dump;
using Rows = std::vector<std::string>;

TEST(BlockWidget, DrawsTheBordersItIsGiven) {
  // inner is the area left for content, as x, y, width and height. In a 6 by 3 area four borders
  // leave {1, 1, 4, 1}, while a top border alone leaves {0, 1, 6, 2}.
  struct Case {
    const char* name;
    Block block;
    Rows shown;
    Rect inner;
  } cases[] = {
      {"all, plain", Block::bordered(), {"┌────┐", "│    │", "└────┘"}, {1, 1, 4, 1}},
      {"all, rounded", Block::bordered().with_border_type(BorderType::Rounded), {"╭────╮", "│    │", "╰────╯"},
       {1, 1, 4, 1}},
      {"top only", Block{}.with_borders(Borders::Top), {"──────", "      ", "      "}, {0, 1, 6, 2}},
      {"left only", Block{}.with_borders(Borders::Left), {"│     ", "│     ", "│     "}, {1, 0, 5, 3}},
      {"top and left meet in a corner", Block{}.with_borders(Borders::Top | Borders::Left),
       {"┌─────", "│     ", "│     "}, {1, 1, 5, 2}},
      {"none", Block{}, {"      ", "      ", "      "}, {0, 0, 6, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = render(6, 3, [&](Frame& f) { f.render_widget(c.block, f.area()); });
    EXPECT_EQ(rows(r.buffer), c.shown);
    // Uses the same rectangle the block was drawn in, so the reported space must agree with the
    // borders seen in the rows.
    EXPECT_EQ(c.block.inner({0, 0, 6, 3}), c.inner);
  }
}

TEST(BlockWidget, PlacesTitlesOnTheTopAndBottomBorders) {
  const Block b = Block::bordered()
                      .title(" hint ")
                      .title("R", Alignment::Right)
                      .title_bottom(Line(" mid ").aligned(Alignment::Center))
                      .title_bottom("x", Alignment::Left)
                      .title_bottom("y", Alignment::Left);
  const auto r = render(14, 3, [&](Frame& f) { f.render_widget(b, f.area()); });
  // Twelve columns lie between the corners. The centred title is 5 wide and starts (12 - 5) / 2 =
  // 3 columns in, at column 4; x and y sit at columns 1 and 3 with one border cell between them.
  EXPECT_EQ(rows(r.buffer), (Rows{"┌ hint ─────R┐", "│            │", "└x─y mid ────┘"}));

  // A title wider than the border starts at its left end and is cut at the
  // corner; a title row without a border still takes a row.
  const Block narrow = Block{}.with_borders(Borders::Left | Borders::Right).title(" a long title ", Alignment::Right);
  const auto n = render(8, 2, [&](Frame& f) { f.render_widget(narrow, f.area()); });
  EXPECT_EQ(rows(n.buffer), (Rows{"│ a lon│", "│      │"}));
  EXPECT_EQ(narrow.inner({0, 0, 8, 2}), (Rect{1, 1, 6, 1}));
}

TEST(BlockWidget, TitlesTakeTheBorderColourUnlessTheyHaveTheirOwn) {
  const Block b = Block::bordered()
                      .with_style(Style{}.with_bg(colors::Black))
                      .with_border_style(Style{}.with_fg(colors::Cyan))
                      .title(Line({Span("ab"), Span("c", Style{}.with_fg(colors::White).bold())}));
  const auto r = render(6, 2, [&](Frame& f) { f.render_widget(b, f.area()); });
  // Column 3 is the span "c": its white and bold go over the cyan, while the block's black
  // background stays.
  EXPECT_EQ(style_dump(r.buffer),
            "0: 0-2 fg=cyan bg=black; 3-3 fg=white bg=black bold; 4-5 fg=cyan bg=black\n"
            "1: 0-5 fg=cyan bg=black\n");
}

using ParagraphWidget = AppWidths;

TEST_F(ParagraphWidget, RendersLinesAlignedAndCutWithoutWrapping) {
  Paragraph p(std::vector<Line>{
      Line("left"),
      Line("中文字").aligned(Alignment::Center),
      Line("😀!").aligned(Alignment::Right),
      Line("a line far too long to fit"),
      Line("漢字漢字漢字"),
  });
  const auto r = render(9, 6, [&](Frame& f) {
    // Row 5 lies just below the paragraph's five rows, so this text shows that nothing is drawn
    // outside the given area.
    f.buffer().set_string(0, 5, "untouched", {});
    f.render_widget(p, {0, 0, 9, 5});
  });
  // The centred text is 6 columns wide and leaves 3 spare, one on the left and two on the right.
  // The emoji line is 2 + 1 = 3 wide, so it starts at column 6.
  EXPECT_EQ(rows(r.buffer), (Rows{
                                "left     ",
                                " 中文字  ",
                                "      😀!",
                                "a line fa",
                                "漢字漢字 ",  // the fifth wide character does not fit
                                "untouched",
                            }));
}

TEST_F(ParagraphWidget, ScrollsInsideItsBlockAndFillsItsStyle) {
  const Paragraph p = Paragraph(std::vector<Line>{"one", "two", "three", "four"})
                          .with_block(Block::bordered().title("t"))
                          .with_style(Style{}.with_bg(colors::Blue))
                          .with_scroll(2);
  const auto r = render(7, 4, [&](Frame& f) { f.render_widget(p, f.area()); });
  // The borders leave two body rows, and a scroll of 2 skips "one" and "two".
  EXPECT_EQ(rows(r.buffer), (Rows{"┌t────┐", "│three│", "│four │", "└─────┘"}));
  EXPECT_EQ(style_dump(r.buffer), "0: 0-6 bg=blue\n1: 0-6 bg=blue\n2: 0-6 bg=blue\n3: 0-6 bg=blue\n");

  // Scrolled past the end: an empty bordered body.
  const auto empty = render(7, 3, [&](Frame& f) { f.render_widget(p.with_scroll(9), f.area()); });
  EXPECT_EQ(rows(empty.buffer), (Rows{"┌t────┐", "│     │", "└─────┘"}));
}

TEST_F(ParagraphWidget, ClearResetsItsAreaAndTheWideCharactersItCuts) {
  const auto r = render(8, 2, [&](Frame& f) {
    f.buffer().set_string(0, 0, "漢字漢字", Style{}.with_fg(colors::Red));
    f.buffer().set_string(0, 1, "abcdefgh", Style{}.with_bg(colors::Green));
    f.render_widget(Clear{}, {3, 0, 3, 2});
  });
  // The wide characters start at columns 0, 2, 4 and 6. Clearing 3 to 5 cuts the second one in
  // half, so column 2 goes blank as well.
  EXPECT_EQ(rows(r.buffer), (Rows{"漢    字", "abc   gh"}));
  // Column 2 loses its character but keeps its red style; the cleared columns have none.
  EXPECT_EQ(style_dump(r.buffer), "0: 0-2 fg=red; 3-5 -; 6-7 fg=red\n1: 0-2 bg=green; 3-5 -; 6-7 bg=green\n");
}
