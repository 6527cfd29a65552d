/*
 * Follows table text from raw lines to painted rows: bar rows and separators are recognised, cells
 * split, runs of rows redrawn as box tables, and the resulting lines styled span by span. The text
 * functions are tested without a palette, while the painter tests sit on a fixture that fixes the
 * light one, so entry numbers stay stable. The last fixture test chains both stages on a small
 * test screen. Widths are display columns, so a wide character counts as two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/display_width.hpp"
#include "render/markdown.hpp"
#include "render/span_words.hpp"
#include "termui/test_backend.hpp"

using render_test::span_words;
using Lines = std::vector<std::string>;
using Words = std::vector<std::string>;

namespace {

// The span only borrows the lines; a braced temporary at the call site lives long enough, since
// the result is a new vector.
Lines align(const Lines& in) { return markdown::align_table_lines(std::span<const std::string>(in)); }

class TableLines : public render_test::LightPalette {};

}  // namespace

TEST(TableRows, RowTestsAndCells) {
  // A row needs a bar at both ends and something between them, so "||" and "| a" fail. The closing
  // bar is also what keeps tree lines such as "├── src" out.
  const std::pair<const char*, bool> rows[] = {
      {"| a | b |", true}, {"  |a|", true},      {"||", false},       {"| a", false},
      {"a | b", false},    {"┌───┐", true},      {"│ a │ b │", true}, {"│ a", false},
      {"├── src", false},  {"│   └── a", false}, {"├───┼───┤", true}, {"", false},
  };
  for (const auto& [s, want] : rows) EXPECT_EQ(markdown::is_table_row(s), want) << s;

  // A single dash per cell is enough, but "|:|" has none and "|---||---|" has an empty cell. The
  // rule "├───┼───┤" is a table row above, yet not a separator.
  const std::pair<const char*, bool> separators[] = {
      {"|---|:--:|", true}, {"| --- | - |", true}, {"|---||---|", false}, {"| a | - |", false},
      {"|:|", false},       {"├───┼───┤", false},  {"---", false},
  };
  for (const auto& [s, want] : separators) EXPECT_EQ(markdown::is_table_separator(s), want) << s;

  // One bar at each end is dropped if present. So "|| x ||" leaves "| x |", which splits into an
  // empty cell, "x" and another empty cell.
  const std::pair<const char*, Lines> cells[] = {
      {"| a | b |", {"a", "b"}},  {"a | b", {"a", "b"}},     {"| a | |", {"a", ""}},
      {"|| x ||", {"", "x", ""}}, {" | 漢字 |  ", {"漢字"}},
  };
  for (const auto& [s, want] : cells) EXPECT_EQ(markdown::split_table_cells(s), want) << s;
}

TEST(TableAlign, PipeRunsBecomeBoxTables) {
  // A column is as wide as its widest cell, at least three, plus a blank on each side: "a" gets a
  // rule of five dashes, "dddd" six, "漢字漢字" ten. Rows on either side of a fence do not join, so
  // the lone "| c |" after one stays a pipe row.
  struct Case {
    const char* name;
    Lines in;
    Lines out;
  } cases[] = {
      {"header, separator, row",
       {"| a | bb |", "|---|:--:|", "| ccc | d |"},
       {"┌─────┬─────┐", "│ a   │ bb  │", "├─────┼─────┤", "│ ccc │ d   │", "└─────┴─────┘"}},
      {"no separator still gets the middle rule",
       {"| x | y |", "| 1 | 2 |", "| 3 | 4 |"},
       {"┌─────┬─────┐", "│ x   │ y   │", "├─────┼─────┤", "│ 1   │ 2   │", "│ 3   │ 4   │", "└─────┴─────┘"}},
      {"ragged rows: the widest decides the columns",
       {"| a |", "| b | c | dddd |"},
       {"┌─────┬─────┬──────┐", "│ a   │     │      │", "├─────┼─────┼──────┤", "│ b   │ c   │ dddd │",
        "└─────┴─────┴──────┘"}},
      {"indent of the first row",
       {"  | a |", "| b |", "    | c |"},
       {"  ┌─────┐", "  │ a   │", "  ├─────┤", "  │ b   │", "  │ c   │", "  └─────┘"}},
      {"wide characters padded by display width",
       {"| 名前 | x |", "|---|---|", "| a | 漢字漢字 |"},
       {"┌──────┬──────────┐", "│ 名前 │ x        │", "├──────┼──────────┤", "│ a    │ 漢字漢字 │",
        "└──────┴──────────┘"}},
      {"a single pipe row stays", {"text", "| a | b |", "more"}, {"text", "| a | b |", "more"}},
      {"separators only come out as they came", {"  |---|", "|:-:|"}, {"  |---|", "|:-:|"}},
      {"pipe rows in a fence are code",
       {"```", "| a |", "| b |", "```", "| c |"},
       {"```", "| a |", "| b |", "```", "| c |"}},
      {"a fence line ends a run",
       {"| a |", "| b |", "~~~", "| c |", "~~~"},
       {"┌─────┐", "│ a   │", "├─────┤", "│ b   │", "└─────┘", "~~~", "| c |", "~~~"}},
      {"box rows the engine drew pass through", {"┌───┐", "│ a │", "└───┘"}, {"┌───┐", "│ a │", "└───┘"}},
  };
  for (const auto& c : cases) EXPECT_EQ(align(c.in), c.out) << c.name;
}

// Long cells widen their column: every drawn line of a table is as wide as
// the others, however wide that is; wrapping is the row renderer's concern.
TEST(TableAlign, WideTablesKeepEveryCellWhole) {
  // The long cell takes 152 columns with its blanks, "長い" takes 6 with its own, and three bars
  // bring each line to 161.
  const std::string long_cell(150, 'x');
  const Lines out = align({"| k | " + long_cell + " |", "| 長い | v |"});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[1], "│ k    │ " + long_cell + " │");
  for (const auto& line : out) EXPECT_EQ(selection::str_display_width(line), 161u) << line;
}

TEST_F(TableLines, RowsPaintedCellByCell) {
  // The painter takes the theme as an argument while span_words looks up the active one, so both
  // must be the same palette for the entry numbers to match.
  const theme::Theme t = palette();
  struct Case {
    // A non-empty indent comes out as its own span in entry 8; an empty one adds no span.
    const char* indent;
    const char* content;
    Words spans;
  } cases[] = {
      {"", "│ a │   │", {"│|8", " a |5", "│|8", "   |8", "│|8"}},
      {"  ", "│ **b** │ tail", {"  |8", "│|8", " |5", "b|5 bold", " |5", "│|8", " tail|5"}},
      {"", "┌─────┬─────┐", {"┌─────┬─────┐|8"}},
      {"", "| a | `x/y` |", {"||8", " a |5", "||8", " |5", "x/y|11 underlined", " |5", "||8"}},
      {"", "|---|:--:|", {"||8", "---|8", "||8", ":--:|8", "||8"}},
      // One column: its rules hold no junction, so they read as tree lines.
      {"", "├─────┤", {"├──|7", "───┤|17"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(span_words(markdown::style_table_line(c.indent, c.content, t)), c.spans) << c.content;
  }
}

// Drawn to the screen, the bars of a table with wide characters line up.
TEST_F(TableLines, DrawnTableLinesUp) {
  // The stars of "**c**" are not counted, so the second column keeps the minimum of three and its
  // rule has five dashes. Counted, they would make it seven and leave the last bar out of line
  // once the stars are hidden.
  const Lines in = {"| 名 | b |", "|---|---|", "| 漢字漢 | **c** |"};
  const Lines box = align(in);
  // The box is 8 + 5 + 3 bars = 16 columns wide, so 20 leaves four untouched cells, seen below as
  // trailing blanks and as "16-19 -".
  const auto r = termui::test_backend::render(20, static_cast<std::uint16_t>(box.size()), [&](termui::Frame& f) {
    for (std::size_t y = 0; y < box.size(); ++y) {
      const auto [line, flag] = markdown::style_markdown_line_state(box[y], false);
      EXPECT_FALSE(flag);
      f.buffer().set_line(0, static_cast<std::uint16_t>(y), line, 20);
    }
  });
  EXPECT_EQ(termui::test_backend::rows(r.buffer), (Lines{
                                                      "┌────────┬─────┐    ",
                                                      "│ 名     │ b   │    ",
                                                      "├────────┼─────┤    ",
                                                      "│ 漢字漢 │ c   │    ",
                                                      "└────────┴─────┘    ",
                                                  }));
  // Bars and rules dim (entry 8 is #8c8e98 here), cell text entry 5, bold kept.
  EXPECT_EQ(termui::test_backend::style_dump(r.buffer),
            "0: 0-15 fg=#8c8e98; 16-19 -\n"
            "1: 0-0 fg=#8c8e98; 1-8 fg=#16161c; 9-9 fg=#8c8e98; 10-14 fg=#16161c; 15-15 fg=#8c8e98; 16-19 -\n"
            "2: 0-15 fg=#8c8e98; 16-19 -\n"
            "3: 0-0 fg=#8c8e98; 1-8 fg=#16161c; 9-9 fg=#8c8e98; 10-10 fg=#16161c; 11-11 fg=#16161c bold; "
            "12-14 fg=#16161c; 15-15 fg=#8c8e98; 16-19 -\n"
            "4: 0-15 fg=#8c8e98; 16-19 -\n");
}

// One wide character already fills two of the four columns, so two blanks follow. Text wider than
// the target comes back whole, not cut.
TEST(TableAlign, PadRightByDisplayWidth) {
  EXPECT_EQ(markdown::pad_right("漢", 4), "漢  ");
  EXPECT_EQ(markdown::pad_right("abcdef", 3), "abcdef");
}
