/*
 * Drives the screens shown before a session (home, language, changelog) by calling their key and
 * click handlers on a model, with no terminal. A test takes a model from frozen_model(), presses
 * keys and then reads the model's screen, status, input and selection. Where messages to the
 * engine matter, a P2aCapture gathers them as JSON in a vector, and its inner block ends before
 * that vector is checked. Chords are the exception in the route taken: they go through
 * input::handle_key, which sits in front of the home handler.
 */
#include "home/home_keys.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using test_support::P2aCapture;
using test_support::TempDir;
using test_support::write_file;

// Strips the envelope so that tests compare just what was asked for. Each line must have a
// payload, since subscripting a const json object does not add a missing key.
std::vector<json> payloads(const std::vector<json>& lines) {
  std::vector<json> out;
  for (const auto& l : lines) out.push_back(l["payload"]);
  return out;
}

json action(const char* a) { return json{{"action", a}}; }

// A project folder (it has ".git"), named through /proc/self/root so no
// scratch-folder rule covers it wherever the temporary folder lives: a new
// session starts without the project picker first.
struct Project {
  // Must stay ahead of path: members are initialised in declaration order, and path is built from
  // dir.
  TempDir dir;
  std::string path = "/proc/self/root" + dir.str();
  Project() { write_file(dir.root / ".git", ""); }
};

// Sends one key per byte, so the text has to be ASCII; a longer UTF-8 character would arrive as
// several wrong keys.
void type(model::AppModel& m, std::string_view text) {
  for (char c : text) home_keys::handle_home_key(m, KeyCode::Char(static_cast<unsigned char>(c)));
}

// Hotkeys work while the prompt is empty and ignore case, which the capital R row shows. The table
// also pins what a key leaves alone: "d" opens the dashboard without a message to the engine, "l"
// keeps the old status, and the route and account keys stay on Home.
TEST(HomeKeys, HotkeysActivateTheirRows) {
  struct Case {
    char key;
    Screen screen;
    const char* status;
    std::vector<json> sent;
  } cases[] = {
      {'n', Screen::Session, "starting session…", {action("new_session")}},
      {'R', Screen::ResumePicker, "loading sessions…", {action("resume")}},
      {'w', Screen::Session, "starting worktree session…", {action("worktree")}},
      {'c', Screen::Changelog, "changelog", {action("changelog")}},
      {'d', Screen::Session, "Agent Dashboard · workers/bg/goal · j/k · Enter · x · Ctrl+\\", {}},
      {'o', Screen::Home, "switching to Official…", {action("route_official")}},
      {'t', Screen::Home, "switching to third-party…", {action("route_third")}},
      {'a', Screen::Home, "opening browser sign-in…", {action("account")}},
      {'l', Screen::Language, "before", {action("language")}},
      {'q', Screen::Home, "before", {}},
  };
  for (const Case& c : cases) {
    auto m = frozen_model();
    const Project project;
    m.cwd = project.path;
    m.locale = "en";
    m.status = "before";
    // One listed session with the selection at 4, past its end, lets the "R" row show that the
    // list is kept while the selection returns to 0.
    m.resume_items.emplace_back();
    m.resume_selected = 4;
    std::vector<json> lines;
    {
      P2aCapture capture(lines);
      home_keys::handle_home_key(m, KeyCode::Char(static_cast<unsigned char>(c.key)));
    }
    SCOPED_TRACE(std::string(1, c.key));
    EXPECT_EQ(m.screen, c.screen);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(payloads(lines), c.sent);
    EXPECT_TRUE(m.input.empty());
    EXPECT_EQ(m.quit, c.key == 'q');
    // A hotkey also moves the highlight, so the selected row must be the one that owns the pressed
    // letter.
    const auto items = m.dynamic_home_items();
    EXPECT_EQ(items[m.home_selected].hotkey, std::tolower(c.key));
    if (c.key == 'R') {
      // The list Home had stays on show while the engine is asked again.
      EXPECT_EQ(m.resume_items.size(), 1u);
      EXPECT_EQ(m.resume_selected, 0u);
    }
    if (c.key == 'd') {
      EXPECT_TRUE(m.dashboard_open);
      EXPECT_TRUE(m.tasks_expanded);
    }
  }
}

// An empty locale gives the same Chinese text as zh-CN.
TEST(HomeKeys, StatusTextsFollowTheLocale) {
  for (const auto& [locale, want] :
       {std::pair{"zh-CN", "切换到官方线路…"}, {"ja-JP", "公式ルートへ…"}, {"", "切换到官方线路…"}}) {
    auto m = frozen_model();
    m.locale = locale;
    std::vector<json> lines;
    {
      P2aCapture capture(lines);
      home_keys::handle_home_key(m, KeyCode::Char('o'));
    }
    EXPECT_EQ(m.status, want) << locale;
  }
}

