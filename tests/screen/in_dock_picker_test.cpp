/*
 * Checks the three lists drawn in the dock, quick open, rewind and completion, by painting each
 * into a small off-screen frame and reading back its rows of text and cell styles. Each test
 * starts from frozen_model(), sets the fields its case needs and paints; a second paint after a
 * change shows the next case. Row 0 holds the title in all three lists, so the frame height
 * decides how many entries fit and where the window over a long list starts. Some frames are also
 * held against a named snapshot, so a wanted change in the drawing touches both the snapshot and
 * the row checks.
 */
#include "screen/in_dock_picker.hpp"

#include <gtest/gtest.h>

#include <string>

#include "journal/model_esc_rewind.hpp"

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using model::AppModel;

namespace {

// Like the two helpers below, it gives the painter the whole frame as its area, so the row and
// column numbers in the tests count from the painter's own top left corner.
PaintSnapshot paint(const AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { in_dock_picker::paint_quick_open(f, m, f.area()); });
}

PaintSnapshot paint_rewind(const AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { in_dock_picker::paint_esc_rewind(f, m, f.area()); });
}

PaintSnapshot paint_popup(const AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { in_dock_picker::paint_completion_popup(f, m, f.area()); });
}

// `n` turns, newest first: "turn n" down to "turn 1".
AppModel rewind_model(std::size_t n, const char* locale = "en") {
  AppModel m = frozen_model();
  m.locale = locale;
  m.esc_rewind_open = true;
  // Counting down puts the newest turn at index 0, so index i holds turn n - i: with n = 30, index
  // 20 is turn 10.
  for (std::size_t i = n; i > 0; --i) {
    model_esc_rewind::EscRewindItem item;
    item.label = "turn " + std::to_string(i);
    item.prompt_text = item.label;
    m.esc_rewind_items.push_back(item);
  }
  return m;
}

}  // namespace

TEST(QuickOpenList, WindowAroundTheSelectionAndTitleCount) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.file_quick_open = true;
  m.quick_open_query = "src";
  for (int i = 0; i < 20; ++i) {
    const std::string p = "@src/f" + std::to_string(i) + ".cpp";
    m.quick_open_hits.push_back({p, p, "path"});
  }
  // The selection stays in the middle of the window: with 5 rows and index 12 the window starts at
  // 12 - 2 = 10, so rows 2 to 6 show f10 to f14. The title counts from one, hence 13/20.
  m.quick_open_index = 12;
  const PaintSnapshot s = paint(m, 70, 8);  // 5 rows of hits
  test_support::expect_snapshot("screen", "quick_open_70x8", snapshot_text(s));
  EXPECT_NE(trimmed_row(s, 0).find(" open file  13/20  ·  ↑↓  ·  Enter @path  ·  Esc "), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  ⌕ src");
  EXPECT_EQ(trimmed_row(s, 2), "    @src/f10.cpp");
  EXPECT_EQ(trimmed_row(s, 4), "  ▎ @src/f12.cpp");
  EXPECT_EQ(trimmed_row(s, 6), "    @src/f14.cpp");
}

