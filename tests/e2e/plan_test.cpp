// Reviewing a presented plan in a real terminal: the decision the engine
// receives, and text typed for the prompt that must not answer the plan.

#include "support/tui_session.hpp"

using namespace tui_e2e;

class Plan : public TuiTest {};

namespace {

const std::string kPresent =
    std::string(HELLO_LINE) +
    "\n@wait ui.ready\n"
    R"({"v":"ui/v1","dir":"a2p","type":"plan.present","payload":{"content":"# Parser\n1. split the lexer\n2. add tests","toolCallId":"call-9"}})"
    "\n";

std::vector<nlohmann::json> of_type(const Session& s, const char* type) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j["type"] == type) out.push_back(j["payload"]);
  return out;
}

}  // namespace

TEST_F(Plan, KeysApproveThePresentedPlan) {
  Session s(kPresent, "--session");
  ASSERT_TRUE(s.wait_screen("1. split the lexer")) << s.screen();
  s.keys("Down");
  s.keys("a");
  ASSERT_TRUE(s.wait([&] { return of_type(s, "plan.decision").size() == 1; })) << s.screen();
  const nlohmann::json d = of_type(s, "plan.decision")[0];
  EXPECT_EQ(d["action"], "approve");
  EXPECT_EQ(d["toolCallId"], "call-9");
  EXPECT_EQ(d["agentMessage"], "Plan approved. Start implementing.");
  EXPECT_TRUE(s.wait_screen("◆ Plan approved · implement")) << s.screen();
  EXPECT_TRUE(s.wait([&] { return s.screen().find("split the lexer") == std::string::npos; })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Plan, TextTypedForThePromptAnswersNothing) {
  Session s(kPresent, "--session");
  ASSERT_TRUE(s.wait_screen("1. split the lexer")) << s.screen();
  s.keys("-l " + shell_quote("approve it"));
  s.keys("Enter");
  // Keys are handled in order: once the quit below arrives, everything typed
  // before it has been handled too. A shortcut counts once the typing has
  // paused, which the key hint shows (the locale is Chinese here).
  const std::string held = "输入进入提示框 · 停止输入后快捷键生效";
  s.keys("Down");
  // The line marker shows once Down, and so all typed before it, was handled;
  // the hint is gone once the pause has run out.
  ASSERT_TRUE(s.wait_screen("▎ 1. split the lexer")) << s.screen();
  ASSERT_TRUE(s.wait_screen_without("split the lexer", held)) << s.screen();
  s.keys("3");
  ASSERT_TRUE(s.wait([&] { return of_type(s, "plan.decision").size() == 1; })) << s.screen();
  EXPECT_EQ(of_type(s, "plan.decision")[0]["action"], "quit");
  EXPECT_TRUE(of_type(s, "session.prompt").empty());
  s.quit();
  s.expect_terminal_restored();
}

// At 80 x 24 a twelve-step plan shows a window of it: its title counts the
// steps, the window says that more lines follow, the footer names the keys
// of the focus, and Ctrl+J, Ctrl+S and a comment act on the plan alone.
TEST_F(Plan, ChordsHintsAndSignsOfALongPlanAt80x24) {
  std::string content = "# Parser rewrite";
  for (int i = 1; i <= 12; ++i) content += "\\n" + std::to_string(i) + ". step " + std::to_string(i);
  Session s(std::string(HELLO_LINE) +
                "\n"
                R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})"
                "\n@wait ui.ready\n"
                R"({"v":"ui/v1","dir":"a2p","type":"plan.present","payload":{"content":")" +
                content + R"(","toolCallId":"call-7"}})" + "\n",
            "--session", 80, 24);
  ASSERT_TRUE(s.wait_screen("Plan · plan · 12 steps")) << s.screen();
  EXPECT_NE(s.screen().find("↓ 7 more"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("Tab or ↑↓ first · then a approve"), std::string::npos) << s.screen();

  s.keys("C-j");
  ASSERT_TRUE(s.wait_screen("▎ 1. step 1")) << s.screen();
  ASSERT_TRUE(s.wait_screen("↑↓ line · a approve · s revise · q quit · c comment")) << s.screen();
  s.keys("c");
  ASSERT_TRUE(s.wait_screen("type comment · Enter add · Esc cancel")) << s.screen();
  s.keys("-l " + shell_quote("too big"));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("1. step 1  ✎ too big")) << s.screen();

  // Ctrl+S asks for revise notes; the session's Ctrl+S (resume) stays away.
  s.keys("C-s");
  ASSERT_TRUE(s.wait_screen("type notes · Enter send · Tab/Esc back")) << s.screen();
  s.keys("-l " + shell_quote("split it"));
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return of_type(s, "plan.decision").size() == 1; })) << s.screen();
  const nlohmann::json d = of_type(s, "plan.decision")[0];
  EXPECT_EQ(d["action"], "revise");
  EXPECT_EQ(d["text"], "Proposed plan line 2:\ntoo big\n\nsplit it");
  EXPECT_TRUE(of_type(s, "slash.command").empty());
  s.quit();
  s.expect_terminal_restored();
}