// In setup mode the rows for "w", "c" and "d" are not offered, so their letters become text
// instead of starting anything. The "q" typed afterwards would quit on an empty prompt, but here
// it is simply appended.
TEST(HomeKeys, SetupFirstLeavesHiddenRowLettersToThePrompt) {
  auto m = frozen_model();
  m.home_setup_first = true;
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    type(m, "wcd");
  }
  EXPECT_EQ(m.input, "wcd");
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_TRUE(lines.empty());
  // Once text is there, every letter is text.
  type(m, "q");
  EXPECT_EQ(m.input, "wcdq");
  EXPECT_FALSE(m.quit);
}

// A leading blank is already text, so the "n" in " fix n" does not start a new session.
TEST(HomeKeys, ABlankOrNonHotkeyStartsThePrompt) {
  auto m = frozen_model();
  type(m, " fix n");
  EXPECT_EQ(m.input, " fix n");
  EXPECT_EQ(m.cursor, 6u);
  home_keys::handle_home_key(m, KeyCode::Char(0x07));  // control characters never land
  // 0x85 lies in the second control range, 0x80 to 0x9f, so a test for values below 0x20 alone
  // would let it through.
  home_keys::handle_home_key(m, KeyCode::Char(0x85));
  EXPECT_EQ(m.input, " fix n");
}

// On an empty prompt the arrows, Home and End move the highlight, which stops at both ends instead
// of wrapping. PageDown, Tab, Left and Backspace do nothing there.
TEST(HomeKeys, MenuMovementStaysInsideTheList) {
  auto m = frozen_model();
  const auto press = [&](Key k) { home_keys::handle_home_key(m, KeyCode(k)); };
  press(Key::Up);
  EXPECT_EQ(m.home_selected, 0u);
  press(Key::Down);
  press(Key::Down);
  EXPECT_EQ(m.home_selected, 2u);
  press(Key::End);
  // The menu has eleven rows here, so 10 is the last index.
  EXPECT_EQ(m.home_selected, 10u);
  press(Key::Down);
  EXPECT_EQ(m.home_selected, 10u);
  press(Key::Home);
  EXPECT_EQ(m.home_selected, 0u);
  press(Key::PageDown);
  press(Key::Tab);
  press(Key::Left);
  press(Key::Backspace);
  EXPECT_EQ(m.home_selected, 0u);
  EXPECT_EQ(m.screen, Screen::Home);

  // With text the same keys edit it and leave the highlight alone.
  type(m, "xab");
  // Traced on "xab": Home puts the cursor at 0, Right at 1, Delete removes the "a" and leaves
  // "xb", then End and Backspace leave "x".
  press(Key::Home);
  EXPECT_EQ(m.cursor, 0u);
  press(Key::Right);
  press(Key::Delete);
  EXPECT_EQ(m.input, "xb");
  press(Key::End);
  press(Key::Backspace);
  EXPECT_EQ(m.input, "x");
  press(Key::Down);
  press(Key::Up);
  EXPECT_EQ(m.home_selected, 0u);
}

// One Esc never does both: with text it empties the prompt, and it takes a second press on the
// empty prompt to quit.
TEST(HomeKeys, EscClearsTheTextThenQuits) {
  auto m = frozen_model();
  type(m, "zz");
  home_keys::handle_home_key(m, KeyCode(Key::Esc));
  EXPECT_TRUE(m.input.empty());
  EXPECT_FALSE(m.quit);
  home_keys::handle_home_key(m, KeyCode(Key::Esc));
  EXPECT_TRUE(m.quit);
}

// Blanks alone do not count as a task, so Enter acts on the menu and leaves them in the prompt.
TEST(HomeKeys, EnterOnBlanksActivatesTheHighlightedRow) {
  auto m = frozen_model();
  m.home_selected = 4;  // changelog
  type(m, "   ");
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    home_keys::handle_home_key(m, KeyCode(Key::Enter));
  }
  EXPECT_EQ(m.screen, Screen::Changelog);
  EXPECT_EQ(m.input, "   ");
  EXPECT_EQ(payloads(lines), std::vector<json>{action("changelog")});
}

