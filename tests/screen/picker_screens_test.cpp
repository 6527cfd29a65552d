// The resume and project pickers as a terminal shows them.

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "screen/draw.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

namespace {

model::ResumeItem item(std::string id, std::string title, std::string project, std::string preview = "",
                       std::string source = "quorle") {
  model::ResumeItem it;
  it.id = std::move(id);
  it.title = std::move(title);
  it.project = std::move(project);
  it.preview = std::move(preview);
  it.source = std::move(source);
  it.when = "2h ago";
  return it;
}

class PickerScreens : public ::testing::Test {
 protected:
  env::ScopedFake env_{{{"HOME", "/home/u"}}};
  model::AppModel m = frozen_model();

  void SetUp() override {
    m.locale = "en-US";
    m.cwd = "/home/u/app";
  }

  PaintSnapshot paint(std::uint16_t w, std::uint16_t h) {
    m.width = w;
    m.height = h;
    return paint_frame(w, h, [&](termui::Frame& f) { screen::draw(f, m); });
  }

  static std::string text(const PaintSnapshot& s) {
    std::string out;
    for (std::size_t i = 0; i < s.rows.size(); ++i) out += trimmed_row(s, i) + "\n";
    return out;
  }
};

TEST_F(PickerScreens, ResumePickerGroupsRowsAndShowsStatus) {
  // The last title would set the window title if it reached the terminal raw.
  m.resume_items = {item("a1", "fix login", "app", "the login form\nfails"), item("b2", "add tests", "app"),
                    item("c3", "port docs", "site", "/x/.cursor/chat.json"),
                    item("d4", "\x1b]0;pwned\x07title", "unknown", "", "claude")};
  m.show_resume_picker();
  m.resume_selected = 1;
  const auto s = paint(72, 16);
  test_support::expect_snapshot("screen", "resume_72x16_en", text(s) + "--\n" + s.styles);
  // One hit per painted row, inside the frame; the hidden preview still
  // takes a line in the window but not in the hit.
  ASSERT_EQ(m.home_item_rects.size(), 4u);
  for (const auto& [rect, index] : m.home_item_rects) {
    EXPECT_GE(rect.y, 4u);
    EXPECT_LT(rect.bottom(), 16u - 2u);
    const std::string& title = m.resume_items[index].title;
    EXPECT_NE(s.rows[rect.y].find(title.substr(title.size() - 4)), std::string::npos) << index;
  }
  EXPECT_EQ(m.home_item_rects[0].first.height, 2u);
  EXPECT_EQ(m.home_item_rects[2].first.height, 1u);
}

TEST_F(PickerScreens, ResumePickerScrollsToTheSelectionAndClicksOnlyVisibleRows) {
  for (int i = 0; i < 20; ++i) m.resume_items.push_back(item("id" + std::to_string(i), "task " + std::to_string(i), "app"));
  m.show_resume_picker();
  m.resume_selected = 12;
  const auto s = paint(60, 15);  // 10 list lines inside the frame... less the footer
  bool selected_painted = false;
  for (const auto& [rect, index] : m.home_item_rects) {
    EXPECT_LT(rect.bottom(), 15u - 2u);
    if (index == 12) selected_painted = s.rows[rect.y].find("▸ > task 12") != std::string::npos;
  }
  EXPECT_TRUE(selected_painted);
}

TEST_F(PickerScreens, ResumePickerEmptyStates) {
  m.show_resume_picker();
  auto s = paint(60, 12);
  EXPECT_NE(text(s).find("Loading… or no sessions found"), std::string::npos);
  EXPECT_TRUE(m.home_item_rects.empty());
  m.resume_items = {item("a1", "fix login", "app")};
  m.resume_search_text = "zzz";
  s = paint(60, 12);
  EXPECT_NE(text(s).find("No match for search · edit / or esc clear"), std::string::npos);
}

TEST_F(PickerScreens, TheDeleteQuestionShowsWholeForAsLongAsItIsArmed) {
  m.resume_items = {item("a1", "rework the session store so that every write is journalled", "app")};
  m.show_resume_picker();
  input::handle_key(m, termui::KeyEvent{termui::KeyCode(termui::Key::Delete)});
  ASSERT_TRUE(m.resume_pending_delete);
  // Something else takes the status line meanwhile: the question stays, its
  // keys in view at 80 columns however long the title.
  m.status = "agent closed";
  const auto armed = paint(80, 24);
  EXPECT_EQ(trimmed_row(armed, 23), "  delete «rework the session stor…» permanently? press y to confirm · esc cancel");
  // The next key that is not y withdraws it, and the footer says so.
  input::handle_key(m, termui::KeyEvent{termui::KeyCode(termui::Key::Down)});
  EXPECT_FALSE(m.resume_pending_delete);
  const auto after = paint(80, 24);
  EXPECT_EQ(trimmed_row(after, 23), "  delete cancelled · ↑↓ · Del delete · enter · esc");
}

TEST_F(PickerScreens, ProjectPickerRowsHitsAndStatus) {
  m.project_pick.rows = {{"~/app  (current)", "/home/u/app", "", 0},
                         {"lib  ~/lib", "/home/u/lib", "3h ago", 1},
                         {"Don't ask me again", "", "Always start in the current directory (reset in pager-ui.json)", 2},
                         {"Type a path…", "", "", 3}};
  m.screen = Screen::ProjectPick;
  m.project_pick.selected = 3;
  m.project_pick.typing = true;
  m.project_pick.typed_path = "/srv/x";
  m.status = "not a directory · /srv/x";
  auto s = paint(60, 14);
  test_support::expect_snapshot("screen", "project_pick_60x14_en", text(s) + "--\n" + s.styles);
  ASSERT_EQ(m.home_item_rects.size(), 4u);
  EXPECT_EQ(m.home_item_rects[1].first, (termui::Rect{0, 5, 60, 1}));

  // Short: the list scrolls to the selection and only painted rows click.
  for (int i = 0; i < 12; ++i) m.project_pick.rows.insert(m.project_pick.rows.begin() + 1, {"d", "/d", "", 1});
  m.project_pick.selected = 15;
  s = paint(60, 12);
  ASSERT_EQ(m.home_item_rects.size(), 6u);
  EXPECT_EQ(m.home_item_rects.back().second, 15u);
  EXPECT_NE(s.rows[m.home_item_rects.back().first.y].find("(●) 16. Type path: /srv/x▌"), std::string::npos);
}

// The working project's sessions come first, each project's together, the
// ones of no known project last; the header names what f cycles and its
// hint wraps rather than being cut, at every width.
TEST_F(PickerScreens, ResumePickerGroupsByProjectAtEveryWidth) {
  m.resume_items = {item("s1", "tune the site", "site"), item("o1", "old chat", "Other"),
                    item("a1", "fix login", "app"), item("s2", "site again", "site"), item("a2", "add tests", "")};
  m.show_resume_picker();
  for (const std::uint16_t w : {80, 100, 200}) {
    const auto s = paint(w, 20);
    if (w == 80) test_support::expect_snapshot("screen", "resume_groups_80x20_en", text(s) + "--\n" + s.styles);
    // Group lines: one word inside the frame, no "> " of a row.
    std::vector<std::string> seen;
    for (std::size_t y = 4; y < 16; ++y) {
      const std::string row = trimmed_row(s, y);
      if (!row.starts_with("│ ") || row.find("> ") != std::string::npos) continue;
      const std::string inner = row.substr(std::string("│ ").size());
      if (const std::string word = inner.substr(0, inner.find(' ')); !word.empty()) seen.push_back(word);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"app", "site", "Other"})) << w;
    EXPECT_TRUE(trimmed_row(s, 0).ends_with("All sources  f")) << w;
    const std::string hint = trimmed_row(s, 1) + " " + trimmed_row(s, 2);
    for (const char* piece : {"/ search", "enter open", "Ctrl+P switch project", "foreign → resume brief"})
      EXPECT_NE(hint.find(piece), std::string::npos) << w << ": " << piece << " in " << hint;
    EXPECT_EQ(trimmed_row(s, 2).empty(), w >= 100) << w;
  }
  // Keys act on the rows in the order shown.
  ASSERT_EQ(m.filtered_resume_item_indices(), (std::vector<std::size_t>{2, 4, 0, 3, 1}));
}

