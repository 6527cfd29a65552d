// The project and resume pickers in a real terminal.

#include "support/tui_session.hpp"

namespace {

using nlohmann::json;
using tui_e2e::HELLO_LINE;
using tui_e2e::Session;
using tui_e2e::shell_quote;

// Drives the project and resume pickers through a scripted engine: each test feeds the session
// lines to play, presses keys, and waits for text on screen before the next key, so that no key
// lands on a view that is not up yet. What the pager sent back is read from its recorded messages
// and compared by type. The deletion tests check both sides of one rule: a request leaves only
// while its question is on screen.
class PickersTest : public tui_e2e::TuiTest {};

// Without an indent argument dump() stays on one line, so the newline added here ends exactly one
// script entry.
std::string envelope(const std::string& type, const json& payload) {
  return json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// Payloads keep the order of the record, so back() is the latest one.
std::vector<json> sent(const Session& s, const std::string& type) {
  std::vector<json> out;
  for (const auto& line : s.p2a())
    if (line.value("type", "") == type) out.push_back(line["payload"]);
  return out;
}

TEST_F(PickersTest, AFolderTypedInTheProjectPickerStartsTheSessionThereAndIsRemembered) {
  Session s(std::string(HELLO_LINE) + "\n", "", 100, 30);
  const std::string project = (s.dir() / "proj").string();
  std::filesystem::create_directories(project);
  ASSERT_TRUE(s.wait_screen("[p]")) << s.screen();
  s.keys("p");
  ASSERT_TRUE(s.wait_screen("Type a path…")) << s.screen();
  // The z opens the field and is not typed into it: the cursor follows the label directly.
  s.keys("z");
  ASSERT_TRUE(s.wait_screen("Type path: ▌")) << s.screen();
  s.keys("-l " + shell_quote(s.dir().string() + "/nothing"));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("not a directory")) << s.screen();  // said on the picker; the text stays
  // Seven presses remove "nothing" but keep the folder and its slash, so typing "proj" completes
  // the path of `project`.
  for (std::size_t i = 0; i < std::string("nothing").size(); ++i) s.keys("BSpace");
  s.keys("-l proj");
  s.keys("Enter");
  // An earlier ui.action may carry no path, so a non-empty list alone would not prove the folder
  // was opened.
  ASSERT_TRUE(s.wait([&] { return !sent(s, "ui.action").empty() && sent(s, "ui.action").back().contains("path"); }))
      << s.screen();
  EXPECT_EQ(sent(s, "ui.action").back(), (json{{"action", "open_project"}, {"path", project}}));
  const std::string recents = tui_e2e::read_file(s.dir() / "home" / ".quorle" / "recent-projects.json");
  EXPECT_NE(recents.find("\"path\": \"" + project + "\""), std::string::npos) << recents;
  s.keys("C-q C-q");
  s.expect_terminal_restored();
}

TEST_F(PickersTest, ResumePickerSearchesAndDeletesOnlyWithTheDeleteKey) {
  const json list{{"sessions",
                   {{{"id", "aaaa1111-keep"}, {"title", "fix the login"}, {"source", "quorle"}},
                    {{"id", "bbbb2222-gone"}, {"title", "dynamic yaml parser"}, {"source", "quorle"}}}}};
  // The list is held back until the pager has sent two ui.action messages.
  Session s(std::string(HELLO_LINE) + "\n@wait ui.action\n@wait ui.action\n" + envelope("resume.list", list), "",
            100, 30);
  ASSERT_TRUE(s.wait_screen("[r]")) << s.screen();
  s.keys("r");
  ASSERT_TRUE(s.wait_screen("> dynamic yaml parser")) << s.screen();
  // Typed letters search; "dy" never deletes.
  s.keys("-l dy");
  ASSERT_TRUE(s.wait_screen("/ dy▌")) << s.screen();
  s.keys("Enter");
  // Delete must wait until the filter has left only the matching session.
  ASSERT_TRUE(s.wait([&] { return s.screen().find("fix the login") == std::string::npos; })) << s.screen();
  s.keys("DC");
  ASSERT_TRUE(s.wait_screen("permanently? press y to confirm")) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait([&] { return !sent(s, "session.permanent_delete").empty(); })) << s.screen();
  // Comparing the whole list also rules out a second request or one for the other session.
  EXPECT_EQ(sent(s, "session.permanent_delete"),
            (std::vector<json>{{{"sessionId", "bbbb2222-gone"}, {"source", "quorle"}, {"path", ""}}}));
  ASSERT_TRUE(s.wait_screen("delete requested")) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
}

TEST_F(PickersTest, ADeletionIsWithdrawnOnceItsQuestionIsGone) {
  const json list{{"sessions", {{{"id", "aaaa1111-keep"}, {"title", "fix the login"}, {"source", "quorle"}}}}};
  Session s(std::string(HELLO_LINE) + "\n@wait ui.action\n@wait ui.action\n" + envelope("resume.list", list), "");
  ASSERT_TRUE(s.wait_screen("[r]")) << s.screen();
  s.keys("r");
  ASSERT_TRUE(s.wait_screen("> fix the login")) << s.screen();
  s.keys("DC");
  ASSERT_TRUE(s.wait_screen("permanently? press y to confirm")) << s.screen();
  // A search starts and ends: the ordinary hints are back, so the y after
  // it is a letter, never the answer to a question no longer shown.
  s.keys("a");
  ASSERT_TRUE(s.wait_screen("/ a▌")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("/ a▌") == std::string::npos; })) << s.screen();
  // Checked only after the search line has gone, when the hints are back.
  EXPECT_EQ(s.screen().find("press y to confirm"), std::string::npos) << s.screen();
  s.keys("y");
  // The y showing up as search text proves it was handled before the record is checked below.
  ASSERT_TRUE(s.wait_screen("/ y▌")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_TRUE(sent(s, "session.permanent_delete").empty());
}

}  // namespace
