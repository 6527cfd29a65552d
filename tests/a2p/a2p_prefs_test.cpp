// Preference, theme, locale and home events, applied through the model.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "config/pager_config.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "support/files.hpp"

using nlohmann::json;
using pager_config::UiPrefs;

namespace {

// A model whose preference file lives in a temporary configuration directory.
class PrefsEvents : public ::testing::Test {
 protected:
  // The fake environment points the home and configuration directories into the temporary
  // directory, so the user's own preference file is not touched. The active theme is a global
  // outside the model and has to be reset by hand.
  PrefsEvents() : fake({{"HOME", (dir.root / "home").string()}, {"QUORLE_CONFIG_DIR", (dir.root / "cfg").string()}}) {
    theme::ACTIVE_THEME = 0;
    m.locale = "en";
  }
  // Puts the global theme back so that a test which switched it does not affect whatever runs next
  // in the process.
  ~PrefsEvents() override { theme::ACTIVE_THEME = 0; }

  std::filesystem::path prefs_file() const { return dir.root / "cfg" / "pager-ui.json"; }

  // What the preferences file says, or none when nothing was written.
  std::optional<UiPrefs> persisted() const {
    // No file and a file full of defaults are different results here: the first proves that the
    // event wrote nothing.
    if (!std::filesystem::exists(prefs_file())) return std::nullopt;
    UiPrefs p;
    // The file is read over default preferences with the program's own parser, so the checks cover
    // what a later start would read back and not the raw text.
    pager_config::apply_ui_json(p, test_support::read_file(prefs_file()));
    return p;
  }

  // The order of these three members matters. The directory must exist before the environment
  // refers to it, and the environment must be in place before the model is built. Destruction runs
  // the other way, so the directory goes last.
  test_support::TempDir dir;
  env::ScopedFake fake;
  model::AppModel m;
};

}  // namespace

