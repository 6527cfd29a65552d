// Journal navigation in a real terminal: the journal search and the Esc-Esc
// rewind picker with the request it sends. Skipped where tmux is missing.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class JournalNav : public TuiTest {};

namespace {

std::string a2p(const std::string& type, const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":)" + payload + "}\n";
}

// Two user turns with their answers.
std::string two_turns() {
  return std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
         a2p("user.message", R"({"promptId":"p1","text":"first question"})") +
         a2p("assistant.final", R"({"text":"an answer about kiwis"})") +
         a2p("user.message", R"({"promptId":"p2","text":"second question"})") +
         a2p("assistant.final", R"({"text":"more about kiwis and figs"})");
}

}  // namespace

TEST_F(JournalNav, CtrlFSearchesAndSteps) {
  Session s(two_turns(), "--session");
  ASSERT_TRUE(s.wait_screen("more about kiwis")) << s.screen();
  s.keys("C-f");
  ASSERT_TRUE(s.wait_screen("journal search · type")) << s.screen();
  s.keys("question");
  ASSERT_TRUE(s.wait_screen("search «question» · 1/2")) << s.screen();
  s.keys("Enter");
  s.keys("n");
  ASSERT_TRUE(s.wait_screen("search · 2/2 · n/N · Esc")) << s.screen();
  s.keys("n");
  ASSERT_TRUE(s.wait_screen("search · 1/2 · n/N · Esc")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("search closed")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(JournalNav, EscEscOpensThePickerAndConfirmSendsTheRewind) {
  Session s(two_turns(), "--session");
  ASSERT_TRUE(s.wait_screen("more about kiwis")) << s.screen();
  s.keys("Escape Escape");
  ASSERT_TRUE(s.wait_screen("Esc×2")) << s.screen();
  EXPECT_NE(s.screen().find("second question"), std::string::npos);
  s.keys("Down Enter");  // the older turn, then the confirm step
  ASSERT_TRUE(s.wait_screen("★")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] {
    const auto types = s.p2a_types();
    return std::find(types.begin(), types.end(), "session.rewind") != types.end();
  })) << s.screen();
  nlohmann::json rewind;
  for (const auto& j : s.p2a())
    if (j["type"] == "session.rewind") rewind = j["payload"];
  EXPECT_EQ(rewind["mode"], "conversation");
  EXPECT_EQ(rewind["promptText"], "first question");
  EXPECT_EQ(rewind["indexFromEnd"], 1);
  EXPECT_FALSE(rewind["userBlockId"].get<std::string>().empty());
  // The local preview cut the journal and put the prompt back into the draft.
  EXPECT_TRUE(s.wait([&] { return s.screen().find("more about kiwis") == std::string::npos; })) << s.screen();
  EXPECT_NE(s.screen().find("first question"), std::string::npos);
  s.quit();
  s.expect_terminal_restored();
}
