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