// One key line for the mode the picker is in, and hints as long as the row
// allows: a status that only repeats the keys is not shown twice.
TEST_F(PickerScreens, ProjectPickerKeysOnceAndHintsAtEveryWidth) {
  m.show_project_pick();
  m.project_pick.rows = {
      {"~/app  (current)", "/home/u/app", "", 0},
      {"Don't ask me again", "", "Always start in the current directory (reset in pager-ui.json)", 2},
      {"Type a path…", "", "", 3}};
  for (const std::uint16_t w : {80, 100, 200}) {
    const auto s = paint(w, 14);
    const std::string row = trimmed_row(s, 5);
    EXPECT_TRUE(row.starts_with(" ( ) 2. Don't ask me again  Always start")) << row;
    EXPECT_EQ(row.ends_with("(reset in pager-ui.json)"), w >= 100) << w << ": " << row;
    EXPECT_EQ(trimmed_row(s, 12), "  ↑/↓ navigate · y/Enter submit · z type path · Esc back") << w;
    EXPECT_EQ(trimmed_row(s, 13), "") << w;
  }
  m.project_pick.selected = 2;
  m.project_pick.typing = true;
  m.status = "type absolute path · Enter open · Esc cancel";
  const auto s = paint(80, 14);
  EXPECT_EQ(trimmed_row(s, 12), "  type absolute path · Enter open · Esc cancel");
  EXPECT_EQ(trimmed_row(s, 13), "");
}

}  // namespace
