/*
 * Paints the home screen at many sizes and checks rows, colours, click rectangles and the cursor.
 * Each test changes the fixture's model, paints it through `screen::draw`, and reads the result as
 * text rows and cell styles. Drawing also writes the click rectangles back into the model, so they
 * are valid only after a paint. Stored snapshots guard the whole look, while the other tests pin
 * single rules: the layout chosen for a size, scrolling, label widths, fallback texts and
 * language.
 */
#include "screen/home_screen.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"
#include "screen/draw.hpp"
#include "support/model_fixture.hpp"
#include "support/paint_snapshot.hpp"
#include "support/snapshot.hpp"

namespace {

// Style strings are compared as text, so these hold only the foreground part and each check
// appends the rest.
const char* const kGold = "fg=#ffc83c";
const char* const kCyan = "fg=#58c4dc";

class HomeScreen : public ::testing::Test {
 protected:
  // Declared before the model, so the fake HOME is already in place when the model is built. It is
  // also what turns "/home/u/app" into "~/app" on screen.
  env::ScopedFake env_{{{"HOME", "/home/u"}}};
  model::AppModel m = frozen_model();

  // Also called by hand where a test replaces the model, since a fresh one lacks these two
  // settings.
  void SetUp() override {
    m.compact = false;
    m.screen = Screen::Home;
  }

  // The model and the frame must be given the same size: the layout is checked against the frame's
  // rows. The model is captured by reference, so what drawing stores in it can be read afterwards.
  PaintSnapshot paint(std::uint16_t w, std::uint16_t h) {
    m.width = w;
    m.height = h;
    return paint_frame(w, h, [&](termui::Frame& f) { screen::draw(f, m); });
  }

  // Each row ends in a newline once its trailing blanks are gone, so a needle that ends in "\n"
  // matches only at the end of a row.
  static std::string text(const PaintSnapshot& s) {
    std::string out;
    for (std::size_t i = 0; i < s.rows.size(); ++i) out += trimmed_row(s, i) + "\n";
    return out;
  }

  static bool has(const PaintSnapshot& s, std::string_view needle) { return text(s).find(needle) != std::string::npos; }

  // The first row holding `needle`.
  static std::size_t row_of(const PaintSnapshot& s, std::string_view needle) {
    for (std::size_t i = 0; i < s.rows.size(); ++i)
      if (s.rows[i].find(needle) != std::string::npos) return i;
    return std::string::npos;
  }

