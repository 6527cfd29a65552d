/*
 * Checks how apply_to_model carries a PagerConfig into an AppModel, the process-wide active theme
 * and the telemetry variable. Table cases snapshot a default model with prefs_of, edit the
 * snapshot into the wanted result and compare whole records, so a stray change to another
 * preference fails too. Each test installs an env::ScopedFake before it loads or applies anything,
 * and the fixture puts the theme back afterwards. The last two tests start from real files and go
 * through PagerConfig::load.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "base/env.hpp"
#include "config/pager_config.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "support/files.hpp"

using layout_metrics::LayoutOverrides;
using layout_metrics::ShellLayout;
using model::AppModel;
using namespace pager_config;

namespace {

// The preferences the configuration may touch, for whole-record comparison.
struct Prefs {
  std::string density_preset;
  bool density_verbose, tier_filter, compact, compact_user_set;
  ShellLayout shell_layout;
  bool show_thinking, show_timestamps, page_flip_on_send, show_timeline, vim_mode, sticky_user_headers, multiline,
      combine_queued, invert_scroll, telemetry, feedback;
  std::uint8_t scroll_speed;
  std::optional<std::uint8_t> scroll_lines;
  std::string scroll_mode;
  std::uint16_t max_thoughts_width;
  LayoutOverrides layout_overrides;

  // Compares each member, so a preference added to this struct is checked in every whole-record
  // test without further edits there.
  friend bool operator==(const Prefs&, const Prefs&) = default;
};

Prefs prefs_of(const AppModel& m) {
  // The values are matched to the members of Prefs by position. Most neighbours are bools, so two
  // swapped entries would still compile, and a member added at the end but forgotten here would
  // compare equal whatever the model holds.
  return {m.density_preset,     m.density_verbose, m.tier_filter,   m.compact,
          m.compact_user_set,   m.shell_layout,    m.show_thinking, m.show_timestamps,
          m.page_flip_on_send,  m.show_timeline,   m.vim_mode,      m.sticky_user_headers,
          m.multiline,          m.combine_queued,  m.invert_scroll, m.telemetry,
          m.feedback,           m.scroll_speed,    m.scroll_lines,  m.scroll_mode,
          m.max_thoughts_width, m.layout_overrides};
}

// Keeps the active theme as it was.
class ApplyConfig : public ::testing::Test {
 protected:
  void TearDown() override { theme::ACTIVE_THEME = saved_theme_; }

 private:
  // Read when the fixture object is built, before the test body runs. GoogleTest builds a new
  // fixture for each test, so the value is the one that test started with.
  std::uint8_t saved_theme_ = theme::ACTIVE_THEME;
};

}  // namespace

TEST_F(ApplyConfig, NothingSetLeavesDefaultsAndClearsOverrides) {
  env::ScopedFake fake({{"QUORLE_TELEMETRY", std::string("parent")}});
  AppModel m;
  const Prefs defaults = prefs_of(m);
  // Planted after the snapshot: the comparison with the defaults holds only if applying an empty
  // configuration resets the overrides instead of skipping them.
  m.layout_overrides = {1, 2, 3, 4};
  // Unlike the overrides, the theme must survive an empty configuration, as must the telemetry
  // value inherited from the parent.
  theme::ACTIVE_THEME = 3;
  apply_to_model(m, PagerConfig{});
  EXPECT_EQ(prefs_of(m), defaults);
  EXPECT_EQ(m.layout_overrides, LayoutOverrides{});
  EXPECT_EQ(theme::ACTIVE_THEME, 3);
  EXPECT_EQ(env::raw("QUORLE_TELEMETRY"), "parent");
}

TEST_F(ApplyConfig, EachPreferenceWithItsClamp) {
  using Set = std::function<void(UiPrefs&)>;
  using Change = std::function<void(Prefs&)>;
  // A null expect means the model must stay at its defaults. That covers input which is ignored,
  // such as an unknown layout word, and input with no effect by itself, such as compact_user_set
  // without compact.
  struct Case {
    const char* name;
    Set config;
    Change expect;  // applied to the defaults
  } cases[] = {
      {"density", [](UiPrefs& p) { p.density = "verbose"; },
       [](Prefs& e) {
         // A density preset with no compact setting also decides the other two switches: both
         // tier_filter and compact go off.
         e.density_preset = "verbose";
         e.density_verbose = true;
         e.tier_filter = false;
         e.compact = false;
       }},
      {"compact beats the density preset",
       [](UiPrefs& p) {
         p.density = "verbose";
         p.compact = true;
         p.compact_user_set = true;
       },
       [](Prefs& e) {
         // The preset is still recorded and still counts as verbose, but an explicit compact takes
         // over tier_filter and compact, turning both on.
         e.density_preset = "verbose";
         e.density_verbose = true;
         e.tier_filter = true;
         e.compact = true;
         e.compact_user_set = true;
       }},
      {"compact off",
       [](UiPrefs& p) {
         p.density = "opencode";
         p.compact = false;
       },
       [](Prefs& e) {
         // density_verbose is left out because this preset keeps its default.
         e.density_preset = "opencode";
         e.tier_filter = false;
         e.compact = false;
       }},
      {"chosen flag needs compact", [](UiPrefs& p) { p.compact_user_set = true; }, nullptr},
      {"layout word", [](UiPrefs& p) { p.shell_layout = " Console "; },
       [](Prefs& e) { e.shell_layout = ShellLayout::Console; }},
      {"unknown layout word", [](UiPrefs& p) { p.shell_layout = "sideways"; }, nullptr},
      {"scroll speed 0", [](UiPrefs& p) { p.scroll_speed = 0; }, [](Prefs& e) { e.scroll_speed = 1; }},
      {"scroll speed 200", [](UiPrefs& p) { p.scroll_speed = 200; }, [](Prefs& e) { e.scroll_speed = 100; }},
      {"scroll lines 0", [](UiPrefs& p) { p.scroll_lines = 0; }, [](Prefs& e) { e.scroll_lines = 1; }},
      {"scroll lines 50", [](UiPrefs& p) { p.scroll_lines = 50; }, [](Prefs& e) { e.scroll_lines = 10; }},
      {"scroll mode", [](UiPrefs& p) { p.scroll_mode = "trackpad"; }, [](Prefs& e) { e.scroll_mode = "trackpad"; }},
      {"thoughts 10", [](UiPrefs& p) { p.max_thoughts_width = 10; }, [](Prefs& e) { e.max_thoughts_width = 40; }},
      {"thoughts 999", [](UiPrefs& p) { p.max_thoughts_width = 999; }, [](Prefs& e) { e.max_thoughts_width = 240; }},
      {"switches",
       [](UiPrefs& p) {
         p.vim_mode = p.multiline = p.show_timeline = p.invert_scroll = true;
         p.sticky_user_headers = p.show_thinking = p.show_timestamps = p.page_flip_on_send = false;
         p.combine_queued_prompts = p.feedback = false;
       },
       [](Prefs& e) {
         e.vim_mode = e.multiline = e.show_timeline = e.invert_scroll = true;
         e.sticky_user_headers = e.show_thinking = e.show_timestamps = e.page_flip_on_send = false;
         e.combine_queued = e.feedback = false;
       }},
      {"overrides",
       [](UiPrefs& p) {
         p.outer_hpad_left = 1;
         p.outer_hpad_right = 2;
         p.journal_prompt_gap = 3;
         p.sticky_hpad = 4;
       },
       [](Prefs& e) {
         // The order is left padding, right padding, prompt gap, sticky padding. Four different
         // numbers make a swapped pair visible.
         e.layout_overrides = {1, 2, 3, 4};
       }},
      {"vertical padding alone", [](UiPrefs& p) { p.outer_vpad = 2; }, nullptr},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake;
    // A new model for each case keeps one case's settings from leaking into the next.
    AppModel m;
    Prefs want = prefs_of(m);
    // Calling an empty std::function throws, so cases without an expected change skip this step.
    if (c.expect) c.expect(want);
    PagerConfig config;
    c.config(config.ui);
    apply_to_model(m, config);
    EXPECT_EQ(prefs_of(m), want) << c.name;
  }
}

TEST_F(ApplyConfig, TelemetryIsMirroredIntoTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> parent;
    bool on;
    // Empty means the variable must be absent. Turning telemetry off removes an inherited "1"
    // rather than writing "0", while turning it on replaces an inherited "0".
    std::optional<std::string> after;
  } cases[] = {
      {{}, true, "1"},
      {{{"QUORLE_TELEMETRY", "0"}}, true, "1"},
      {{{"QUORLE_TELEMETRY", "1"}}, false, std::nullopt},
      {{}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.parent);
    AppModel m;
    PagerConfig config;
    config.ui.telemetry = c.on;
    apply_to_model(m, config);
    EXPECT_EQ(m.telemetry, c.on);
    EXPECT_EQ(env::raw("QUORLE_TELEMETRY"), c.after) << c.on;
  }
}

TEST_F(ApplyConfig, ThemeNameSelectsTheActiveTheme) {
  env::ScopedFake fake;
  AppModel m;
  PagerConfig config;
  // Blanks around the name, letter case and the hyphen must not matter: this selects the theme
  // whose own name is "tokyonight".
  config.ui.theme = " Tokyo-Night ";
  apply_to_model(m, config);
  EXPECT_EQ(theme::theme_name(), "tokyonight");
}

TEST_F(ApplyConfig, FromFilesAndEnvironmentToTheModel) {
  test_support::TempDir t;
  test_support::write_file(t.root / ".quorle/pager.toml",
                           "[ui]\ndensity = verbose\ncompact = on\nscroll_speed = 80\n"
                           "[scrollback.layout]\nouter_vpad = 2\nouter_hpad = 12\n");
  test_support::write_file(t.root / ".quorle/pager-ui.json",
                           R"({"shellLayout": "jobs", "scrollLines": 3, "theme": "oscura"})");
  // The variable competes with outer_hpad = 12 from the file and must win, which is why 5 is
  // expected on both sides below.
  env::ScopedFake fake({{"HOME", t.str()}, {"QUORLE_PAGER_HPAD", "5"}});
  AppModel m;
  apply_to_model(m, PagerConfig::load());
  EXPECT_EQ(m.density_preset, "verbose");
  EXPECT_TRUE(m.compact);
  EXPECT_TRUE(m.tier_filter);
  // Naming compact in the file is enough to count as the user's own choice.
  EXPECT_TRUE(m.compact_user_set);
  EXPECT_EQ(m.scroll_speed, 80);
  EXPECT_EQ(m.scroll_lines, 3);
  // "jobs" is accepted as another word for the console layout.
  EXPECT_EQ(m.shell_layout, ShellLayout::Console);
  EXPECT_EQ(theme::theme_name(), "oscura-midnight");
  // Both paddings come from the environment. The gap of 2 comes from outer_vpad, since the file
  // names no gap, and the sticky padding stays empty because nothing sets it.
  EXPECT_EQ(m.layout_overrides, (LayoutOverrides{5, 5, 2, std::nullopt}));
}

TEST_F(ApplyConfig, IgnoredFilesAreNamedInTheStatusLine) {
  test_support::TempDir t;
  // 2 << 20 is 2,097,152 characters, twice the 1 MiB limit, so the file is refused whole.
  test_support::write_file(t.root / ".quorle/pager.toml", "[ui]\ntheme = " + std::string(2 << 20, 'x') + "\n");
  // A directory under the file's name exists but cannot be read as a file, which gives the second
  // kind of note.
  std::filesystem::create_directories(t.root / ".quorle/pager-ui.json");
  env::ScopedFake fake({{"HOME", t.str()}});
  AppModel m;
  m.status = "before";
  apply_to_model(m, PagerConfig::load());
  const std::string dir = (t.root / ".quorle").string();
  // Notes are joined with a middle dot, settings file first, and replace the earlier status.
  EXPECT_EQ(m.status,
            dir + "/pager.toml ignored: larger than 1 MiB · " + dir + "/pager-ui.json ignored: not a regular file");

  // With no notes the status must be left alone, not blanked.
  m.status = "kept";
  apply_to_model(m, PagerConfig{});
  EXPECT_EQ(m.status, "kept");
}
