/*
 * Paints the panel overlay into an in-memory frame and checks the result as text, as styles and as
 * stored snapshots. Drawing also writes back to the model: it records the close chip's rectangle
 * and a clickable rectangle for rows it shows, each with its row index. Tests that read these must
 * paint first, and must paint again after changing the panel. The secret tests search the painted
 * lines, so what counts is what reaches the screen and not what the model holds.
 */
#include "slash/panel_overlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using model::AppModel;
using model::PanelRow;

namespace {

// The model is not const because drawing stores the click rectangles in it.
PaintSnapshot paint(AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { panel_overlay::draw_panel_overlay(f, m); });
}

// Two groups of two rows, with the secret row at index 2 selected. The locale is fixed because the
// tests compare English text.
AppModel settings() {
  AppModel m = frozen_model();
  m.locale = "en";
  m.panel.id = "settings";
  m.panel.title = "Settings";
  m.panel.subtitle = "provider · model";
  m.panel.rows = {
      PanelRow{"model", "Model", "gpt-x", "cycle", "General", "", ""},
      PanelRow{"edit:base", "Base URL", "https://api.example", "edit", "General", "", ""},
      PanelRow{"apiKey", "API key", "sk-live-0123456789", "edit", "Credentials", "paste a key", ""},
      PanelRow{"note", "Stored in", "~/.quorle", "info", "Credentials", "", ""},
  };
  m.panel.selected = 2;
  m.panel_overlay = true;
  return m;
}

}  // namespace

TEST(PanelOverlay, SecretRowMaskedWhetherEditedOrNot) {
  AppModel m = settings();
  const PaintSnapshot shown = paint(m, 80, 24);
  test_support::expect_snapshot("slash", "panel_overlay_secret_80x24", snapshot_text(shown));
  // Searches each painted line, so the value may not leak through a title, hint or footer either.
  for (const auto& r : shown.rows) EXPECT_EQ(r.find("sk-live"), std::string::npos) << r;

  m.begin_panel_row_edit(m.panel.rows[2]);
  // Writes the buffer directly, bypassing the keys, since only the drawing is under test.
  m.panel_edit->buffer = "hunter2";
  const PaintSnapshot editing = paint(m, 80, 24);
  test_support::expect_snapshot("slash", "panel_overlay_secret_editing_80x24", snapshot_text(editing));
  for (const auto& r : editing.rows) {
    EXPECT_EQ(r.find("hunter2"), std::string::npos) << r;
    EXPECT_EQ(r.find("7 chars"), std::string::npos) << r;  // not even its length
  }
}

// The palette's own rows show their keys, even where the id reads like a
// secret's ("shortcut:keys").
TEST(PanelOverlay, PaletteRowsShowTheirKeys) {
  AppModel m = frozen_model();
  m.open_command_palette();
  m.panel_overlay = true;
  const PaintSnapshot shown = paint(m, 80, 30);
  bool found = false;
  for (const auto& r : shown.rows) {
    EXPECT_EQ(r.find("••"), std::string::npos) << r;
    // The label and its key must share one line; finding them on different lines would not count.
    if (r.find("Keyboard shortcuts") != std::string::npos) found = r.find("Ctrl+X") != std::string::npos;
  }
  EXPECT_TRUE(found) << snapshot_text(shown);
}

TEST(PanelOverlay, BoxSizeCloseChipAndRowTargets) {
  AppModel m = settings();
  // Two rows are kept and one is added below. Clearing the groups removes the headings, so the box
  // height depends on the three rows alone.
  m.panel.rows.resize(2);
  m.panel.rows[0].group.clear();
  m.panel.rows[1].group.clear();
  m.panel.rows.push_back(PanelRow{"x", "X", "", "action", "", "", ""});
  m.panel.selected = 0;
  paint(m, 200, 50);
  ASSERT_TRUE(m.panel_close_rect);
  // 96 wide, 3 rows + 7 high, centred.
  EXPECT_EQ(*m.panel_close_rect, (termui::Rect{52 + 96 - 3 - 3, 20, 5, 1}));
  ASSERT_EQ(m.panel_row_targets.size(), 3u);
  // The first row sits 3 lines below the top of the box and leaves one column free on each side: x
  // = 52 + 1, width = 96 - 2.
  EXPECT_EQ(m.panel_row_targets[0], (std::pair<termui::Rect, std::size_t>{{53, 23, 94, 1}, 0}));

  m.panel.filter = "nothing matches";
  const PaintSnapshot none = paint(m, 70, 20);
  // The earlier paint left three targets. A paint that shows no rows has to empty the list, or
  // clicks would still reach rows that are gone.
  EXPECT_TRUE(m.panel_row_targets.empty());
  bool notice = false;
  for (const auto& r : none.rows) notice |= r.find("  No matching settings") != std::string::npos;
  EXPECT_TRUE(notice);
}

// At three lines per row, the 9-line body holds about three rows. Scrolling must therefore count
// lines and not rows, or row 30 would fall below the visible part.
TEST(PanelOverlay, TheSelectedRowStaysInSightBelowHeadings) {
  AppModel m = settings();
  m.panel.rows.clear();
  for (int i = 0; i < 40; ++i)
    m.panel.rows.push_back(PanelRow{"r" + std::to_string(i), "Row " + std::to_string(i), "", "action",
                                    "Group " + std::to_string(i), "", ""});
  m.panel.selected = 30;
  paint(m, 80, 20);  // a body of 9 lines: every row brings a heading and a blank line
  bool shown = false;
  // A target carries the index into the full row list, so row 30 is looked up by number and not by
  // its place on screen.
  for (const auto& [rect, index] : m.panel_row_targets) shown |= index == 30;
  EXPECT_TRUE(shown);
  const PaintSnapshot s = paint(m, 80, 20);
  test_support::expect_snapshot("slash", "panel_overlay_groups_80x20", snapshot_text(s));
}

// Once a filter is typed its letters are text: header and legend say so, and
// a value being replaced by typing shows selected.
TEST(PanelOverlay, FilterTypingAndAReplacedValue) {
  const auto has_row = [](const PaintSnapshot& s, std::string_view text) {
    for (const auto& r : s.rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  };
  // The narrow width leaves less room for the legend, yet both the filter text and the typing hint
  // must survive there.
  for (const std::uint16_t width : {80, 50}) {
    AppModel m = settings();
    m.panel.typing_filter = true;
    m.panel.filter = "ba";
    const PaintSnapshot s = paint(m, width, 24);
    EXPECT_TRUE(has_row(s, " / ba▌")) << width;
    EXPECT_TRUE(has_row(s, " type to filter  ·  ↑↓")) << width;
    // While letters are text, the legend must not offer j and k as movement keys.
    EXPECT_FALSE(has_row(s, "j k")) << width;
  }
  AppModel m = settings();
  m.panel.selected = 1;
  m.begin_panel_row_edit(m.panel.rows[1]);
  const PaintSnapshot s = paint(m, 80, 24);
  EXPECT_TRUE(has_row(s, "https://api.example▌")) << snapshot_text(s);
  EXPECT_TRUE(has_row(s, "typing replaces  ·  Backspace edits")) << snapshot_text(s);
  // Styles are kept apart from the characters, so the selected look can't be seen in the text rows
  // and is searched for here.
  EXPECT_NE(s.styles.find("reversed"), std::string::npos) << snapshot_text(s);
}
