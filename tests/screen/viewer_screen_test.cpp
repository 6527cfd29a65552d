#include "screen/viewer_screen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/model.hpp"
#include "screen/draw.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using model::AppModel;

namespace {

AppModel viewing() {
  AppModel m = frozen_model();
  m.blocks = {journal_fixture::assistant(
      "a1", "# Notes\r\nSome **bold** text\n```python\ndef f():\n    return 1\n```\n- item\n")};
  m.selected = 0;
  m.open_selected_viewer();
  return m;
}

}  // namespace

TEST(ViewerScreen, RawAndStyled) {
  AppModel m = viewing();
  test_support::expect_snapshot(
      "screen", "viewer_styled_50x12",
      snapshot_text(paint_frame(50, 12, [&](termui::Frame& f) { viewer_screen::draw(f, m); })));
  m.raw_markdown = true;
  m.viewer_search = "ret";
  m.viewer_search_active = true;
  const PaintSnapshot raw = paint_frame(50, 12, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  test_support::expect_snapshot("screen", "viewer_raw_50x12", snapshot_text(raw));
  EXPECT_EQ(trimmed_row(raw, 0), "  answer  · raw  · /ret▌");
  EXPECT_EQ(trimmed_row(raw, 3), "│# Notes                                         │");  // no stray CR
}

TEST(ViewerScreen, AFenceAboveTheTopStillStyles) {
  AppModel m = viewing();
  m.viewer_scroll = 4;  // "    return 1", inside the fence
  const PaintSnapshot scrolled = paint_frame(50, 12, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  m.viewer_scroll = 0;
  const PaintSnapshot top = paint_frame(50, 12, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  EXPECT_EQ(scrolled.rows[3], top.rows[7]);
  EXPECT_EQ(scrolled.style_at(6, 3), top.style_at(6, 7));
}

TEST(ViewerScreen, APrunedBlockLeavesAnEmptyFrame) {
  AppModel m = viewing();
  m.blocks.clear();
  const PaintSnapshot s = paint_frame(30, 5, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  for (std::size_t i = 0; i < s.rows.size(); ++i) EXPECT_EQ(trimmed_row(s, i), "");
}

// Under the title the status says what the last key did (the first Ctrl+C
// that the next one quits), and it fades as the session header's does; the
// full-screen panel shows and fades it the same way.
TEST(ViewerScreen, TheStatusShowsUnderTheTitleAndFades) {
  for (const Screen screen : {Screen::Viewer, Screen::Panel}) {
    AppModel m = viewing();
    m.screen = screen;
    m.panel.id = "jump";
    m.status = "Ctrl+C again to quit";
    const auto draw = [&] { return paint_frame(50, 12, [&](termui::Frame& f) { screen::draw(f, m); }); };
    const auto shows = [&](const PaintSnapshot& s) {
      for (const auto& r : s.rows)
        if (r.find("Ctrl+C again to quit") != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(shows(draw())) << static_cast<int>(screen);
    m.clock.advance(std::chrono::seconds(6));
    EXPECT_TRUE(m.fade_header_status()) << static_cast<int>(screen);
    EXPECT_FALSE(shows(draw())) << static_cast<int>(screen);
  }
}

namespace {

bool reversed_at(const PaintSnapshot& s, std::uint16_t x, std::uint16_t y) {
  return s.style_at(x, y).find("reversed") != std::string::npos;
}

}  // namespace

TEST(ViewerScreen, FindMarksEveryMatchInViewAndSaysWhereItLanded) {
  AppModel m = frozen_model();
  m.blocks = {journal_fixture::assistant("a1", "one kiwi\nno fruit\nKIWI and kiwi\n")};
  m.selected = 0;
  m.open_selected_viewer();
  m.raw_markdown = true;
  m.viewer_search = "kiwi";
  ASSERT_TRUE(m.viewer_find_next());  // from the top line to the next: line 2
  ASSERT_TRUE(m.viewer_find_next());  // round to line 0
  m.status = "viewer next · kiwi";
  PaintSnapshot s = paint_frame(40, 8, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  EXPECT_EQ(trimmed_row(s, 0), "  answer  · raw  · /kiwi  · 1/2");
  EXPECT_EQ(trimmed_row(s, 1), "  viewer next · kiwi");  // what the keys report, which the viewer would cover
  EXPECT_EQ(trimmed_row(s, 3), "│one kiwi                              │");
  EXPECT_EQ(trimmed_row(s, 5), "│KIWI and kiwi                         │");
  // Each match, in either case; the line the find landed on stands out.
  const auto on_background = [&](std::uint16_t x, std::uint16_t y) {
    return s.style_at(x, y).find("bg=") != std::string::npos;
  };
  for (std::uint16_t x : {5, 8}) EXPECT_TRUE(on_background(x, 3)) << x;
  for (std::uint16_t x : {4, 9}) EXPECT_FALSE(on_background(x, 3) || reversed_at(s, x, 3)) << x;
  for (std::uint16_t x : {1, 4, 10, 13}) EXPECT_TRUE(reversed_at(s, x, 5)) << x;
  for (std::uint16_t x : {5, 9, 14}) EXPECT_FALSE(reversed_at(s, x, 5)) << x;

  m.viewer_search = "pear";
  EXPECT_FALSE(m.viewer_find_next());
  s = paint_frame(40, 8, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  EXPECT_EQ(trimmed_row(s, 0), "  answer  · raw  · /pear  · no match");
  for (std::uint16_t x = 1; x < 39; ++x) EXPECT_FALSE(reversed_at(s, x, 3)) << x;
}

TEST(ViewerScreen, ShowsLinesPast65535) {
  AppModel m = frozen_model();
  std::string body = "```\n";  // a fence open from the first line to the last
  // Numbered where the view shows them, short elsewhere: a block holds at most 256 KiB.
  for (int i = 1; i < 70'004; ++i) body += (i >= 69'990 ? "line " + std::to_string(i) : std::string("-")) + "\n";
  m.blocks = {journal_fixture::assistant("a1", std::move(body))};
  m.selected = 0;
  m.open_selected_viewer();
  m.viewer_scroll = 70'000;
  const PaintSnapshot s = paint_frame(30, 10, [&](termui::Frame& f) { viewer_screen::draw(f, m); });
  EXPECT_EQ(trimmed_row(s, 3), "││ line 70000                │");  // still inside the fence
  EXPECT_EQ(trimmed_row(s, 6), "││ line 70003                │");
  EXPECT_EQ(trimmed_row(s, 7), "│                            │");
}
