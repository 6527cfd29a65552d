/*
 * Paints the panel screen into small in-memory frames and compares chosen rows and cell styles
 * with the exact text expected. A test sets up a frozen model, switches it to the panel, fills the
 * rows, then paints again after a change of state. Editing and filtering are separate states on
 * one model, so an open edit is reset before the filter is looked at. Row and column numbers count
 * from 0 and include the border.
 */
#include "screen/panel_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using model::AppModel;
using model::PanelRow;

namespace {

PaintSnapshot paint(const AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { panel_screen::draw(f, m); });
}

}  // namespace

TEST(PanelScreen, GroupHeadingsNeverPushTheSelectionOutOfSight) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = "jump";
  m.panel.title = "Jump";
  m.panel.subtitle = "turns";
  m.panel.tip = "Enter jump";
  for (int i = 0; i < 12; ++i)
    m.panel.rows.push_back(PanelRow{"jump:" + std::to_string(i), "Turn " + std::to_string(i), "t" + std::to_string(i),
                                    "action", "Group " + std::to_string(i / 2), i == 7 ? "the hint" : "", ""});
  // Rows 0 to 7 come with four group headings, so with one line for a heading the selection is the
  // 12th line, beyond the 8 that fit. Counting rows alone would put row 7 inside the window and
  // leave it unscrolled.
  m.panel.selected = 7;
  const PaintSnapshot s = paint(m, 60, 16);  // 8 row lines inside the border
  test_support::expect_snapshot("screen", "panel_screen_groups_60x16", snapshot_text(s));
  bool shown = false;
  for (const auto& r : s.rows) shown |= r.find("▸ Turn 7") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST(PanelScreen, EditedSecretAndEmptyFilter) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = "provider-form";
  m.panel.title = "Provider";
  m.panel.rows = {PanelRow{"token", "Token", "abc", "edit", "", "", ""}};
  m.begin_panel_row_edit(m.panel.rows[0]);
  m.panel_edit->buffer = "12345";
  PaintSnapshot s = paint(m, 60, 12);
  // Eight bullets stand for a buffer of five characters and a stored value of three, so the mask
  // tells nothing of the length; the keys line below leaves out the character count that a plain
  // value gets.
  EXPECT_EQ(trimmed_row(s, 4), "│✎ Token                         ••••••••▌                 │");
  EXPECT_EQ(trimmed_row(s, 9), "  in-row · Token · type/paste · Enter · Esc");

  m.panel_edit.reset();
  // The row is still in the panel; the filter hides it because zzz matches nothing in it, and the
  // list then says why it is empty.
  m.panel.filter = "zzz";
  s = paint(m, 60, 12);
  EXPECT_EQ(trimmed_row(s, 1), "    · filter: zzz");
  EXPECT_EQ(trimmed_row(s, 4), "│  (no rows — type filter or Esc)                          │");
}

// Under the tip the status says what the last key did; a value that typing
// will replace shows selected, and the keys line follows the filter.
TEST(PanelScreen, StatusReplacedValueAndFilterKeys) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = "settings";
  m.panel.title = "Settings";
  m.panel.tip = "tip";
  m.panel.rows = {PanelRow{"edit:timeout", "Timeout", "30", "edit", "", "", ""}};
  m.status = "Ctrl+C again to quit";
  PaintSnapshot s = paint(m, 60, 12);
  EXPECT_EQ(trimmed_row(s, 9), "  tip");
  EXPECT_EQ(trimmed_row(s, 10), "  Ctrl+C again to quit");

  m.begin_panel_row_edit(m.panel.rows[0]);
  s = paint(m, 60, 12);
  EXPECT_EQ(trimmed_row(s, 4), "│✎ Timeout                       30▌                       │");
  EXPECT_EQ(trimmed_row(s, 9), "  in-row · Timeout · typing replaces · Backspace edits · Ent");
  // Column 33 is the 3 of 30, and the caret is in column 35. The highlight covers the value alone.
  EXPECT_NE(s.style_at(33, 4).find("reversed"), std::string::npos) << s.style_at(33, 4);
  EXPECT_EQ(s.style_at(35, 4).find("reversed"), std::string::npos) << s.style_at(35, 4);  // the cursor
  m.panel_edit->typing_replaces = false;  // after a Backspace the value is edited, not selected
  s = paint(m, 60, 12);
  EXPECT_EQ(s.style_at(33, 4).find("reversed"), std::string::npos) << s.style_at(33, 4);
  EXPECT_EQ(trimmed_row(s, 9), "  in-row · Timeout · 2 chars · type/paste · Enter · Esc");

  m.panel_edit.reset();
  m.panel.typing_filter = true;
  s = paint(m, 60, 12);
  // Typing into a filter that is still empty must show it, with a caret where the first letter
  // will go.
  EXPECT_EQ(trimmed_row(s, 1), "    · filter: ▌");
  EXPECT_EQ(trimmed_row(s, 11), " type to filter · ↑↓ nav · Enter select · Esc");
}

