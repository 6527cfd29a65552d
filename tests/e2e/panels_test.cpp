// Panels and the block viewer in a real terminal: reading, searching and
// copying one block, and editing a settings row that the engine hears
// about. Skipped where tmux is missing.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

// Each test plays the engine from a script string: a greeting, a wait for ui.ready, then messages
// built by a2p that put a block or a panel on the screen. Session runs the interface on that
// script, and the test alternates keys with waits for screen text, because drawing lags behind
// input and a key sent too early could reach the wrong view. Results are read from the screen,
// from tmux's paste buffer or from the messages sent back to the engine, and quit comes last.
class Panels : public TuiTest {};

namespace {

// The payload is pasted in as it stands, so it must already be valid JSON on one line. The closing
// newline ends the script line.
std::string a2p(const std::string& type, const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":)" + payload + "}\n";
}

void quit(Session& s) {
  s.quit();
  s.expect_terminal_restored();
}

}  // namespace

TEST_F(Panels, TheViewerFindsAWordCopiesItsBlockAndCloses) {
  // Inside the raw literals \n stays a JSON escape, so the answer takes one script line yet shows
  // as four lines of text.
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
                a2p("user.message", R"({"promptId":"p1","text":"list the fruit"})") +
                a2p("assistant.final", R"({"text":"apple line\nbanana line\nthe kiwi line\nlast line"})"),
            "--session");
  // Lets tmux take a program's clipboard sequence into its paste buffer, which show-buffer reads
  // below, so it has to be set before y is pressed.
  s.tmux("set -s set-clipboard on");
  ASSERT_TRUE(s.wait_screen("last line")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback")) << s.screen();
  s.keys("Down Down Down Enter");  // the answer, the journal's last block
  ASSERT_TRUE(s.wait_screen("r raw/styled · y copy · Esc close")) << s.screen();
  s.keys("/ kiwi");
  ASSERT_TRUE(s.wait_screen("· /kiwi▌")) << s.screen();
  s.keys("Enter");
  // The matching line is now the top one.
  ASSERT_TRUE(s.wait([&] {
    // One capture serves both searches, so they judge the same frame.
    const std::string sc = s.screen();
    return sc.find("│apple line") == std::string::npos && sc.find("│the kiwi line") != std::string::npos;
  })) << s.screen();
  s.keys("y");
  // The copy holds the whole block, including the lines scrolled out above the match.
  EXPECT_TRUE(s.wait([&] { return s.tmux("show-buffer") == "apple line\nbanana line\nthe kiwi line\nlast line"; }))
      << s.tmux("show-buffer");
  s.keys("q");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("r raw/styled") == std::string::npos; })) << s.screen();
  EXPECT_TRUE(s.wait_screen("list the fruit")) << s.screen();
  quit(s);
}

TEST_F(Panels, TheViewersFindCountsStepsBothWaysAndSaysWhenNothingMatches) {
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
                a2p("user.message", R"({"promptId":"p1","text":"list the fruit"})") +
                a2p("assistant.final", R"({"text":"apple line\nbanana line\nthe kiwi line\nlast line"})"),
            "--session");
  ASSERT_TRUE(s.wait_screen("last line")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback")) << s.screen();
  s.keys("Down Down Down Enter");
  ASSERT_TRUE(s.wait_screen("n/N next/prev")) << s.screen();
  // Takes the first │ after the box's ┌ and compares the bytes right behind it, so padding after
  // the text doesn't matter. With no box on screen the && stops before compare gets a bad offset.
  const auto top_line_is = [&](const std::string& line) {
    return s.wait([&] {
      const std::string sc = s.screen();
      const std::size_t border = sc.find("┌");
      const std::size_t first = sc.find("│", border);
      return border != std::string::npos && sc.compare(first + std::string("│").size(), line.size(), line) == 0;
    });
  };
  // Upper case finds the lower-case "line" in all four lines, hence 2/4 when starting from the
  // first.
  s.keys("/ LINE Enter");  // every line holds it: the one after the top
  ASSERT_TRUE(s.wait_screen("· /LINE  · 2/4")) << s.screen();
  EXPECT_TRUE(top_line_is("banana line")) << s.screen();
  s.keys("N");
  ASSERT_TRUE(s.wait_screen("· /LINE  · 1/4")) << s.screen();
  EXPECT_TRUE(top_line_is("apple line")) << s.screen();
  s.keys("N");  // round the top to the end
  ASSERT_TRUE(s.wait_screen("· /LINE  · 4/4")) << s.screen();
  // Even the last line can become the top one, so the view scrolls past the point where the text
  // would fill the box.
  EXPECT_TRUE(top_line_is("last line")) << s.screen();
  EXPECT_TRUE(s.wait_screen("viewer previous · LINE")) << s.screen();

  s.keys("/ pear Enter");
  ASSERT_TRUE(s.wait_screen("· /pear  · no match")) << s.screen();
  EXPECT_TRUE(s.wait_screen("viewer no match · pear")) << s.screen();
  EXPECT_TRUE(top_line_is("last line")) << s.screen();  // the view stays where it was
  s.keys("q");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("n/N next/prev") == std::string::npos; })) << s.screen();
  quit(s);
}

TEST_F(Panels, ASettingsRowIsEditedInPlace) {
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
                a2p("panel.open", R"({"id":"settings","title":"Settings","rows":[)"
                                  R"({"id":"edit:name","label":"Display name","value":"old","kind":"edit"},)"
                                  R"({"id":"apiKey","label":"API key","value":"sk-live-123456789","kind":"edit"}]})"),
            "--session");
  ASSERT_TRUE(s.wait_screen("Display name")) << s.screen();
  // Absence counts only because the wait above has seen the panel drawn.
  EXPECT_EQ(s.screen().find("sk-live"), std::string::npos) << s.screen();  // the secret stays masked
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("in-row · Display name")) << s.screen();
  // The shown value is replaced by what is typed.
  s.keys("new Enter");
  ASSERT_TRUE(s.wait([&] {
    for (const auto& j : s.p2a())
      if (j["type"] == "panel.action") return true;
    return false;
  })) << s.screen();
  nlohmann::json action;
  for (const auto& j : s.p2a())
    if (j["type"] == "panel.action") action = j["payload"];
  // dump writes object keys in sorted order, so one string compare pins every field and rules out
  // extra ones.
  EXPECT_EQ(action.dump(), R"({"action":"set","panelId":"settings","rowId":"edit:name","value":"new"})");
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] {
    int closes = 0;
    // Each message adds 1 or 0: the earlier "set" adds nothing, and Escape must yield exactly one
    // "close".
    for (const auto& j : s.p2a()) closes += j["type"] == "panel.action" && j["payload"]["action"] == "close";
    return closes == 1;
  })) << s.screen();
  quit(s);
}
