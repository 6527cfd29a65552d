/*
 * Draws frames through Terminal and plays the bytes it writes on a model screen, which must then
 * show what the terminal's own buffer holds. Output depends on the frame drawn before, so the
 * tests of small changes draw a first frame and judge only the bytes of the next. Some tests pin
 * those bytes exactly, in a printable form; the random one at the end leaves the encoding free and
 * compares only the resulting screen and cursor.
 */
#include "termui/terminal.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "termui/paragraph.hpp"
#include "vt_screen.hpp"

using namespace termui;

namespace {

// Makes control bytes readable in expected strings: escape becomes ⎋ and the others take caret
// form, so a carriage return, 13 + 64 = 77, reads ^M.
std::string visible(std::string_view s) {
  std::string out;
  // Unsigned matters here: as negative chars, UTF-8 bytes above 0x7f would pass for control bytes.
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "⎋";
    } else if (c < 0x20) {
      out += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A terminal whose output is recorded per draw and played on a model screen.
struct Recorder {
  // The writer holds `this`, so a Recorder must stay where it was built. `bce` sets only the model
  // screen; the encoder has its own setting in `o`, and a test that changes one has to pass both.
  explicit Recorder(Size size, EncodeOptions o = {}, bool bce = true)
      : screen(size.width, size.height, bce),
        term([this](std::string_view b) {
          last.append(b);
          screen.feed(b);
          return std::error_code{};
        }, size, o) {}

  std::string draw(const std::function<void(Frame&)>& paint) {
    // Only the record is emptied; the model screen keeps its picture, as the next draw builds on
    // it.
    last.clear();
    // An error code converts to true when it holds an error, so false means the draw succeeded.
    EXPECT_FALSE(term.draw(paint));
    return last;
  }

  vt::Screen screen;
  std::string last;
  Terminal term;
};

void text_at(Frame& f, std::uint16_t x, std::uint16_t y, std::string_view s, Style st = {}) {
  f.buffer().set_string(x, y, s, st);
}

}  // namespace

// The expected moves start from where the first frame left the cursor. After "abc" it stands in
// column 3, so changing column 2 takes one step left and the new character. A gap of two unchanged
// cells is cheaper to reprint than to jump, since ⎋[2C takes four bytes; a gap of eight is not.
TEST(Terminal, SmallChangesWriteExactBytes) {
  const Style red = Style{}.with_fg(colors::Red);
  struct Case {
    const char* name;
    std::function<void(Frame&)> before;
    std::function<void(Frame&)> after;
    std::string bytes;  // between the synchronized-output markers
  } cases[] = {
      {"one character", [](Frame& f) { text_at(f, 0, 1, "abc"); }, [](Frame& f) { text_at(f, 0, 1, "abX"); },
       "⎋[DX"},
      {"style only: one SGR, then back",
       [](Frame& f) { text_at(f, 0, 0, "abcd"); },
       [&](Frame& f) {
         text_at(f, 0, 0, "abcd");
         // Covers columns 1 and 2 with the text unchanged, so a difference in style alone must get
         // "bc" written again.
         f.buffer().set_style({1, 0, 2, 1}, red);
       },
       "⎋[3D⎋[31mbc"},
      {"short gap reprinted instead of a move",
       [](Frame& f) { text_at(f, 0, 0, "abcdefgh"); }, [](Frame& f) { text_at(f, 0, 0, "XbcXefgh"); },
       "^MXbcX"},
      {"long gap crossed by a forward move",
       [](Frame& f) { text_at(f, 0, 0, "abcdefghij"); }, [](Frame& f) { text_at(f, 0, 0, "Xbcdefghi!"); },
       "^MX⎋[8C!"},
      {"wide character over two narrow ones",
       [](Frame& f) { text_at(f, 0, 0, "abcd"); }, [](Frame& f) { text_at(f, 0, 0, "a漢d"); }, "⎋[3D漢"},
      {"narrow character over half of a wide one",
       [](Frame& f) { text_at(f, 0, 0, "a漢d"); }, [](Frame& f) { text_at(f, 0, 0, "axyd"); }, "⎋[3Dxy"},
      {"hyperlink opened and closed around its cells",
       [](Frame& f) { text_at(f, 0, 0, "see docs"); },
       [](Frame& f) {
         Span s("docs");
         s.link = "https://x.test/a";
         text_at(f, 0, 0, "see ");
         // The letters are the same as before; only the link differs, and that has to count as a
         // change too.
         f.buffer().set_span(4, 0, s, 4);
       },
       "⎋[4D⎋]8;;https://x.test/a⎋\\docs⎋]8;;⎋\\"},
      {"blank end of a row erased in one go",
       [](Frame& f) { text_at(f, 0, 2, "0123456789ab"); }, [](Frame& f) { text_at(f, 0, 2, "01"); },
       "⎋[3;3H⎋[K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r({12, 3});
    r.draw(c.before);
    const std::string bytes = r.draw(c.after);
    EXPECT_EQ(visible(bytes), "⎋[?2026h" + c.bytes + "⎋[?2026l");
    // The right bytes must also give the right picture: an empty string means that model and
    // buffer agree.
    EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
  }
}

TEST(Terminal, UnchangedFrameWritesNothingAndCursorMovesAlone) {
  Recorder r({10, 2});
  auto paint = [](Frame& f) { text_at(f, 0, 0, "hello"); };
  r.draw(paint);
  // Not even the synchronized-output markers are sent when nothing changed.
  EXPECT_EQ(r.draw(paint), "");
  // The cursor already stands after "hello": showing it there costs no move.
  EXPECT_EQ(visible(r.draw([&](Frame& f) {
              paint(f);
              f.set_cursor({5, 0});
            })),
            "⎋[?2026h⎋[?25h⎋[?2026l");
  // The cursor is already visible, so only the move is sent. Positions count from 0 here and from
  // 1 in the sequence, hence 2;2.
  EXPECT_EQ(visible(r.draw([&](Frame& f) {
              paint(f);
              f.set_cursor({1, 1});
            })),
            "⎋[?2026h⎋[2;2H⎋[?2026l");
  EXPECT_TRUE(r.screen.cursor_visible());
  EXPECT_EQ(r.draw([&](Frame& f) {
              paint(f);
              f.set_cursor({1, 1});
            }),
            "");
  // A frame that sets no cursor hides it.
  EXPECT_EQ(visible(r.draw(paint)), "⎋[?2026h⎋[?25l⎋[?2026l");
}

TEST(Terminal, ContentMovedUpScrollsTheBandInsteadOfRewritingIt) {
  Recorder r({20, 6});
  auto lines = [](int first) {
    return [first](Frame& f) {
      text_at(f, 0, 0, "header");
      // Raising `first` by one gives the same picture moved up a row, between a header and footer
      // that stay put.
      for (int i = 0; i < 4; ++i) text_at(f, 0, static_cast<std::uint16_t>(1 + i), "line " + std::to_string(first + i));
      text_at(f, 0, 5, "footer");
    };
  };
  r.draw(lines(0));
  // Setting a scroll region sends the cursor home, so the new line needs an absolute move, to row
  // 5, the last of the band.
  const std::string bytes = r.draw(lines(1));
  // Region rows 2..5, scrolled by one; only the new last line is written.
  EXPECT_EQ(visible(bytes), "⎋[?2026h⎋[2;5r⎋[S⎋[5Hline 4⎋[?2026l");
  EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
  // The region stays set and the cursor on the row: the scroll, a carriage
  // return and the text.
  EXPECT_EQ(visible(r.draw(lines(2))), "⎋[?2026h⎋[S^Mline 5⎋[?2026l");
  EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
}

// Terminals disagree on the background of rows scrolled in from the top
// (xterm.js takes the default one whatever the pen): the writer scrolls down
// in the default background and paints the themed row itself.
TEST(Terminal, ContentMovedDownComesInTheDefaultBackgroundAndIsPainted) {
  Recorder r({20, 6});
  const Style themed = Style{}.with_bg(Color::rgb(18, 18, 20));
  auto lines = [&](int first) {
    return [first, themed](Frame& f) {
      f.buffer().set_style(f.area(), themed);
      for (int i = 0; i < 6; ++i) text_at(f, 0, static_cast<std::uint16_t>(i), "line " + std::to_string(first + i));
    };
  };
  r.draw(lines(5));
  const std::string bytes = r.draw(lines(4));
  EXPECT_EQ(visible(bytes), "⎋[?2026h⎋[r⎋[m⎋[T⎋[48;2;18;18;20mline 4⎋[K⎋[?2026l");
  EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
}

TEST(Terminal, ResizeAndClearRepaintEverything) {
  Recorder r({8, 2});
  auto paint = [](Frame& f) { text_at(f, 0, 0, "abc"); };
  r.draw(paint);
  // Without this the second, identical draw would write nothing.
  r.term.clear();
  std::string again = r.draw(paint);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(again.find("abc"), std::string::npos);

  r.term.resize({12, 3});
  // The model gets the new size as well. Assigning to the member keeps the writer valid, as it
  // reaches the screen through the Recorder.
  r.screen = vt::Screen(12, 3);
  again = r.draw(paint);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(r.term.size(), (Size{12, 3}));
  EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
}

TEST(Terminal, FullRepaintClearsWithTheCommonBackground) {
  Recorder r({30, 4});
  const Style themed = Style{}.with_bg(Color::rgb(18, 18, 20)).with_fg(Color::rgb(228, 228, 228));
  const std::string bytes = r.draw([&](Frame& f) {
    // The theme's foreground is set on blank cells too, yet it is sent only with the text, because
    // clearing needs just the background.
    f.buffer().set_style(f.area(), themed);
    text_at(f, 1, 1, "hi");
  });
  // The screen is cleared in the theme's background; only the text is written.
  EXPECT_EQ(visible(bytes), "⎋[?2026h⎋[0;48;2;18;18;20m⎋[2J⎋[2;2H⎋[38;2;228;228;228mhi⎋[?25l⎋[?2026l");
  EXPECT_EQ(r.screen.mismatch(r.term.screen()), "");
}

TEST(Terminal, WriteErrorLeadsToAFullRepaint) {
  bool fail = true;
  std::string got;
  Terminal term([&](std::string_view b) {
    // Replacing rather than appending keeps the failed draw's own clear sequence from satisfying
    // the search below.
    got.assign(b);
    return fail ? std::make_error_code(std::errc::io_error) : std::error_code{};
  }, {6, 1});
  auto paint = [](Frame& f) { f.buffer().set_string(0, 0, "ab", {}); };
  EXPECT_EQ(term.draw(paint), std::make_error_code(std::errc::io_error));
  fail = false;
  // After a failed write it is unknown what reached the screen, so the same picture must be sent
  // whole, not skipped as unchanged.
  EXPECT_FALSE(term.draw(paint));
  EXPECT_NE(got.find("\x1b[2J"), std::string::npos);
}

TEST(Terminal, SideChannelBytesGoThroughTheSameWriter) {
  std::string got;
  Terminal term([&](std::string_view b) {
    got.append(b);
    return std::error_code{};
  }, {4, 1});
  EXPECT_FALSE(term.write_raw("\x1b]0;title\x07"));
  // Raw bytes arrive as given, without markers around them.
  EXPECT_EQ(got, "\x1b]0;title\x07");
}

// Random frames, each drawn after the last: whatever the encoder chooses
// (moves, reprints, erases, scrolls, links), the model terminal must end up
// showing exactly the buffer, with or without erasing in colour.
TEST(Terminal, RandomFrameSequencesReproduceTheBuffer) {
  // The fixed seed repeats the same frames on each run, so a reported frame number can be reached
  // again.
  std::mt19937 rng(1234);
  // Mixes narrow, double-width, combining and joined characters with plain spaces, so that cell
  // widths and blank runs vary.
  const std::vector<std::string> words = {"a", "bc", "漢字", "😀", "e\u0301", "👨\u200d👩", "  ", "xyz", "─│", "ｶ"};
  const std::vector<Color> palette = {Color{},          colors::Red,     colors::LightBlue, Color::indexed(236),
                                      Color::rgb(18, 18, 20), Color::rgb(228, 228, 228)};
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

  for (bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "erase in colour" : "erase in default colour only");
    const std::uint16_t w = 23, h = 9;
    // Encoder and model get the same setting; if they differed, erased cells could show another
    // background than the encoder counted on.
    Recorder r({w, h}, EncodeOptions{bce}, bce);
    // Lives across frames, so each frame is a small change to the last. It must keep exactly `h`
    // entries, since painting indexes every row.
    std::vector<std::vector<std::pair<std::string, Style>>> rows(h);
    for (int frame = 0; frame < 300; ++frame) {
      // Mutate the model: scroll rows, rewrite some, blank some.
      const int action = static_cast<int>(pick(4));
      if (action == 0) {
        // Rows from `top` on move up or down by one, as a journal does.
        const auto top = static_cast<long>(pick(h - 1));
        if (pick(2)) {
          // The removed row is made up for by an empty one at the bottom, which moves the rows
          // below `top` up.
          rows.erase(rows.begin() + top);
          rows.emplace_back();
        } else {
          // Dropping the last row first keeps the count; `top` is at most h - 2, so it is still a
          // valid place to insert.
          rows.pop_back();
          rows.emplace(rows.begin() + top);
        }
      }
      for (int k = static_cast<int>(pick(4)); k > 0; --k) {
        auto& row = rows[pick(h)];
        if (pick(5) == 0) {
          row.clear();
          continue;
        }
        Style st;
        if (pick(2)) st = st.with_fg(palette[pick(palette.size())]);
        if (pick(2)) st = st.with_bg(palette[pick(palette.size())]);
        if (pick(4) == 0) st = st.add(static_cast<Modifier>(1 << pick(6)));
        // Words pile up until the row is cleared or scrolled away, so a row can hold more than its
        // 23 columns show.
        row.emplace_back(words[pick(words.size())], st);
      }
      const bool linked = pick(6) == 0;
      const Color base = bce && pick(3) == 0 ? Color::rgb(18, 18, 20) : Color{};
      std::optional<Position> cursor;
      if (pick(3) == 0) cursor = Position{static_cast<std::uint16_t>(pick(w)), static_cast<std::uint16_t>(pick(h))};
      // About one frame in 40 is repainted in full, in between the incremental ones.
      if (pick(40) == 0) r.term.clear();
      r.draw([&](Frame& f) {
        f.buffer().set_style(f.area(), Style{}.with_bg(base));
        for (std::uint16_t y = 0; y < h; ++y) {
          // Rows start at column 0, 1 or 2, so wide characters fall on both even and odd columns.
          std::uint16_t x = static_cast<std::uint16_t>(y % 3);
          for (const auto& [text, st] : rows[y]) {
            Span s(text, st);
            // Each row has its own target, so a link has to be closed or switched between rows.
            if (linked) s.link = "https://example.test/" + std::to_string(y);
            x = f.buffer().set_span(x, y, s, w);
          }
        }
        if (cursor) f.set_cursor(*cursor);
      });
      // Checked after each frame, since a later repaint could cover up a wrong cell.
      ASSERT_EQ(r.screen.mismatch(r.term.screen()), "") << "frame " << frame;
      // The message is built only on failure, so front() is not called on an empty list.
      ASSERT_TRUE(r.screen.unknown().empty()) << r.screen.unknown().front();
      // A draw must close the synchronized update it opened, or a terminal could hold the frame
      // back.
      ASSERT_FALSE(r.screen.in_sync());
      ASSERT_EQ(r.screen.cursor_visible(), cursor.has_value());
      if (cursor) {
        ASSERT_EQ(r.screen.cursor_x(), cursor->x);
        ASSERT_EQ(r.screen.cursor_y(), cursor->y);
      }
    }
  }
}
