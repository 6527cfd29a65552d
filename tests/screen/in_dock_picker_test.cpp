#include "screen/in_dock_picker.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

using model::AppModel;

namespace {

PaintSnapshot paint(const AppModel& m, std::uint16_t w, std::uint16_t h) {
  return paint_frame(w, h, [&](termui::Frame& f) { in_dock_picker::paint_quick_open(f, m, f.area()); });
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
  EXPECT_NE(trimmed_row(s, 0).find(" open file  0/0  ·"), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 1), "  ⌕ (type to filter…)");
  EXPECT_EQ(trimmed_row(s, 2), "    no matches · try another query");

  // A name holding an escape sequence shows as text: no byte of it acts.
  m.quick_open_hits = {{"@evil\x1b[2Jname", "evil\x1b[2Jname\a", "path"}};
  s = paint(m, 60, 4);
  EXPECT_EQ(trimmed_row(s, 2), "  ▎ evil[2Jname");
}