TEST_F(PrefsEvents, EachPreferenceIsAppliedAndWrittenBackOrNot) {
  using Check = std::function<bool(const model::AppModel&)>;
  using Saved = std::function<bool(const UiPrefs&)>;
  // Most settings are applied and saved, but some, such as vimMode, verbose or theme, change the
  // running model alone. Compact is saved when compactPersist is the boolean true, and the text
  // "yes" does not count. Numbers are clamped before saving: scrollSpeed 0 becomes 1 and 250
  // becomes 100, scrollLines 12 becomes 10, and maxThoughtsWidth 10 and 500 become 40 and 240. A
  // negative or fractional speed is not clamped but ignored, leaving 50 and no file.
  const struct {
    json payload;
    Check applied;
    Saved saved;  // null: nothing may be written
  } cases[] = {
      {{{"showTimestamps", false}},
       [](auto& m) { return !m.show_timestamps; },
       [](auto& p) { return p.show_timestamps == false; }},
      {{{"show_timestamps", false}},
       [](auto& m) { return !m.show_timestamps; },
       [](auto& p) { return p.show_timestamps == false; }},
      {{{"showTimestamps", "no"}, {"show_timestamps", false}}, [](auto& m) { return m.show_timestamps; }, nullptr},
      {{{"pageFlipOnSend", false}},
       [](auto& m) { return !m.page_flip_on_send; },
       [](auto& p) { return p.page_flip_on_send == false; }},
      {{{"page_flip_on_send", false}},
       [](auto& m) { return !m.page_flip_on_send; },
       [](auto& p) { return p.page_flip_on_send == false; }},
      {{{"showTimeline", true}},
       [](auto& m) { return m.show_timeline; },
       [](auto& p) { return p.show_timeline == true; }},
      {{{"show_timeline", true}},
       [](auto& m) { return m.show_timeline; },
       [](auto& p) { return p.show_timeline == true; }},
      {{{"compact", false}}, [](auto& m) { return !m.compact && !m.tier_filter && m.compact_user_set; }, nullptr},
      {{{"compact", false}, {"compactPersist", true}},
       [](auto& m) { return !m.compact && !m.tier_filter; },
       [](auto& p) { return p.compact == false && p.compact_user_set; }},
      {{{"compact", false}, {"compactPersist", "yes"}}, [](auto& m) { return !m.compact; }, nullptr},
      {{{"verbose", true}}, [](auto& m) { return m.density_verbose; }, nullptr},
      {{{"vimMode", true}}, [](auto& m) { return m.vim_mode; }, nullptr},
      {{{"multiline", true}}, [](auto& m) { return m.multiline; }, nullptr},
      {{{"stickyUserHeaders", false}}, [](auto& m) { return !m.sticky_user_headers; }, nullptr},
      {{{"shellLayout", "standard"}},
       [](auto& m) { return m.shell_layout == layout_metrics::ShellLayout::Standard; },
       [](auto& p) { return p.shell_layout == "standard"; }},
      {{{"shellLayout", ""}, {"shell_layout", "console"}},
       [](auto& m) { return m.shell_layout == layout_metrics::ShellLayout::Console; },
       [](auto& p) { return p.shell_layout == "console"; }},
      {{{"shellLayout", "cinema"}},
       [](auto& m) { return m.shell_layout == layout_metrics::ShellLayout::Minimal; },
       nullptr},
      {{{"theme", "tokyonight"}}, [](auto& m) { return theme::ACTIVE_THEME == 2 && m.status.empty(); }, nullptr},
      {{{"scrollSpeed", 0}}, [](auto& m) { return m.scroll_speed == 1; }, [](auto& p) { return p.scroll_speed == 1; }},
      {{{"scrollSpeed", 250}},
       [](auto& m) { return m.scroll_speed == 100; },
       [](auto& p) { return p.scroll_speed == 100; }},
      {{{"scrollSpeed", -3}}, [](auto& m) { return m.scroll_speed == 50; }, nullptr},
      {{{"scrollSpeed", 2.5}}, [](auto& m) { return m.scroll_speed == 50; }, nullptr},
      {{{"scrollMode", "  WHEEL "}},
       [](auto& m) { return m.scroll_mode == "wheel"; },
       [](auto& p) { return p.scroll_mode == "wheel"; }},
      {{{"scrollMode", "fast"}}, [](auto& m) { return m.scroll_mode == "auto"; }, nullptr},
      {{{"scrollLines", 0}}, [](auto& m) { return m.scroll_lines == 1; }, [](auto& p) { return p.scroll_lines == 1; }},
      {{{"scrollLines", 12}},
       [](auto& m) { return m.scroll_lines == 10; },
       [](auto& p) { return p.scroll_lines == 10; }},
      {{{"invertScroll", true}},
       [](auto& m) { return m.invert_scroll; },
       [](auto& p) { return p.invert_scroll == true; }},
      {{{"maxThoughtsWidth", 10}},
       [](auto& m) { return m.max_thoughts_width == 40; },
       [](auto& p) { return p.max_thoughts_width == 40; }},
      {{{"maxThoughtsWidth", 500}},
       [](auto& m) { return m.max_thoughts_width == 240; },
       [](auto& p) { return p.max_thoughts_width == 240; }},
      {{{"feedback", false}}, [](auto& m) { return !m.feedback; }, [](auto& p) { return p.feedback == false; }},
      {json::object(), [](auto& m) { return m.status.empty(); }, nullptr},
  };
  for (const auto& c : cases) {
    // Without this, the file saved by an earlier row would still be there and a row that expects
    // no write would fail.
    std::filesystem::remove(prefs_file());
    // A fresh model is used instead of the fixture's so that each row starts from the defaults.
    // The theme is reset separately below because it does not belong to the model.
    model::AppModel fresh;
    fresh.locale = "en";
    theme::ACTIVE_THEME = 0;
    fresh.apply_a2p("session.prefs", c.payload);
    EXPECT_TRUE(c.applied(fresh)) << c.payload.dump();
    const auto saved = persisted();
    // A std::function made from nullptr tests false, which is how a row states that no file may
    // appear.
    if (c.saved) {
      // An assertion that ends the test is needed here, because the next line dereferences the
      // optional.
      ASSERT_TRUE(saved.has_value()) << c.payload.dump();
      EXPECT_TRUE(c.saved(*saved)) << c.payload.dump();
    } else {
      EXPECT_FALSE(saved.has_value()) << c.payload.dump();
    }
  }
}

