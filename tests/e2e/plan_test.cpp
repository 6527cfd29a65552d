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
  const std::string held = "输入进入提示框 · 停顿后再作答";
  s.keys("Down");
  ASSERT_TRUE(s.wait_screen(held)) << s.screen();
  ASSERT_TRUE(s.wait_screen_without("split the lexer", held)) << s.screen();
  s.keys("3");
  ASSERT_TRUE(s.wait([&] { return of_type(s, "plan.decision").size() == 1; })) << s.screen();
  EXPECT_EQ(of_type(s, "plan.decision")[0]["action"], "quit");
  EXPECT_TRUE(of_type(s, "session.prompt").empty());
  s.quit();
  s.expect_terminal_restored();
}
