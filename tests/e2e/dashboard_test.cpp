// The Agent Dashboard in a real terminal: Ctrl+B opens it on the engine's
// roster, j moves to a worker, a typed message goes to that worker with
// Ctrl+S, and x on the primary session asks before it stops anything.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Dashboard : public TuiTest {};

namespace {

const char* const kScript =
    R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"scripted"}})"
    "\n"
    R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})"
    "\n@wait ui.ready\n"
    R"({"v":"ui/v1","dir":"a2p","type":"parallel.roster","payload":{"workers":[)"
    R"({"name":"alpha","phase":"running","model":"fast"},{"name":"beta","phase":"queued"}]}})"
    "\n@wait ui.action\n"
    R"({"v":"ui/v1","dir":"a2p","type":"host.roster","payload":{"attachedId":"hs_primary","sessions":[)"
    R"({"hostId":"hs_primary","kind":"primary"},{"hostId":"hs_side","kind":"agent","title":"side job",)"
    R"("phase":"running","killable":true}]}})"
    "\n";

// The recorded p2a lines of one type.
std::vector<nlohmann::json> sent(const Session& s, const std::string& type) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j["type"] == type) out.push_back(j["payload"]);
  return out;
}

}  // namespace

TEST_F(Dashboard, OpenMoveComposeAndSendToAWorker) {
  Session s(kScript, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("C-b");
  // The pane shows the workers at once, then the roster the engine sends back.
  ASSERT_TRUE(s.wait_screen("Dashboard · Ctrl+\\")) << s.screen();
  ASSERT_TRUE(s.wait_screen("session · side job")) << s.screen();
  EXPECT_NE(s.screen().find("├ ● alpha"), std::string::npos) << s.screen();
  const auto roster = sent(s, "ui.action");
  ASSERT_FALSE(roster.empty());
  EXPECT_EQ(roster[0]["action"], "host_roster");

  s.keys("j");
  ASSERT_TRUE(s.wait_screen("›├ ● alpha")) << s.screen();
  s.keys("-l " + shell_quote("check the tests"));
  ASSERT_TRUE(s.wait_screen("  ❯ check the tests")) << s.screen();
  EXPECT_NE(s.screen().find("→ worker · alpha  ·list"), std::string::npos) << s.screen();
  s.keys("C-s");
  ASSERT_TRUE(s.wait([&] { return !sent(s, "session.prompt").empty(); })) << s.screen();
  const auto prompt = sent(s, "session.prompt")[0];
  EXPECT_EQ(prompt["text"], "[dashboard → worker:alpha] check the tests");
  EXPECT_EQ(prompt["source"], "dashboard_peek_worker");
  EXPECT_EQ(prompt["worker"], "alpha");
  ASSERT_TRUE(s.wait_screen("worker alpha · message queued")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Dashboard, XOnThePrimaryAsksBeforeStopping) {
  Session s(kScript, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("C-b");
  ASSERT_TRUE(s.wait_screen("session · side job")) << s.screen();
  // With the prompt focused, x is the first letter of a message.
  s.keys("x");
  ASSERT_TRUE(s.wait_screen("╭ Enter → reply · primary ─")) << s.screen();
  s.keys("BSpace");
  ASSERT_TRUE(s.wait_screen("❯ (type reply")) << s.screen();
  // With the journal focused it asks first.
  s.keys("M-Up");
  ASSERT_TRUE(s.wait_screen("scrollback")) << s.screen();
  s.keys("x");
  ASSERT_TRUE(s.wait_screen("x again within 2s → stop primary")) << s.screen();
  EXPECT_TRUE(sent(s, "ui.action").size() == 1) << "only the roster request so far";
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("stop cancelled")) << s.screen();
  // Both presses in one write: the second confirms.
  s.keys("x x");
  ASSERT_TRUE(s.wait([&] {
    const auto a = sent(s, "ui.action");
    return a.size() == 2 && a[1]["action"] == "host_stop";
  })) << s.screen();
  EXPECT_EQ(sent(s, "ui.action")[1]["hostId"], "hs_primary");
  s.quit();
  s.expect_terminal_restored();
}

// With the dashboard open Enter sends the draft to the selected row, not to
// the session: the dock's border says where at every width, and the pane
// keeps its target in sight behind a long draft.
TEST_F(Dashboard, TheDockSaysWhereEnterSends) {
  Session s(kScript, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("C-b");
  ASSERT_TRUE(s.wait_screen("session · side job")) << s.screen();
  ASSERT_TRUE(s.wait_screen("╭ type, then Enter → reply · primary ─")) << s.screen();
  s.keys("j");
  ASSERT_TRUE(s.wait_screen("›├ ● alpha")) << s.screen();
  s.keys("-l " + shell_quote("please check the failing tests"));
  ASSERT_TRUE(s.wait_screen("╭ Enter → worker · alpha ─")) << s.screen();
  EXPECT_NE(s.screen().find("→ worker · alpha  ·list"), std::string::npos) << s.screen();
  s.tmux("resize-window -x 40");
  ASSERT_TRUE(s.wait_screen("╭ Enter → worker · alpha ─")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return !sent(s, "session.prompt").empty(); })) << s.screen();
  EXPECT_EQ(sent(s, "session.prompt")[0]["text"], "[dashboard → worker:alpha] please check the failing tests");
  s.quit();
  s.expect_terminal_restored();
}