TEST(QuickOpenList, NoHitsAndFileNamesWithControlCharacters) {
  AppModel m = frozen_model();
  m.locale = "en";
  m.file_quick_open = true;
  PaintSnapshot s = paint(m, 60, 4);
  // Positions count from one elsewhere, but an empty list has to read 0/0 and not 1/0.
  EXPECT_NE(trimmed_row(s, 0).find(" open file  0/0  ·"), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  ⌕ (type to filter…)");
  EXPECT_EQ(trimmed_row(s, 2), "    no matches · try another query");

  // A name holding an escape sequence shows as text: no byte of it acts.
  m.quick_open_hits = {{"@evil\x1b[2Jname", "evil\x1b[2Jname\a", "path"}};
  s = paint(m, 60, 4);
  // The ESC and BEL bytes are dropped while the printable rest, "[2J", stays. The row shows the
  // second field of the hit, which is why the "@" of the first is absent.
  EXPECT_EQ(trimmed_row(s, 2), "  ▎ evil[2Jname");
}

TEST(QuickOpenList, JapaneseUsesTheEnglishTexts) {
  AppModel m = frozen_model();
  m.locale = "ja-JP";
  m.quick_open_hits = {{"@a.txt", "a.txt", "path"}};
  const PaintSnapshot s = paint(m, 60, 4);
  EXPECT_NE(trimmed_row(s, 0).find(" open file  1/1  ·  ↑↓  ·  Enter @path  ·  Esc "), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  ⌕ (type to filter…)");
  EXPECT_EQ(trimmed_row(s, 2), "  ▎ a.txt");
}

TEST(RewindPicker, LongListIsCentredOnTheHighlightWithACounter) {
  AppModel m = rewind_model(30);
  // The window runs from index 16 to 25, with four turns above the highlight and five below, since
  // ten rows have no exact middle.
  m.esc_rewind_cursor = 20;
  const PaintSnapshot s = paint_rewind(m, 80, 12);  // 10 turn rows
  test_support::expect_snapshot("screen", "rewind_list_80x12", snapshot_text(s));
  EXPECT_NE(trimmed_row(s, 0).find(" Rewind to which turn?  21/30  ·  ↑↓ Enter  Esc "), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  · turn 14");  // index 16
  EXPECT_EQ(trimmed_row(s, 5), "  · turn 10");  // index 20, highlighted
  // The highlighted row carries the same "·" as its neighbours, so its style alone sets it apart.
  // Column 4 is the first letter of the label, compared on rows 5 and 4.
  EXPECT_NE(s.style_at(4, 5), s.style_at(4, 4));
  EXPECT_EQ(trimmed_row(s, 10), "  · turn 5");  // index 25
  EXPECT_EQ(trimmed_row(s, 11), "");
}

TEST(RewindPicker, ShortListNarrowAndEveryTurnOnItsFirstLine) {
  AppModel m = rewind_model(3, "zh-CN");
  // Index 1 is turn 2: its label is cut at the line break, so turn 1 still lands on row 3. Index 2
  // is turn 1, whose row gets the number of edited files added.
  m.esc_rewind_items[1].label = "first line\nsecond line";
  m.esc_rewind_items[2].edited_files = 2;
  const PaintSnapshot s = paint_rewind(m, 36, 5);
  test_support::expect_snapshot("screen", "rewind_list_36x5_zh", snapshot_text(s));
  // All three turns fit under the title, so it leaves out the position that the long list shows as
  // 21/30.
  EXPECT_NE(trimmed_row(s, 0).find(" 回退到哪一轮？  ·  ↑↓ Enter  Esc"), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  · turn 3");  // the newest turn, highlighted
  EXPECT_EQ(trimmed_row(s, 2), "  · first line");
  EXPECT_EQ(trimmed_row(s, 3), "  · turn 1 · 2 files");
}

TEST(RewindPicker, ConfirmStepDrawsTheTurnAndEveryOption) {
  struct Case {
    const char* locale;
    const char* title;
    const char* heading;
    const char* third;
  } cases[] = {
      {"en", " confirm  3/5  ·  ↑↓ pick  ·  Enter/y  ·  Esc cancel ",
       "  restore to this point:", "  ▎ Restore code only (journal unchanged · writes workspace)"},
      {"zh-CN", " 确认  3/5  ·  ↑↓ 选择  ·  Enter/y 执行  ·  Esc 取消 ", "  恢复到此条：",
       "  ▎ 仅恢复代码（日记不动 · 会改工作区）"},
      {"ja-JP", " 確認  3/5  ·  ↑↓  ·  Enter/y  ·  Esc ",
       "  この地点へ復元:", "  ▎ コードのみ復元（会話はそのまま · 作業ツリー変更）"},
  };
  for (const auto& c : cases) {
    AppModel m = rewind_model(4, c.locale);
    m.esc_rewind_cursor = 1;
    // Setting this field turns the same painter from the list to the confirm step. It is the
    // zero-based option: 2 marks the third one, on row 3 + 2 = 5, and the title reads 3/5.
    m.esc_rewind_confirm = 2;
    const PaintSnapshot s = paint_rewind(m, 100, 8);
    EXPECT_NE(trimmed_row(s, 0).find(c.title), std::string::npos) << trimmed_row(s, 0);
    EXPECT_EQ(trimmed_row(s, 1), "  → turn 3");
    EXPECT_EQ(trimmed_row(s, 2), c.heading);
    EXPECT_EQ(trimmed_row(s, 5), c.third);
    // The title, the turn, the heading and five options fill the eight rows exactly, so a blank
    // row means that an option was lost.
    for (std::uint16_t y = 3; y < 8; ++y) EXPECT_FALSE(trimmed_row(s, y).empty()) << c.locale << " row " << y;
  }
  AppModel m = rewind_model(4);
  m.esc_rewind_cursor = 9;  // past the list
  m.esc_rewind_confirm = 0;
  const PaintSnapshot s = paint_rewind(m, 70, 8);
  test_support::expect_snapshot("screen", "rewind_confirm_70x8", snapshot_text(s));
  // Four turns have no index 9, so an ellipsis stands in for the label and the options are still
  // drawn.
  EXPECT_EQ(trimmed_row(s, 1), "  → …");
  EXPECT_EQ(trimmed_row(s, 3), "  ▎ ★ Truncate conversation only (recommended · no file restore)");
  EXPECT_EQ(trimmed_row(s, 7), "    Cancel");
}

TEST(CompletionPopup, ScrollsSoTheHighlightIsTheLastRow) {
  AppModel m = frozen_model();
  for (int i = 0; i < 12; ++i) {
    m.completions.push_back("/cmd" + std::to_string(i) + " ");
    // The last two commands get no label, which the narrow case below depends on.
    if (i < 10) m.completion_labels.push_back("/cmd" + std::to_string(i) + "  · label");
  }
  m.completion_index = 8;
  PaintSnapshot s = paint_popup(m, 70, 7);  // 6 rows
  test_support::expect_snapshot("screen", "completion_popup_70x7", snapshot_text(s));
  EXPECT_NE(trimmed_row(s, 0).find(" /  9/12  ·  ↑↓ enter  esc "), std::string::npos);
  // The window scrolls just far enough to show the highlight: 8 - 6 + 1 = 3, so /cmd3 comes first
  // and /cmd8 last.
  EXPECT_EQ(trimmed_row(s, 1), "    /cmd3  · label");
  EXPECT_EQ(trimmed_row(s, 6), "  ▎ /cmd8  · label");

  // Past the labels the insert texts show; a narrow band clips the rows.
  m.completion_index = 11;
  s = paint_popup(m, 12, 5);
  test_support::expect_snapshot("screen", "completion_popup_12x5", snapshot_text(s));
  // Four rows fit here, so the window starts at 11 - 4 + 1 = 8 and the two commands without a
  // label fall on rows 3 and 4.
  EXPECT_EQ(trimmed_row(s, 3), "    /cmd10");
  EXPECT_EQ(trimmed_row(s, 4), "  ▎ /cmd11");

  // Every row shown: the count alone.
  m.completions.resize(3);
  // The index was 11 and has to come back into the shortened list. The ten labels stay as they
  // were, so the count of 3 can come from the completions alone.
  m.completion_index = 0;
  s = paint_popup(m, 60, 5);
  EXPECT_NE(trimmed_row(s, 0).find(" /  3  ·  ↑↓ enter  esc "), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  ▎ /cmd0  · label");

  // A file name from the disk holding an escape sequence shows as text.
  m.completions = {"@evil\x1b[2Jname"};
  m.completion_labels = {"@evil\x1b[2Jname\a"};
  s = paint_popup(m, 60, 3);
  EXPECT_EQ(trimmed_row(s, 1), "  ▎ @evil[2Jname");
}
