// Keys and clicks go where the user points while a request waits, at the
// rhythms people use: a click on a choice moves the cursor and answers
// nothing, a click elsewhere takes the keys there, Tab from the journal
// goes to the prompt, and a box under a panel or the plan workbench neither
// keeps the keys nor arms. The engine records what the pager sends; the
// replies are checked after the pager quit.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/request_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;
using nlohmann::json;

namespace {

class RequestRouting : public TuiTest {};

// The engine greets, then sends `before` and the request once the test
// touches "arrive", then runs `then`.
std::string arriving(const std::string& before, const std::string& then = {}) {
  return greeted() + "@file arrive\n" + before + ev("permission.request", kPush) + then;
}

// A press and release of the left button at a 0-based cell, as SGR reports.
std::string click_at(std::size_t col, std::size_t row) {
  std::string hex;
  for (const char end : {'M', 'm'})
    hex += hex_of("\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + end);
  return hex;
}

// Clicks the first cell of `text` on screen; false when it is not there.
bool click_on(const Session& s, const std::string& text) {
  const std::string screen = s.screen();
  const auto row = row_of(screen, text);
  if (!row) return false;
  const std::string line = rows_of(screen)[*row];
  // Columns count cells; the rows before the text are ASCII or box lines.
  std::size_t col = 0;
  for (std::size_t i = 0; i < line.find(text); ++i) col += (static_cast<unsigned char>(line[i]) & 0xc0) != 0x80;
  s.bytes(click_at(col + 1, *row));
  return true;
}

// The user reads the box a while, then turns to it with Tab.
void turn_and_see(const Session& s, Clock::time_point shown_at) {
  std::this_thread::sleep_until(shown_at + 1500ms);
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("Ctrl+p back here")) << s.screen();
}

}  // namespace

// Tab, then a click on "No, reject": the cursor moves there and nothing is
// answered; Enter then denies.
TEST_F(RequestRouting, AClickOnAChoiceMovesTheCursorThere) {
  Session s(arriving(""), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_and_see(s, bring_up(s, kPushShown));
  ASSERT_TRUE(click_on(s, "No, reject")) << s.screen();
  ASSERT_TRUE(s.wait_screen("(●) No, reject")) << s.screen();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{deny("p-1")});
}

// A click on the box turns to it; a click on the prompt gives the keys back
// to the prompt, so Up and Enter (the history habit) answer nothing.
TEST_F(RequestRouting, AClickOnThePromptTakesTheKeysBack) {
  Session s(arriving(""), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  const auto shown = bring_up(s, kPushShown);
  std::this_thread::sleep_until(shown + 1500ms);
  ASSERT_TRUE(click_on(s, kPushShown)) << s.screen();
  ASSERT_TRUE(s.wait_screen("keys go to the request above · Ctrl+p back here")) << s.screen();
  ASSERT_TRUE(click_on(s, "keys go to the request above")) << s.screen();
  ASSERT_TRUE(s.wait_screen("typing goes here · Tab answers the request above")) << s.screen();
  s.press({"Up", "Enter"}, 250ms);
  s.keys("-l 'done'");
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || s.screen().find("❯ done") != std::string::npos; }))
      << s.screen();
  quit(s);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
}

// In the journal with a draft, the request armed: Tab goes to the prompt,
// as the journal's status says, and Enter sends the draft.
TEST_F(RequestRouting, TabFromTheJournalGoesToThePrompt) {
  Session s(arriving(""), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.type_at_pace("fix the flaky test");
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback · Tab/Esc → prompt")) << s.screen();
  const auto shown = bring_up(s, kPushShown);
  std::this_thread::sleep_until(shown + 1500ms);
  s.press({"Tab", "Enter"}, 250ms);
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || !prompts(s).empty(); })) << s.screen();
  quit(s);
  EXPECT_EQ(prompts(s), std::vector<std::string>{"fix the flaky test"});
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
}

// A request first shown under the settings panel: F2 closes the panel, and
// Tab 0.1 s later and y find a box that has only just come into sight.
TEST_F(RequestRouting, ABoxUnderAPanelArmsOnceInSight) {
  const json settings{{"id", "settings"},
                      {"title", "Settings"},
                      {"rows", json::array({{{"id", "edit:name"}, {"label", "Display name"}, {"value", "old"}}})}};
  Session s(arriving(ev("panel.open", settings), "@touch arrived\n"), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.touch("arrive");
  ASSERT_TRUE(s.wait([&] { return std::filesystem::exists(s.dir() / "arrived"); }));
  ASSERT_TRUE(s.wait_screen("Display name")) << s.screen();
  // The request waits under the panel well past its first second.
  ASSERT_TRUE(s.wait_screen("close what is open, then Tab")) << s.screen();
  std::this_thread::sleep_for(1500ms);
  s.press({"F2", "Tab", "y"}, 100ms);
  // That Tab went to the journal; from there the deliberate way: Tab to the
  // prompt, Tab to the box, n. Only the n answers.
  ASSERT_TRUE(s.wait_screen("keys go to the journal · Tab: the prompt")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("typing goes to the prompt · Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("Ctrl+p back here")) << s.screen();
  s.keys("n");
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{deny("p-1")});
}

// The plan workbench comes up over a box the user turned to: Tab and `a`
// are the workbench's, and no permission is answered.
TEST_F(RequestRouting, ThePlanWorkbenchTakesTheKeysFromTheBox) {
  const json plan{{"content", "# Release\n1. tag the build\n2. publish it"}, {"toolCallId", "call-9"}};
  Session s(arriving("", "@file plan\n" + ev("plan.present", plan)), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_and_see(s, bring_up(s, kPushShown));
  s.touch("plan");
  ASSERT_TRUE(s.wait_screen("Would you like to proceed?")) << s.screen();
  std::this_thread::sleep_for(1500ms);
  s.press({"Tab", "a"}, 250ms);
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || !payloads(s, "plan.decision").empty(); })) << s.screen();
  quit(s);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
}
