// Keys and mouse capture in a real terminal: the double-press chords end the
// program only when they should, the mouse switch decides what the terminal
// is asked for, and the key help shown is the key table. Skipped where tmux
// is missing.

#include <stdlib.h>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "entry.hpp"
#include "input/key_table.hpp"
#include "model/model.hpp"
#include "slash/keys.hpp"
#include "support/process.hpp"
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

TEST_F(Keys, APermissionRequestTakesTheKeysOnceTurnedTo) {
  const std::string script = std::string(HELLO_LINE) +
                             "\n@wait ui.ready\n"
                             R"({"v":"ui/v1","dir":"a2p","type":"permission.request","payload":)"
                             R"({"requestId":"p-1","tool":"Bash","summary":"run ls"}})"
                             "\n";
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("permission · Bash")) << s.screen();
  // Keys go to the surface once Tab turned to it, a moment after it showed.
  ASSERT_TRUE(s.wait_screen("typing goes to the prompt · Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("2/3:select")) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait_screen("allowed · Bash")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  const auto lines = s.p2a();
  ASSERT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "permission.respond", "ui.quit"}));
  EXPECT_EQ(lines[2]["payload"], (nlohmann::json{{"allow", true}, {"always", false}, {"requestId", "p-1"}}));
}

// What the program prints and shows about its keys is the key table's, which
// the key table test holds to the handlers: --help, /keys and the shortcuts
// panel of the running binary.
TEST_F(Keys, HelpKeysAndShortcutsShowTheKeyTable) {
  test_support::ProcessOptions options;
  options.args = {"--help"};
  const test_support::ProcessResult help = test_support::run_process(QUORLE_PAGER_BIN, options);
  EXPECT_EQ(help.err, entry::usage_text());
  EXPECT_NE(help.err.find(key_table::key_line("Alt+I", "Send now")), std::string::npos) << help.err;

  Session s(std::string(HELLO_LINE) + "\n", "--session", 160, 50);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l /keys");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("── Quorle pager keys (session) ──")) << s.screen();
  // The first rows of the block are the table's first rows, in its layout.
  const std::string text = keys::session_keys_text();
  const auto lines = strings::split_lines(text);
  for (std::size_t i = 2; i < 6; ++i)
    EXPECT_NE(s.screen().find(std::string(utf8::trim_end(lines[i]))), std::string::npos) << lines[i] << "\n"
                                                                                         << s.screen();

  s.keys("C-x");
  ASSERT_TRUE(s.wait_screen("session controls")) << s.screen();
  model::AppModel m;
  m.open_shortcuts_panel();
  const std::string shown = s.screen();
  for (const model::PanelRow& row : m.panel.rows) {
    // Label and value on one row of the panel.
    bool found = false;
    for (std::string_view line : strings::split_lines(shown))
      found =
          found || (line.find(row.label) != std::string_view::npos && line.find(row.value) != std::string_view::npos);
    EXPECT_TRUE(found) << row.label << " · " << row.value << "\n" << shown;
  }
  s.keys("Escape");
  s.quit();
  s.expect_terminal_restored();
}

// The queue's footer names the key that cancels it, and that key works in
// tmux, which sends no Ctrl+Backspace of its own.
TEST_F(Keys, TheQueueFootersCancelKeyReachesThePager) {
  const std::string script =
      std::string(HELLO_LINE) +
      "\n@wait ui.ready\n"
      R"({"v":"ui/v1","dir":"a2p","type":"agent.running","payload":{}})"
      "\n"
      R"({"v":"ui/v1","dir":"a2p","type":"prompt.queue.snapshot","payload":{"items":[{"id":"q-1","text":"later"}]}})"
      "\n";
  Session s(script, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("Ctrl+H:全部取消")) << s.screen();  // the engine's locale is Chinese
  s.keys("C-h");
  ASSERT_TRUE(s.wait([&] {
    for (const auto& j : s.p2a())
      if (j["type"] == "prompt.queue.remove") return j["payload"] == nlohmann::json{{"id", "q-1"}};
    return false;
  })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}