TEST_F(PrefsEvents, WrittenPreferencesKeepTheFileOtherKeys) {
  // The file is written after the fixture built its model, so the model does not know the 20. If
  // saving wrote out the whole model, the speed would come back as 50 and the unknown key would be
  // gone.
  test_support::write_file(prefs_file(), R"({"myOwnKey": 7, "scroll_speed": 20})");
  m.apply_a2p("session.prefs", {{"invertScroll", true}, {"showTimeline", true}});
  const json doc = json::parse(test_support::read_file(prefs_file()));
  // The default of 0 makes a lost key fail the comparison instead of throwing.
  EXPECT_EQ(doc.value("myOwnKey", 0), 7);
  const auto saved = persisted();
  ASSERT_TRUE(saved);
  // The event changed two other settings, so the speed must still be the value from the file.
  EXPECT_EQ(saved->scroll_speed, 20);
  EXPECT_EQ(saved->invert_scroll, true);
  EXPECT_EQ(saved->show_timeline, true);
}

TEST_F(PrefsEvents, ShowThinkingWritesEvenWhenUnchanged) {
  // Sets the value the event is about to send, so that the first event changes nothing. The status
  // then stays as it was, but the choice is still recorded in the file.
  m.show_thinking = false;
  m.status = "before";
  m.apply_a2p("session.prefs", {{"showThinking", false}});
  EXPECT_EQ(m.status, "before");
  ASSERT_TRUE(persisted());
  EXPECT_EQ(persisted()->show_thinking, false);

  // A real change does set the status, which also tells the user which keys turn it back.
  m.apply_a2p("session.prefs", {{"showThinking", true}});
  EXPECT_TRUE(m.show_thinking);
  EXPECT_EQ(m.status, "thinking shown · Ctrl+E / Alt+T hide");
  EXPECT_EQ(persisted()->show_thinking, true);
}

TEST_F(PrefsEvents, DensityPresetStatus) {
  // "max" is accepted as another name for verbose. The model stores the canonical name, and the
  // status shows it with a capital.
  m.apply_a2p("session.prefs", {{"densityPreset", "max"}});
  EXPECT_EQ(m.density_preset, "verbose");
  EXPECT_EQ(m.status, "density · Verbose");
  // A density preset lasts for the running session and is not saved.
  EXPECT_FALSE(persisted());
}

// Both settings in one event want the status line, and the layout message is the one that remains.
// "jobs" is another name for the console layout.
TEST_F(PrefsEvents, ShellLayoutStatusNamesTheLayoutInTheLocaleAndWinsOverDensity) {
  m.locale = "en";
  m.apply_a2p("session.prefs", {{"densityPreset", "max"}, {"shellLayout", "jobs"}});
  EXPECT_EQ(m.status, "layout · Console (console)");
  m.locale = "zh-CN";
  // The value is trimmed and matched without regard to case, and the status gives the layout name
  // in the language of the locale, followed by the canonical id in brackets.
  m.apply_a2p("session.prefs", {{"shellLayout", " Standard "}});
  EXPECT_EQ(m.status, "界面密度 · 标准 (standard)");
}

// The setting lives in three places that have to agree: the model, the environment variable and
// the file.
TEST_F(PrefsEvents, TelemetryMirrorsIntoTheEnvironment) {
  m.apply_a2p("session.prefs", {{"telemetry", true}});
  EXPECT_TRUE(m.telemetry);
  EXPECT_EQ(env::var("QUORLE_TELEMETRY"), "1");
  EXPECT_EQ(persisted()->telemetry, true);

  m.apply_a2p("session.prefs", {{"telemetry", false}});
  EXPECT_FALSE(m.telemetry);
  // Turning telemetry off removes the variable instead of setting it to "0", so code that tests
  // for mere presence also sees it as off.
  EXPECT_FALSE(env::present("QUORLE_TELEMETRY"));
  EXPECT_EQ(persisted()->telemetry, false);

  // Text is not a boolean, so "on" leaves the variable unset.
  m.apply_a2p("session.prefs", {{"telemetry", "on"}});
  EXPECT_FALSE(env::present("QUORLE_TELEMETRY"));
}

