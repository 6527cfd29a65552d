/*
 * Checks how engine messages change the home screen's state in the model, and how that state
 * becomes menu rows. The model tests start from a new frozen_model(), pass JSON to apply_a2p or
 * set fields directly, then read the texts, the flags or the rows from dynamic_home_items().
 * Texts, locale and the set-up flag stay in the model between messages, so where a test sends
 * several, their order is part of what is checked. The key mapping and the account shortening are
 * tested on the free functions in model_home, with no model involved.
 */
#include "home/model_home.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

namespace {

using nlohmann::json;

// Keeps the menu order, so comparing the result with a literal list checks the sequence as well as
// which rows exist.
std::vector<std::string> ids(const std::vector<model_home::HomeItemOwned>& items) {
  std::vector<std::string> out;
  for (const auto& it : items) out.push_back(it.id);
  return out;
}

TEST(HomeTexts, LocaleMessageReplacesOnlyStringMembers) {
  auto m = frozen_model();
  // Only "quit" may take effect here: "quitHint" carries a number and "nope" is no known key.
  // Comparing the whole struct below would show either of them leaking into a field.
  m.apply_a2p("ui.locale", json{{"locale", "en"}, {"i18n", {{"quit", "Leave"}, {"quitHint", 5}, {"nope", "x"}}}});
  EXPECT_EQ(m.locale, "en");
  EXPECT_EQ(m.home_texts.quit, "Leave");
  // What the engine did not send is the built-in English.
  model_home::HomeI18n expected = model_home::home_texts_for("en");
  expected.quit = "Leave";
  EXPECT_EQ(m.home_texts, expected);

  // The second message starts from what the first left; texts are taken as sent.
  m.apply_a2p("ui.locale", json{{"i18n", {{"ready", "  Ready  "}, {"homeQuestion", ""}}}});
  EXPECT_EQ(m.home_texts.quit, "Leave");
  EXPECT_EQ(m.home_texts.ready, "  Ready  ");
  EXPECT_EQ(m.home_texts.home_question, "");

  // An "i18n" that is not an object is ignored as a whole.
  const model_home::HomeI18n kept = m.home_texts;
  // Tried through both message types, once with a string and once with an array. The array even
  // contains a real key name, which must not be taken for a key and its text.
  m.apply_a2p("ui.locale", json{{"i18n", "quit"}});
  m.apply_a2p("home.meta", json{{"i18n", json::array({"quit", "Q"})}});
  EXPECT_EQ(m.home_texts, kept);
}

// The menu speaks the interface's language even when the engine sends no
// texts; a text it sent survives a change of locale.
TEST(HomeTexts, BuiltInTextsFollowTheLocale) {
  struct Case {
    const char* locale;
    const char* quit;
    const char* new_session;
  } cases[] = {
      {"en-US", "Quit", "New session"},
      {"ja-JP", "終了", "新規セッション"},
      {"zh-CN", "退出", "新建会话"},
  };
  for (const Case& c : cases) {
    auto m = frozen_model();
    // The starting point is English with one text from the engine. The next message carries
    // nothing but a locale, so "quit" has to change language while "resume" keeps "Pick up".
    m.apply_a2p("ui.locale", json{{"locale", "en-US"}, {"i18n", {{"resume", "Pick up"}}}});
    m.apply_a2p("home.meta", json{{"locale", c.locale}});
    EXPECT_EQ(m.home_texts.quit, c.quit) << c.locale;
    EXPECT_EQ(m.home_texts.new_session, c.new_session) << c.locale;
    EXPECT_EQ(m.home_texts.resume, "Pick up") << c.locale;
    // The rows are checked too, because a menu that held on to labels from the earlier locale
    // would pass the checks on home_texts alone.
    for (const auto& item : m.dynamic_home_items()) {
      if (item.id == "quit") {
        EXPECT_EQ(item.label, c.quit) << c.locale;
      }
    }
  }
}

TEST(HomeTexts, EveryKeyReachesItsField) {
  json i18n = json::object();
  const char* keys[] = {"homeTitle",      "homeQuestion",    "homeQuestionSetup",
                        "setupBanner",    "workSection",     "enterHintSetup",
                        "enterHintReady", "newSession",      "newSessionHint",
                        "openProject",    "openProjectHint", "resume",
                        "resumeHint",     "worktree",        "worktreeHint",
                        "changelog",      "changelogHint",   "dashboard",
                        "dashboardHint",  "routeOfficial",   "routeOfficialHint",
                        "routeThird",     "routeThirdHint",  "account",
                        "accountHint",    "accountLoggedIn", "accountLoggedInHint",
                        "setupSection",   "language",        "languageHint",
                        "quit",           "quitHint",        "footer",
                        "langTitle",      "langHint",        "ready"};
  // Each key gets a text made from its own name, so a field's value shows which key filled it, and
  // the leading "<" sets it apart from a field that was left alone.
  for (const char* k : keys) i18n[k] = std::string("<") + k + ">";
  // The lookup answers nullopt for a key it does not have, which is how a caller says "not sent";
  // an empty string would be a text in its own right.
  const auto t = model_home::apply_home_i18n_from_map({}, [&](std::string_view key) -> std::optional<std::string> {
    const auto it = i18n.find(std::string(key));
    if (it == i18n.end()) return std::nullopt;
    return it->get<std::string>();
  });
  // The set further down cannot notice two keys that swapped fields, since the same texts would
  // still be there. These direct comparisons pin some of the pairs by name.
  EXPECT_EQ(t.home_title, "<homeTitle>");
  EXPECT_EQ(t.enter_hint_ready, "<enterHintReady>");
  EXPECT_EQ(t.dashboard_hint, "<dashboardHint>");
  EXPECT_EQ(t.account_logged_in_hint, "<accountLoggedInHint>");
  EXPECT_EQ(t.lang_hint, "<langHint>");
  EXPECT_EQ(t.ready, "<ready>");
  // Every field took a text, and no two keys write the same one.
  const std::set<std::string> seen{t.home_title,
                                   t.home_question,
                                   t.home_question_setup,
                                   t.setup_banner,
                                   t.work_section,
                                   t.enter_hint_setup,
                                   t.enter_hint_ready,
                                   t.new_session,
                                   t.new_session_hint,
                                   t.open_project,
                                   t.open_project_hint,
                                   t.resume,
                                   t.resume_hint,
                                   t.worktree,
                                   t.worktree_hint,
                                   t.changelog,
                                   t.changelog_hint,
                                   t.dashboard,
                                   t.dashboard_hint,
                                   t.route_official,
                                   t.route_official_hint,
                                   t.route_third,
                                   t.route_third_hint,
                                   t.account,
                                   t.account_hint,
                                   t.account_logged_in,
                                   t.account_logged_in_hint,
                                   t.setup_section,
                                   t.language,
                                   t.language_hint,
                                   t.quit,
                                   t.quit_hint,
                                   t.footer,
                                   t.lang_title,
                                   t.lang_hint,
                                   t.ready};
  for (const std::string& v : seen) EXPECT_TRUE(v.starts_with("<")) << v;
  // The set drops duplicates, so 36 distinct texts for 36 fields means no key fed two fields. A
  // new text needs an entry in the key list, one in the set and a higher count here.
  EXPECT_EQ(seen.size(), 36u);
}

// A non-empty locale counts as the user's choice being settled: it leaves the language screen for
// home and clears need_language. An empty one must do neither, or the question would vanish
// unanswered.
TEST(HomeTexts, EmptyLocaleChangesNothing) {
  auto m = frozen_model();
  m.screen = Screen::Language;
  m.need_language = true;
  m.apply_a2p("ui.locale", json{{"locale", ""}});
  EXPECT_EQ(m.locale, "zh-CN");
  EXPECT_EQ(m.screen, Screen::Language);
  EXPECT_TRUE(m.need_language);
  m.apply_a2p("ui.locale", json{{"locale", "ja-JP"}});
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_FALSE(m.need_language);
}

TEST(HomeTexts, HomeMetaAppliesTextsBeforeTheBannerFallback) {
  auto m = frozen_model();
  // An empty "routeTrack" reports no ready route, which turns set-up mode on. The message has no
  // banner of its own, so the banner comes from the texts, and those must already include the
  // "setupBanner" sent beside it.
  m.apply_a2p("home.meta", json{{"i18n", {{"setupBanner", "set up first"}}}, {"routeTrack", json::object()}});
  EXPECT_TRUE(m.home_setup_first);
  EXPECT_EQ(m.setup_banner_text, "set up first");
  // An empty text falls back to the built-in banner of the locale.
  m.apply_a2p("home.meta", json{{"locale", "en"}, {"i18n", {{"setupBanner", ""}}}, {"routeTrack", json::object()}});
  EXPECT_EQ(m.setup_banner_text, "No route yet · pick Official Cloud (recommended) or Third-party key");
}

TEST(ShortAccountLocal, CountsCharactersNotColumns) {
  // The name before the "@" is trimmed, and up to 18 characters pass whole. The 19 letters a to s
  // are cut to the first 16 plus an ellipsis. When nothing is left before the "@", the input comes
  // back untouched, even its leading space. The last row is wide text that would exceed the limit
  // if columns were counted.
  struct Case {
    std::string display, want;
  } cases[] = {
      {"dev@example.com", "dev"},
      {"  alice  ", "alice"},
      {"@example.com", "@example.com"},
      {" @x", " @x"},
      {"abcdefghijklmnopqrs@x", "abcdefghijklmnop…"},
      {"abcdefghijklmnopqr@x", "abcdefghijklmnopqr"},
      {"中文中文中文中文中文中文中文中文中文@x", "中文中文中文中文中文中文中文中文中文"},
  };
  for (const Case& c : cases) EXPECT_EQ(model_home::short_account_local(c.display), c.want) << c.display;
}

TEST(HomeItems, OrderAndHotkeysByMode) {
  auto m = frozen_model();
  EXPECT_EQ(ids(m.dynamic_home_items()),
            (std::vector<std::string>{"new_session", "open_project", "resume", "worktree", "changelog", "dashboard",
                                      "route_official", "route_third", "account", "language", "quit"}));
  std::string keys;
  for (const auto& it : m.dynamic_home_items()) keys += it.hotkey;
  // One letter per row, in row order: "n" belongs to new_session and "q" to quit. A row added or
  // moved changes this string along with the list above.
  EXPECT_EQ(keys, "nprwcdotalq");
  EXPECT_EQ(m.home_recommended_idx(), 0u);

  // Set-up mode moves the route rows to the top and leaves out worktree, changelog and dashboard,
  // so eleven rows become eight. The recommended index is 0 in both modes but points at a
  // different row.
  m.home_setup_first = true;
  const auto items = m.dynamic_home_items();
  EXPECT_EQ(ids(items), (std::vector<std::string>{"route_official", "route_third", "account", "language", "new_session",
                                                  "open_project", "resume", "quit"}));
  EXPECT_EQ(items[0].label, "★ 官方 Quorle Cloud");
  EXPECT_EQ(items[0].group, "setup");
  EXPECT_EQ(m.home_recommended_idx(), 0u);
}

TEST(HomeItems, EngineLabelsDecorateTheRouteAndAccountRows) {
  auto m = frozen_model();
  // Rebuilds the rows on each call, so every check sees the fields as they were just set. The
  // marker text tells a row that is absent from one with an empty label.
  const auto label = [&](std::string_view id) {
    for (const auto& it : m.dynamic_home_items())
      if (it.id == id) return it.label;
    return std::string("<missing>");
  };
  m.official_label = "Cloud ★ best";
  m.third_party_label = "My keys";
  m.third_party_hint = "bring your own";
  EXPECT_EQ(label("route_official"), "Cloud ★ best");
  EXPECT_EQ(label("route_third"), "My keys");
  m.home_setup_first = true;
  // The star is looked for anywhere in the label, not only at the front: here it stands in the
  // middle and still prevents another.
  EXPECT_EQ(label("route_official"), "Cloud ★ best");  // no second star
  m.official_label = "Cloud";
  EXPECT_EQ(label("route_official"), "★ Cloud");
  m.home_setup_first = false;
  EXPECT_EQ(label("route_official"), "Cloud");

  m.account_logged_in = true;
  m.account_display = "dev@example.com";
  // The short account name is added at width 40 but not at 80, and a width of 0 does not count as
  // narrow.
  m.width = 40;
  EXPECT_EQ(label("account"), "账号 · 重新登录 · dev");
  m.width = 80;
  EXPECT_EQ(label("account"), "账号 · 重新登录");
  m.width = 0;
  EXPECT_EQ(label("account"), "账号 · 重新登录");
  m.width = 40;
  // With no account name the separator has to go as well, or the label would end in a dangling
  // dot.
  m.account_display.clear();
  EXPECT_EQ(label("account"), "账号 · 重新登录");
}

TEST(HomeItems, HomeMetaRepairsTheHighlight) {
  auto m = frozen_model();
  // The highlight returns to the top when set-up mode switches on, since the rows under it change.
  // Otherwise it stays while it fits the new list: 9 would be outside the eight set-up rows, but
  // that message switches to eleven rows, so it is kept.
  m.home_selected = 5;
  m.apply_a2p("home.meta", json{{"routeTrack", {{"officialReady", true}}}});
  EXPECT_EQ(m.home_selected, 5u);  // still inside the list
  m.apply_a2p("home.meta", json{{"routeTrack", json::object()}});
  EXPECT_EQ(m.home_selected, 0u);  // set-up mode switched on
  m.home_selected = 3;
  m.apply_a2p("home.meta", json{{"routeTrack", json::object()}});
  EXPECT_EQ(m.home_selected, 3u);  // it was on already
  m.home_selected = 9;
  m.apply_a2p("home.meta", json{{"routeTrack", {{"thirdPartyReady", true}}}});
  EXPECT_EQ(m.home_selected, 9u);  // switched off, still among eleven rows
  m.home_selected = 10;
  m.apply_a2p("home.meta", json{{"routeTrack", json::object()}});
  EXPECT_EQ(m.home_selected, 0u);
}

TEST(ShowHome, SaysHome) {
  auto m = frozen_model();
  m.screen = Screen::Session;
  m.show_home();
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "home");
}

TEST(ShowLanguage, HighlightsTheExactLocaleOnly) {
  struct Case {
    const char* locale;
    // Only the exact strings "en" and "ja-JP" have rows of their own. Anything else, including
    // "en-US", "ja" and an empty locale, highlights row 0.
    std::size_t row;
  } cases[] = {{"en", 1}, {"ja-JP", 2}, {"ja", 0}, {"en-US", 0}, {"zh-CN", 0}, {"", 0}};
  for (const Case& c : cases) {
    auto m = frozen_model();
    m.locale = c.locale;
    m.status = "kept";
    m.show_language();
    EXPECT_EQ(m.screen, Screen::Language);
    EXPECT_EQ(m.language_selected, c.row) << c.locale;
    EXPECT_EQ(m.status, "kept");
  }
}

}  // namespace