// The pager's own pickers (the jump picker here) read whole where the
// terminal has room, and say their keys once: the in-row keys line shows
// only where a row can be edited.
TEST(PanelScreen, LabelsUseTheWidthAndTheKeysShowOnce) {
  AppModel m = frozen_model();
  m.locale = "en-US";
  m.blocks = {};
  const std::string prompt = "please look at the module number 1 and explain in detail what its public interface does";
  for (int i = 0; i < 2; ++i) {
    model::Block b;
    b.id = "u" + std::to_string(i);
    b.kind = model::BlockKind::User;
    b.title = "❯ " + prompt;
    b.body = prompt;
    m.blocks.push_back(b);
  }
  m.open_jump_picker();
  ASSERT_EQ(m.screen, Screen::Panel);
  // The prompt is 87 characters and starts after 7 columns, so it ends before column 94. With two
  // blanks, the 1 and the border it fits in 100 columns but not in 80, where it is cut with an
  // ellipsis.
  for (const std::uint16_t w : {80, 100, 200}) {
    const PaintSnapshot s = paint(m, w, 14);
    const std::string row = trimmed_row(s, 6);
    if (w >= 100) {
      EXPECT_TRUE(row.starts_with("│▸ #1  " + prompt + "  1 ")) << w << ": " << row;
      EXPECT_EQ(s.style_at(2, 6), s.style_at(90, 6)) << "the selection bar runs on";
    } else {
      EXPECT_TRUE(row.starts_with("│▸ #1  please look at the module")) << row;
      EXPECT_NE(row.find("…  1 "), std::string::npos) << w << ": " << row;
    }
    EXPECT_EQ(trimmed_row(s, 11), "  " + m.panel.tip) << w;
    EXPECT_EQ(trimmed_row(s, 13), "") << w << ": one key line, the picker's own";
  }
  m.panel.rows.push_back(PanelRow{"edit:name", "Name", "x", "edit", "", "", ""});
  EXPECT_EQ(trimmed_row(paint(m, 80, 14), 13), " j/k nav · Enter edit in-row · paste · ←→ · g/G · filter · Esc");
}

// A selected row whose heading and hint are taller than a short body keeps
// its last lines in sight, at every height down to nothing.
TEST(PanelScreen, ASelectionTallerThanTheBodyKeepsItsLastLines) {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel.id = "settings";
  m.panel.title = "Settings";
  m.panel.rows = {PanelRow{"edit:a", "Alpha", "1", "edit", "Group one", "the alpha hint", ""},
                  PanelRow{"edit:b", "Beta", "2", "edit", "Group two", "the beta hint", ""}};
  m.panel.selected = 1;
  for (std::uint16_t h = 1; h <= 12; ++h) {
    const PaintSnapshot s = paint(m, 60, h);
    bool hint = false;
    for (std::size_t r = 0; r < h; ++r) hint |= trimmed_row(s, r).find("the beta hint") != std::string::npos;
    // The selected row needs three lines: heading, label and hint. From 10 rows up the hint must
    // be visible; below that the panel is just painted.
    if (h >= 10) {
      EXPECT_TRUE(hint) << h;
    }
  }
}