TEST_F(PrefsEvents, UiTheme) {
  // A theme remembered from before a preview is dropped by the event even when the payload names
  // no theme, and in that case the status stays unchanged.
  m.theme_before_preview = "dark";
  m.status = "before";
  m.apply_a2p("ui.theme", json::object());
  EXPECT_FALSE(m.theme_before_preview.has_value());
  EXPECT_EQ(m.status, "before");

  // An empty or non-text theme falls back to name. Short names in other spellings resolve to the
  // full one, so "Rose-Pine" becomes rosepine-moon. An unknown name selects dark, and since the
  // row before it leaves index 4, the 0 shows a real switch and not a leftover.
  const struct {
    json payload;
    const char* status;
    std::uint8_t active;
  } cases[] = {
      {{{"theme", ""}, {"name", "light"}}, "theme · light", 1},
      {{{"theme", "Rose-Pine"}}, "theme · rosepine-moon", 3},
      {{{"theme", 5}, {"name", "oscura"}}, "theme · oscura-midnight", 4},
      {{{"theme", "no-such-theme"}}, "theme · dark", 0},
  };
  for (const auto& c : cases) {
    m.apply_a2p("ui.theme", c.payload);
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
    EXPECT_EQ(theme::ACTIVE_THEME, c.active) << c.payload.dump();
  }
  // A theme event changes the display for this run and does not touch the preference file.
  EXPECT_FALSE(persisted());
}

// Choosing a locale answers the language question, so the flag is cleared on every screen, but a
// move to Home happens from the language screen alone. A user in a session is not thrown out of
// it.
TEST_F(PrefsEvents, UiLocaleLeavesOnlyTheLanguageScreen) {
  const struct {
    Screen screen;
    Screen after;
  } cases[] = {{Screen::Language, Screen::Home}, {Screen::Session, Screen::Session}, {Screen::Home, Screen::Home}};
  for (const auto& c : cases) {
    m.screen = c.screen;
    m.need_language = true;
    m.apply_a2p("ui.locale", {{"locale", "en"}});
    EXPECT_EQ(m.screen, c.after);
    EXPECT_FALSE(m.need_language);
    EXPECT_EQ(m.locale, "en");
  }
  // Both values are set again because the loop cleared them. An empty locale is no answer, so the
  // screen and the flag stay.
  m.screen = Screen::Language;
  m.need_language = true;
  m.apply_a2p("ui.locale", {{"locale", ""}});
  EXPECT_EQ(m.screen, Screen::Language);
  EXPECT_TRUE(m.need_language);
}

TEST_F(PrefsEvents, HomeMetaTextsRowsAndChangelog) {
  // Seeded to show that usable rows replace the old ones instead of being added to them.
  m.home_info_rows = {{"old", "row"}};
  m.apply_a2p("home.meta", {{"version", ""},
                            {"latestVersion", "12.0.0"},
                            {"updateStatus", "downloading"},
                            {"subtitle", "hi"},
                            {"locale", "ja-JP"},
                            {"infoRows", {{{"k", ""}, {"v", ""}}, 5, {{"k", "cwd"}, {"v", 3}}}},
                            {"changelog", {"12.0 · new", 7, ""}}});
  // An empty version does not overwrite the one the model already has.
  EXPECT_EQ(m.home_version, "11.2.1");
  EXPECT_EQ(m.home_latest_version, "12.0.0");
  EXPECT_EQ(m.home_update_status, "downloading");
  EXPECT_EQ(m.home_subtitle, "hi");
  EXPECT_EQ(m.locale, "ja-JP");
  EXPECT_EQ(m.screen, Screen::Home);
  // The row with empty key and value and the bare 5 are dropped. The cwd row stays because it has
  // a key, with its numeric value read as empty text.
  const std::vector<std::pair<std::string, std::string>> rows = {{"cwd", ""}};
  EXPECT_EQ(m.home_info_rows, rows);
  // Unlike the info rows, the changelog keeps empty texts, perhaps as blank lines, and drops just
  // the number.
  const std::vector<std::string> changelog = {"12.0 · new", ""};
  EXPECT_EQ(m.changelog_lines, changelog);

  // When filtering leaves nothing, the earlier rows and changelog remain, so a useless update
  // cannot blank the home screen.
  m.apply_a2p("home.meta", {{"infoRows", {{{"k", ""}, {"v", ""}}}}, {"changelog", json::array({1})}});
  EXPECT_EQ(m.home_info_rows, rows);
  EXPECT_EQ(m.changelog_lines, changelog);
}