// Enter must not lose the typed task here: the text stays, nothing is sent, and the status asks
// for the route to be set up first.
TEST(HomeKeys, EnterWithTextInSetupModeOnlyTellsTheUser) {
  auto m = frozen_model();
  m.home_setup_first = true;
  m.locale = "ja-JP";
  type(m, "save it");
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    home_keys::handle_home_key(m, KeyCode(Key::Enter));
  }
  EXPECT_EQ(m.status, "ルートを設定してから作業を開始");
  EXPECT_EQ(m.input, "save it");
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_TRUE(lines.empty());
}

// The message to the engine carries no task text. The trimmed task is parked in
// home_launch_prompt, with home_launch_pending set, until take_home_launch_prompt hands it out.
TEST(HomeKeys, TheTypedTaskWaitsForTheSession) {
  auto m = frozen_model();
  const Project project;
  m.cwd = project.path;
  type(m, "  fix it ");
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    home_keys::handle_home_key(m, KeyCode(Key::Enter));
  }
  EXPECT_EQ(payloads(lines), std::vector<json>{action("new_session")});
  EXPECT_TRUE(m.input.empty());
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.status, "starting session…");
  EXPECT_TRUE(m.home_launch_pending);
  EXPECT_EQ(m.home_launch_prompt, "fix it");

  // Not while the start is pending, a turn runs or the session replays.
  EXPECT_EQ(m.take_home_launch_prompt(), std::nullopt);
  // The hold on a fresh start depends on the model's clock, so the test moves that clock and lets
  // tick_animation act on it. After that, running and hydrating are raised one at a time, which
  // gives each nullopt a single cause.
  m.clock.advance(1200ms);
  m.tick_animation();
  m.running = true;
  EXPECT_EQ(m.take_home_launch_prompt(), std::nullopt);
  m.running = false;
  m.hydrating = true;
  EXPECT_EQ(m.take_home_launch_prompt(), std::nullopt);
  m.hydrating = false;
  EXPECT_EQ(m.take_home_launch_prompt(), "fix it");
  EXPECT_FALSE(m.home_launch_pending);
  EXPECT_EQ(m.take_home_launch_prompt(), std::nullopt);  // once only
}

TEST(HomeKeys, ModifiersDoNotReachTheHomeScreen) {
  auto m = frozen_model();
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    // Ctrl+L acts as the letter; "g" and "j" are no hotkeys, and a chord
    // never types its letter into the task.
    input::handle_key(m, {KeyCode::Char('g'), termui::KeyModifiers::Alt});
    EXPECT_EQ(m.input, "");
    EXPECT_EQ(m.status, "Alt+G · no action");
    m.input = "fix";
    m.cursor = 3;
    input::handle_key(m, {KeyCode::Char('j'), termui::KeyModifiers::Ctrl});
    input::handle_key(m, {KeyCode::Char('l'), termui::KeyModifiers::Ctrl});
    EXPECT_EQ(m.input, "fix");
    EXPECT_EQ(m.status, "Ctrl+L · no action");
    EXPECT_EQ(m.screen, Screen::Home);
    // The same chord did nothing while "fix" was in the prompt. With the draft cleared it opens
    // the language screen, so Ctrl+L works as a hotkey just on an empty prompt.
    m.clear_input_draft();
    input::handle_key(m, {KeyCode::Char('l'), termui::KeyModifiers::Ctrl});
  }
  EXPECT_EQ(m.screen, Screen::Language);
  EXPECT_EQ(payloads(lines), std::vector<json>{action("language")});
}

// A digit selects and confirms in one press, with no Enter: "2" sets the locale, returns to Home
// and sends set_locale.
TEST(LanguageKeys, DigitsChooseAtOnce) {
  auto m = frozen_model();
  m.show_language();
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    home_keys::handle_language_key(m, KeyCode::Char('2'));
  }
  EXPECT_EQ(m.locale, "en");
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "locale · en");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["type"], "ui.action");
  EXPECT_EQ(lines[0]["payload"], (json{{"action", "set_locale"}, {"locale", "en"}}));

  // The language in use is still announced.
  lines.clear();
  m.show_language();
  {
    P2aCapture capture(lines);
    // Enter without any movement sends "en" again, so show_language must have put the highlight on
    // the current language.
    home_keys::handle_language_key(m, KeyCode(Key::Enter));
  }
  EXPECT_EQ(payloads(lines), (std::vector<json>{{{"action", "set_locale"}, {"locale", "en"}}}));
}