  // A signed-in user on the official route with a model and a workspace.
  void populate() {
    m.home_version = "v2.4.0";
    m.home_latest_version = "2.5.0";
    m.home_update_status = "available";
    m.cwd = "/home/u/src/app";
    m.account_logged_in = true;
    m.account_display = "dev@example.com";
    m.account_plan_id = "pro";
    m.route_track = "official";
    m.official_label = "◆ Quorle Cloud";
    m.route.profile_name = "cloud";
    m.route.model = "q-large";
  }
};

// Rows and style dump at every layout, in three locales.
TEST_F(HomeScreen, SnapshotsAtEverySize) {
  struct Case {
    std::uint16_t w, h;
    const char* locale;
    bool setup;
  } cases[] = {
      {120, 40, "zh-CN", false}, {120, 40, "en", true},   {120, 40, "ja-JP", false}, {80, 24, "zh-CN", true},
      {71, 30, "zh-CN", false},  {71, 30, "en", false},   {71, 30, "ja-JP", true},   {55, 30, "en", false},
      {47, 30, "zh-CN", false},  {47, 30, "ja-JP", true}, {80, 17, "en", false},
  };
  for (const Case& c : cases) {
    // A new model for each case keeps the setup banner and locale of one case out of the next.
    // `SetUp` and `populate` must follow, as the assignment wipes what they set.
    m = frozen_model();
    SetUp();
    populate();
    m.locale = c.locale;
    m.home_setup_first = c.setup;
    if (c.setup) m.setup_banner_text = "pick a route";
    m.home_selected = 1;
    const auto s = paint(c.w, c.h);
    const std::string name =
        "home_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_" + c.locale + (c.setup ? "_setup" : "");
    std::string rows;
    // The bars make trailing blanks visible in the stored snapshot.
    for (const auto& r : s.rows) rows += "|" + r + "|\n";
    test_support::expect_snapshot("screen", name, rows + "--\n" + s.styles);
  }
}

TEST_F(HomeScreen, WideLayoutHasBannerPortraitPromptAndStatusBar) {
  populate();
  const auto s = paint(120, 40);
  EXPECT_FALSE(has(s, "从哪里开始"));   // no question line while a route is ready
  // Row 39 is the last of 40. Finding the version there first proves that no row above repeats it.
  EXPECT_EQ(row_of(s, "v2.4.0"), 39u);  // only in the status bar
  EXPECT_TRUE(trimmed_row(s, 39).ends_with("  v2.4.0  ·  latest 2.5.0 ↑")) << trimmed_row(s, 39);
  EXPECT_EQ(s.style_at(119 - 2, 39), std::string(kCyan) + " bg=#121214 bold");
  EXPECT_NE(row_of(s, "cloud · q-large"), std::string::npos);
  // The top edge of the prompt box: its three rows sit directly above the status bar.
  EXPECT_EQ(row_of(s, "╭"), 36u);
  // The portrait stands in its own column right of the 60-column banner.
  EXPECT_NE(s.rows[5].find("██", 70), std::string::npos);
  // The route line drops the engine label's marks: "Quorle Cloud · dev@… · pro".
  EXPECT_NE(row_of(s, "● Quorle Cloud · dev@example.com · pro"), std::string::npos);
  // Eleven rows, each rectangle on the row that shows its label.
  ASSERT_EQ(m.home_item_rects.size(), 11u);
  const auto items = m.dynamic_home_items();
  // The second member is an index into `dynamic_home_items`, not a screen row, so label and
  // rectangle are matched through it.
  for (const auto& [rect, index] : m.home_item_rects) {
    EXPECT_EQ(rect.height, 1);
    EXPECT_NE(s.rows[rect.y].find(items[index].label), std::string::npos) << items[index].label;
  }
  EXPECT_FALSE(s.cursor);
}

TEST_F(HomeScreen, LayoutBySize) {
  struct Case {
    std::uint16_t w, h;
    bool compact;
    const char* present;
    const char* absent;
  } cases[] = {
      {120, 40, false, "╭", "◈"},
      {80, 21, false, "╭", "◈"},     // still wide
      {80, 17, false, "◈", "╭"},     // wide needs 18 rows
      {71, 30, false, "━", "╭"},     // rich medium: rule under the tagline
      {71, 30, false, "版本", "╭"},  // and the info panel
      {55, 30, false, "◈ ↑↓ · Enter", "━"},
      {55, 30, false, "Q U O R L E", "版本"},
      {47, 30, false, "QUORLE", "会自证交付"},  // narrow: no tagline, wordmark unspaced
      {60, 30, true, "◈", "━"},                 // compact turns medium into small
  };
  // Each case names one text its layout must show and one it must not, which tells neighbouring
  // layouts apart. The model is shared, so `compact` is set on every pass.
  for (const Case& c : cases) {
    m.compact = c.compact;
    const auto s = paint(c.w, c.h);
    EXPECT_TRUE(has(s, c.present)) << c.w << "x" << c.h << " " << c.present << "\n" << text(s);
    EXPECT_FALSE(has(s, c.absent)) << c.w << "x" << c.h << " " << c.absent << "\n" << text(s);
  }
}

TEST_F(HomeScreen, RichMediumShowsHintLines) {
  // The hint belongs to the selected item, here the third: resuming a session.
  m.home_selected = 2;
  const auto s = paint(71, 30);
  EXPECT_NE(row_of(s, "    继续未完成的工程上下文 · 多源 resume"), std::string::npos);  // pad, two blanks, hint
  EXPECT_NE(row_of(s, "  Enter 确认  ·  n 新建  ·  o/t 切线路"), std::string::npos);
  EXPECT_EQ(trimmed_row(s, 29), "  ◈ ↑↓ 选择 · Enter");
  EXPECT_NE(row_of(s, "  ··········"), std::string::npos);  // section separator of dots
}

TEST_F(HomeScreen, NarrowLabelColumnAndPadding) {
  const auto s = paint(47, 30);
  const std::size_t r = row_of(s, "打开项目");
  ASSERT_NE(r, std::string::npos);
  // Pad 1, marker 2, label column 18 plus one blank, then the hotkey.
  EXPECT_EQ(trimmed_row(s, r), "   打开项目" + std::string(11, ' ') + "[p]");
  EXPECT_EQ(trimmed_row(s, 1), " v11.2.1");  // the version shows when narrow

  m.layout_overrides.hpad_left = 12;
  const auto padded = paint(47, 30);
  // The override asks for 12 columns but 8 are used. `substr` counts bytes: eight blanks and one
  // three-byte character make 11.
  EXPECT_EQ(padded.rows[0].substr(0, 11), "        阔");
}

TEST_F(HomeScreen, SelectedRowStyle) {
  m.home_selected = 0;
  const auto s = paint(80, 24);
  const std::size_t r = row_of(s, "▌ 新建会话");
  ASSERT_NE(r, std::string::npos);
  // Pad 2, then the gold marker, all on the selection background and bold.
  EXPECT_EQ(s.style_at(2, static_cast<std::uint16_t>(r)), std::string(kGold) + " bg=#222222 bold");
  EXPECT_EQ(s.style_at(0, static_cast<std::uint16_t>(r)), "fg=#e4e4e4 bg=#222222 bold");
  // The highlight runs on past the hotkey, up to 24 columns.
  const std::string after = s.style_at(40, static_cast<std::uint16_t>(r));
  EXPECT_NE(after.find("bg="), std::string::npos);
  // The highlight must stop at the selected row and not reach the next one.
  EXPECT_EQ(s.style_at(1, static_cast<std::uint16_t>(r + 1)).find("bg=#222222"), std::string::npos);
}

TEST_F(HomeScreen, ScrollingKeepsTheSelectionInViewAndOnlyVisibleRowsClick) {
  // The list has eleven items, with indexes 0 to 10. These values cover the top, the middle, the
  // last item and an index past the end.
  for (std::size_t selected : {0u, 4u, 10u, 99u}) {
    m.home_selected = selected;
    const auto s = paint(80, 12);  // small: 10 rows above the middle and bottom rows
    // Items scrolled out of view get no rectangle, so a click cannot reach them.
    ASSERT_LT(m.home_item_rects.size(), 11u);
    for (const auto& [rect, index] : m.home_item_rects) {
      EXPECT_LT(rect.y, 10) << selected;
      EXPECT_NE(s.rows[rect.y].find(m.dynamic_home_items()[index].label), std::string::npos);
    }
    const auto it = std::find_if(m.home_item_rects.begin(), m.home_item_rects.end(),
                                 [&](const auto& p) { return p.second == selected; });
    if (selected == 0) {
      ASSERT_NE(it, m.home_item_rects.end());
    } else if (selected == 99) {
      EXPECT_EQ(m.home_item_rects.back().second, 10u);  // the end of the list shows
    } else {
      ASSERT_NE(it, m.home_item_rects.end());
      // Ten rows are visible, 0 to 9. The list scrolls just far enough to leave the selected item
      // on row 8, with one row below it.
      EXPECT_EQ(it->first.y, 8) << selected;  // second-to-last visible row
    }
  }
}

TEST_F(HomeScreen, TypedTaskWindowKeepsTheCursor) {
  // The text is far wider than the box, so only a part of it is shown and that part has to follow
  // the cursor. 203 is the position after the last character.
  m.input = std::string(200, 'x') + "END";
  m.cursor = 203;
  auto s = paint(80, 24);
  const std::string row = trimmed_row(s, 21);
  EXPECT_TRUE(row.ends_with("xxEND │")) << row;
  ASSERT_TRUE(s.cursor);
  EXPECT_EQ(s.cursor->y, 21);
  EXPECT_EQ(s.cursor->x, 76);  // box at pad 2, inner from column 3, " ❯ " then 70 columns of text
  m.cursor = 0;
  s = paint(80, 24);
  EXPECT_NE(trimmed_row(s, 21).find("│ ❯ xxx"), std::string::npos);
  // Column 6 is where the text starts: pad 2, border 1 and the three columns of " ❯ ".
  EXPECT_EQ(s.cursor->x, 6);
  // Wide characters count two columns.
  m.input = "中文中文中文";
  // The cursor counts characters, not bytes: position 6 is the end of this text, 12 columns in,
  // though the string has 18 bytes.
  m.cursor = 6;
  s = paint(80, 24);
  EXPECT_EQ(s.cursor->x, 6 + 12);
}

TEST_F(HomeScreen, InfoPanelLabelsAreCutToEightColumns) {
  m.cwd = "/home/u/app";
  m.route.provider = "acme";
  m.home_update_status = "checking";
  struct Case {
    const char* locale;
    const char* version;
    const char* workspace;
  } cases[] = {{"en", "  Version  · ", "  Workspa… · ~/app"}, {"ja-JP", "  バージ…  · ", "  作業領域 · ~/app"}};
  // "Workspace" has 9 columns, so it keeps 7 and gains "…". The Japanese version label has 10
  // columns, and its characters take two each: three and "…" make 7, and a blank fills the eighth.
  for (const Case& c : cases) {
    m.locale = c.locale;
    const auto s = paint(71, 30);
    EXPECT_NE(row_of(s, c.version), std::string::npos) << text(s);
    EXPECT_NE(row_of(s, c.workspace), std::string::npos) << text(s);
    EXPECT_NE(row_of(s, "acme"), std::string::npos);
  }
  m.locale = "en";
  // No latest version is known here, so its place shows "…" while the check runs and "—" once it
  // is over.
  EXPECT_NE(row_of(paint(71, 30), "v11.2.1  ·  Latest …  ·  checking…"), std::string::npos);
  m.home_update_status = "current";
  EXPECT_NE(row_of(paint(71, 30), "v11.2.1  ·  Latest —  ·  up to date"), std::string::npos);
  // Rows given by the model replace the built-in ones entirely, which is why the version row is
  // gone below. Their labels are padded to the same eight columns.
  m.home_info_rows = {{"Engine", "ok"}};
  const auto s = paint(71, 30);
  EXPECT_NE(row_of(s, "  Engine   · ok"), std::string::npos);
  EXPECT_EQ(row_of(s, "Version"), std::string::npos);
}

TEST_F(HomeScreen, VersionSummaryInTheStatusBar) {
  struct Case {
    const char* status;
    const char* latest;
    const char* summary;
  } cases[] = {
      {"", "", "v11.2.1"},
      {"available", "", "v11.2.1"},
      {"available", "v12.0", "v11.2.1  ·  latest 12.0 ↑"},
      {"ready", "", "v11.2.1  ·  ready · next start"},
      {"ready", "12.0", "v11.2.1  ·  12.0 ready · next start"},
      {"checking", "", "v11.2.1  ·  …"},
      {"installing", "", "v11.2.1  ·  installing…"},
      {"unknown", "12.0", "v11.2.1  ·  npm 12.0"},
      {"disabled", "12.0", "v11.2.1  ·  12.0 · auto-update off"},
      {"Ready", "12.0", "v11.2.1  ·  12.0"},
  };
  for (const Case& c : cases) {
    m.home_update_status = c.status;
    m.home_latest_version = c.latest;
    const auto s = paint(120, 30);
    EXPECT_TRUE(trimmed_row(s, 29).ends_with(c.summary)) << c.status << " " << c.latest << ": " << trimmed_row(s, 29);
  }
  // No update line under the brand when the latest version is unknown.
  m.home_update_status = "available";
  m.home_latest_version = "";
  EXPECT_FALSE(has(paint(71, 30), "↑ v"));
  m.home_latest_version = "v3";
  // Here the "v" is shown, unlike in the status bar's summary.
  EXPECT_TRUE(has(paint(71, 30), "  ↑ v3"));
}

TEST_F(HomeScreen, RouteLineMarks) {
  m.route_track = "third_party";
  struct Case {
    const char* label;
    const char* shown;
  } cases[] = {{"◆● Keys", "● Keys\n"}, {"◆ ● Keys", "● ● Keys\n"}, {"", "● 第三方密钥\n"}};
  for (const Case& c : cases) {
    m.third_party_label = c.label;
    EXPECT_TRUE(has(paint(120, 30), c.shown)) << c.label << "\n" << text(paint(120, 30));
  }
}

TEST_F(HomeScreen, EmptyEngineTextsFallBackToTheBuiltInOnes) {
  m.locale = "en";
  // An empty string counts as not supplied, so the built-in English text appears. The changes add
  // up from here on; the setup sections need `home_setup_first`.
  m.home_texts.home_question = "";
  EXPECT_TRUE(has(paint(71, 30), "▸ Where do you want to start?"));
  m.home_texts.enter_hint_ready = "";
  EXPECT_TRUE(has(paint(71, 30), "  Enter  ·  n new  ·  o/t route"));
  m.home_setup_first = true;
  m.home_texts.work_section = "";
  m.home_texts.setup_section = "";
  const auto s = paint(120, 40);
  EXPECT_TRUE(has(s, "② Start work"));
  EXPECT_TRUE(has(s, "no route (see /login)"));
}

// Without texts from the engine the menu speaks the interface's language:
// no Chinese row under English (the language row names every language).
TEST_F(HomeScreen, MenuRowsFollowTheLocale) {
  // The locale arrives as a message here instead of being set directly, and with a region: "en-US"
  // must still select the English texts.
  m.apply_a2p("ui.locale", {{"locale", "en-US"}});
  const auto s = paint(120, 40);
  for (const char* label : {"New session", "Resume session", "Changelog", "Quit"}) EXPECT_TRUE(has(s, label)) << label;
  // The Chinese labels come from the text table itself, so the check keeps up when a translation
  // is reworded.
  const model_home::HomeI18n zh = model_home::home_texts_for("zh-CN");
  for (const std::string& label : {zh.new_session, zh.open_project, zh.resume, zh.worktree, zh.changelog, zh.quit,
                                   zh.route_official, zh.route_third, zh.account})
    EXPECT_FALSE(has(s, label)) << label << "\n" << text(s);
  // The same model switches language again, so texts from the earlier locale must not stick.
  m.apply_a2p("ui.locale", {{"locale", "ja-JP"}});
  EXPECT_TRUE(has(paint(120, 40), "新規セッション"));
}

}  // namespace