TEST_F(PrefsEvents, HomeMetaLanguageAndAccount) {
  m.apply_a2p("home.meta", {{"needLanguage", true}});
  EXPECT_TRUE(m.need_language);
  EXPECT_EQ(m.screen, Screen::Language);
  // Sending false clears the flag but does not leave the language screen.
  m.apply_a2p("home.meta", {{"needLanguage", false}});
  EXPECT_FALSE(m.need_language);
  EXPECT_EQ(m.screen, Screen::Language);

  // Seeds both fields to separate empty from missing: the empty display overwrites the old name,
  // while the plan id, absent from the payload, is kept.
  m.account_display = "Old Name";
  m.account_plan_id = "pro";
  m.apply_a2p("home.meta", {{"account", {{"loggedIn", true}, {"display", ""}}}});
  EXPECT_TRUE(m.account_logged_in);
  EXPECT_EQ(m.account_display, "");
  EXPECT_EQ(m.account_plan_id, "pro");
  // An account object without loggedIn says nothing about the login, so the user stays logged in.
  m.apply_a2p("home.meta", {{"account", json::object()}});
  EXPECT_TRUE(m.account_logged_in);
}

TEST_F(PrefsEvents, HomeMetaRouteTrack) {
  // An empty route track object means no route is set up.
  m.home_texts.setup_banner = "";
  m.apply_a2p("home.meta", {{"routeTrack", json::object()}});
  EXPECT_TRUE(m.home_setup_first);
  EXPECT_EQ(m.setup_banner_text, "No route yet · pick Official Cloud (recommended) or Third-party key");

  m.home_texts.setup_banner = "Set up a route";
  // "yes" is not a boolean, so the route still counts as not ready and the configured banner
  // appears.
  m.apply_a2p("home.meta", {{"routeTrack", {{"thirdPartyReady", "yes"}}}});
  EXPECT_EQ(m.setup_banner_text, "Set up a route");

  // One ready route is enough to leave the setup state, and the banner sent with the event is then
  // shown.
  m.apply_a2p("home.meta", {{"routeTrack", {{"officialReady", true}, {"setupBanner", "Cloud ready"}}}});
  EXPECT_FALSE(m.home_setup_first);
  EXPECT_EQ(m.setup_banner_text, "Cloud ready");

  // A ready route without a banner of its own clears the previous one. An empty label and a
  // numeric hint both end as empty text.
  m.apply_a2p("home.meta", {{"routeTrack",
                             {{"thirdPartyReady", true},
                              {"active", "third_party"},
                              {"officialLabel", "Cloud"},
                              {"thirdPartyLabel", ""},
                              {"officialHint", 4},
                              {"thirdPartyHint", "own key"}}}});
  EXPECT_FALSE(m.home_setup_first);
  EXPECT_EQ(m.setup_banner_text, "");
  EXPECT_EQ(m.route_track, "third_party");
  EXPECT_EQ(m.official_label, "Cloud");
  EXPECT_EQ(m.third_party_label, "");
  EXPECT_EQ(m.official_hint, "");
  EXPECT_EQ(m.third_party_hint, "own key");

  // A route track that is not an object is ignored. Treating it like the empty object at the start
  // of this test would turn the setup state back on.
  m.apply_a2p("home.meta", {{"routeTrack", "cloud"}});
  EXPECT_FALSE(m.home_setup_first);
}

TEST_F(PrefsEvents, HomeMetaSkipHome) {
  m.home_texts.ready = "ready!";
  // Focus and the starting time are set beforehand so that entering the session can be seen to
  // clear them.
  m.journal_focus = true;
  m.session_starting_since = m.clock.now();
  m.apply_a2p("home.meta", {{"skipHome", false}});
  EXPECT_EQ(m.screen, Screen::Home);
  // Skipping takes the boolean true, so neither false nor the text "true" leaves the home screen.
  m.apply_a2p("home.meta", {{"skipHome", "true"}});
  EXPECT_EQ(m.screen, Screen::Home);
  m.apply_a2p("home.meta", {{"skipHome", true}});
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_FALSE(m.session_starting_since.has_value());
  // The status comes from the configured ready text, not from the event.
  EXPECT_EQ(m.status, "ready!");
}

// Uses three settings that are saved in a normal run, so the missing file can be put down to the
// headless flag. The model itself still follows the events.
TEST_F(PrefsEvents, HeadlessReplayAppliesButNeverWritesTheFile) {
  m.headless = true;
  m.apply_a2p("session.prefs", {{"showTimeline", true}, {"showThinking", false}, {"shellLayout", "console"}});
  EXPECT_TRUE(m.show_timeline);
  EXPECT_FALSE(m.show_thinking);
  EXPECT_FALSE(persisted());
}