// The three languages have indexes 0 to 2. From 0, the three downward presses give 1, 2 and 2
// again; "K" and "4" match nothing.
TEST(LanguageKeys, MovementAndEsc) {
  auto m = frozen_model();
  m.show_language();
  const auto press = [&](KeyCode k) { home_keys::handle_language_key(m, k); };
  press(KeyCode(Key::Up));
  press(KeyCode::Char('k'));
  EXPECT_EQ(m.language_selected, 0u);
  press(KeyCode::Char('j'));
  press(KeyCode(Key::Down));
  press(KeyCode::Char('j'));
  EXPECT_EQ(m.language_selected, 2u);
  press(KeyCode::Char('K'));
  press(KeyCode::Char('4'));
  EXPECT_EQ(m.language_selected, 2u);
  EXPECT_EQ(m.screen, Screen::Language);

  // While need_language is set, Esc cannot leave the screen. Choosing a language clears the flag,
  // and after that Esc goes back to Home without touching the status.
  m.need_language = true;
  press(KeyCode(Key::Esc));
  EXPECT_EQ(m.screen, Screen::Language);  // a choice is demanded
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    press(KeyCode::Char('3'));
  }
  EXPECT_EQ(m.locale, "ja-JP");
  EXPECT_FALSE(m.need_language);
  m.show_language();
  m.status = "kept";
  press(KeyCode(Key::Esc));
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "kept");
}

// Enter leaves and keeps the status, while the other back keys replace it with the menu hint.
// Letters are case-sensitive on this screen, unlike the home hotkeys.
TEST(ChangelogKeys, BackKeysAndTheirStatus) {
  struct Case {
    KeyCode key;
    bool leaves;
    const char* status;
  } cases[] = {
      {KeyCode(Key::Enter), true, "kept"},
      {KeyCode(Key::Esc), true, "↑↓ select · enter · n/r/w/c/q"},
      {KeyCode(Key::Backspace), true, "↑↓ select · enter · n/r/w/c/q"},
      {KeyCode::Char('b'), true, "↑↓ select · enter · n/r/w/c/q"},
      {KeyCode::Char('q'), true, "↑↓ select · enter · n/r/w/c/q"},
      {KeyCode::Char('B'), false, "kept"},
      {KeyCode::Char('Q'), false, "kept"},
      {KeyCode(Key::Down), false, "kept"},
  };
  for (const Case& c : cases) {
    auto m = frozen_model();
    m.screen = Screen::Changelog;
    m.status = "kept";
    home_keys::handle_changelog_key(m, c.key);
    EXPECT_EQ(m.screen, c.leaves ? Screen::Home : Screen::Changelog)
        << static_cast<int>(c.key.key) << ' ' << static_cast<unsigned>(c.key.ch);
    EXPECT_EQ(m.status, c.status);
  }
}

// Clicks are matched against the rectangles recorded in home_item_rects, which Home and the
// language screen share. The return value tells whether the click belonged to one of these
// screens, not whether it hit a row.
TEST(BeforeSessionClicks, HitTheRecordedRows) {
  auto m = frozen_model();
  m.home_item_rects = {{termui::Rect{2, 5, 30, 1}, 4}, {termui::Rect{2, 6, 30, 1}, 9}};
  EXPECT_TRUE(home_keys::click(m, 40, 5));  // outside every row: nothing
  EXPECT_EQ(m.screen, Screen::Home);
  std::vector<json> lines;
  {
    P2aCapture capture(lines);
    // The rectangle starts at column 2 and is 30 wide, so it covers columns 2 to 31 and this click
    // lands on its last cell.
    EXPECT_TRUE(home_keys::click(m, 31, 6));
  }
  EXPECT_EQ(m.home_selected, 9u);
  EXPECT_EQ(m.screen, Screen::Language);
  m.home_item_rects = {{termui::Rect{0, 1, 10, 1}, 2}};
  {
    P2aCapture capture(lines);
    EXPECT_TRUE(home_keys::click(m, 0, 1));
  }
  EXPECT_EQ(m.locale, "ja-JP");
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(payloads(lines), (std::vector<json>{action("language"), {{"action", "set_locale"}, {"locale", "ja-JP"}}}));

  m.screen = Screen::Changelog;
  m.status = "kept";
  // On the changelog a click needs no row: it goes back to Home and, like Enter, keeps the status.
  EXPECT_TRUE(home_keys::click(m, 70, 20));
  EXPECT_EQ(m.screen, Screen::Home);
  EXPECT_EQ(m.status, "kept");
  m.screen = Screen::Session;
  // In a session the click is declined, even though the old rectangle still covers this cell.
  EXPECT_FALSE(home_keys::click(m, 0, 1));
}

}  // namespace
