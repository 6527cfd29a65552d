// Keys and mouse capture in a real terminal: the double-press chords end the
// program only when they should, and the mouse switch decides what the
// terminal is asked for. Skipped where tmux is missing.

#include <stdlib.h>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Keys : public TuiTest {
 protected:
  void TearDown() override { ::unsetenv("QUORLE_PAGER_MOUSE"); }
};

TEST_F(Keys, CtrlQTwiceQuits) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("C-q");
  ASSERT_TRUE(s.wait_screen("Ctrl+Q again to quit")) << s.screen();
  // The window may have passed while the screen was read: a double press quits either way.
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

TEST_F(Keys, CtrlCClearsTheDraftBeforeItQuits) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l 'half a thought'");
  ASSERT_TRUE(s.wait_screen("half a thought")) << s.screen();
  s.keys("C-c");
  ASSERT_TRUE(s.wait_screen("draft cleared · Ctrl+C again to quit")) << s.screen();
  EXPECT_EQ(s.screen().find("half a thought"), std::string::npos);
  s.keys("C-c C-c");
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  // Nothing was sent for the draft: it was never submitted.
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}

TEST_F(Keys, MouseCaptureFollowsItsSwitch) {
  {
    ::setenv("QUORLE_PAGER_MOUSE", " Off ", 1);
    Session s(std::string(HELLO_LINE) + "\n", "--session");
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    s.quit();
    ASSERT_TRUE(s.wait_done());
    const std::string raw = s.file("raw");
    EXPECT_NE(raw.find("\x1b[?1049h"), std::string::npos);
    EXPECT_EQ(raw.find("\x1b[?1000h"), std::string::npos);
    EXPECT_EQ(raw.find("\x1b[?1000l"), std::string::npos);
    EXPECT_EQ(s.file("stty.before"), s.file("stty.after"));
  }
  ::setenv("QUORLE_PAGER_MOUSE", "1", 1);
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.quit();
  s.expect_terminal_restored();  // on, then off again last
  EXPECT_NE(s.file("raw").find("\x1b[?1000h"), std::string::npos);
}

TEST_F(Keys, APermissionRequestTakesTheKeysUntilAnswered) {
  const std::string script = std::string(HELLO_LINE) +
                             "\n@wait ui.ready\n"
                             R"({"v":"ui/v1","dir":"a2p","type":"permission.request","payload":)"
                             R"({"requestId":"p-1","tool":"Bash","summary":"run ls"}})"
                             "\n";
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("permission · Bash")) << s.screen();
  // Keys go to the surface once it is past the instant it came up.
  ASSERT_TRUE(s.wait_screen_without("2/3:select", "typing goes to the prompt")) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait_screen("allowed · Bash")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  const auto lines = s.p2a();
  ASSERT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "permission.respond", "ui.quit"}));
  EXPECT_EQ(lines[2]["payload"], (nlohmann::json{{"allow", true}, {"always", false}, {"requestId", "p-1"}}));
}
