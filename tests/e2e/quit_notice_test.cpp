// Quitting in a real terminal is never silent: on every surface the first
// Ctrl+C or Ctrl+Q says on screen what the second will do, and the second
// does it; over a panel drawn on the session they say how to close it
// instead. Skipped where tmux is missing.

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class QuitNotice : public TuiTest {};

namespace {

std::string a2p(const std::string& type, const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":)" + payload + "}\n";
}

const std::string kSession = std::string(HELLO_LINE) + "\n" + a2p("ui.locale", R"({"locale":"en"})") +
                             "@wait ui.ready\n" + a2p("user.message", R"({"promptId":"p1","text":"list the fruit"})") +
                             a2p("assistant.final", R"({"text":"apple line\nbanana line\nlast line"})");

struct Surface {
  const char* name;
  std::string script;
  const char* keys;   // what brings the surface up
  const char* shown;  // text of the surface
};

const std::string kSettings =
    a2p("panel.open", R"({"id":"settings","title":"Settings","rows":[)"
                      R"({"id":"edit:name","label":"Display name","value":"old","kind":"edit"}]})");

}  // namespace

TEST_F(QuitNotice, TheFirstPressSaysWhatTheSecondDoesOnEverySurface) {
  const Surface surfaces[] = {
      {"command palette", kSession, "C-p", "Type to filter · Enter run · Esc close"},
      {"block viewer", kSession, "Tab Down Down Down Enter", "r raw/styled · y copy · Esc close"},
      {"plan review", kSession + a2p("plan.present", R"({"content":"1. split the lexer\n2. add tests"})"), "",
       "2. add tests"},
  };
  for (const Surface& surface : surfaces) {
    for (const char* chord : {"C-c", "C-q"}) {
      SCOPED_TRACE(std::string(surface.name) + " " + chord);
      Session s(surface.script, "--session");
      if (*surface.keys) {
        ASSERT_TRUE(s.wait_screen("last line")) << s.screen();
        s.keys(surface.keys);
      }
      ASSERT_TRUE(s.wait_screen(surface.shown)) << s.screen();
      s.keys(chord);
      const std::string notice = chord == std::string("C-c") ? "Ctrl+C again to quit" : "Ctrl+Q again to quit";
      ASSERT_TRUE(s.wait_screen(notice)) << s.screen();
      EXPECT_NE(s.screen().find(surface.shown), std::string::npos) << s.screen();  // still there
      // The window may have passed while the screen was read: a double press quits either way.
      s.keys(std::string(chord) + " " + chord);
      s.expect_terminal_restored();
      EXPECT_EQ(s.file("status"), "0\n");
    }
  }
}

// A panel drawn over the session keeps the session's chords from the turn
// and the draft it hides: Ctrl+C and Ctrl+Q only name the key that closes
// it, and once it is closed both are there as they were.
TEST_F(QuitNotice, OverAPanelOnTheSessionCtrlCAndCtrlQNameTheKeyThatClosesIt) {
  Session s(greeted() + ev("agent.running", {{"label", "long job"}}) + "@file open\n" + kSettings, "--session");
  ASSERT_TRUE(s.wait_screen("[stop]")) << s.screen();
  s.keys("-l " + shell_quote("half a thought"));
  ASSERT_TRUE(s.wait_screen("half a thought")) << s.screen();
  s.touch("open");
  ASSERT_TRUE(s.wait_screen("Display name")) << s.screen();

  s.keys("C-c");
  ASSERT_TRUE(s.wait_screen("Ctrl+C · panel open · F2 closes it first")) << s.screen();
  s.keys("C-q C-q");
  ASSERT_TRUE(s.wait_screen("Ctrl+Q · panel open · F2 closes it first")) << s.screen();
  EXPECT_NE(s.screen().find("Display name"), std::string::npos) << s.screen();

  // F2, read after the chords, closes the panel: the pager took them and is still here.
  s.keys("F2");
  ASSERT_TRUE(s.wait_screen_without("half a thought", "Display name")) << s.screen();
  EXPECT_NE(s.screen().find("[stop]"), std::string::npos) << s.screen();  // the turn still runs
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "done"));
  const std::vector<std::string> types = s.p2a_types();
  EXPECT_EQ(std::count(types.begin(), types.end(), "session.cancel"), 0) << s.file("p2a.jsonl");
  EXPECT_EQ(std::count(types.begin(), types.end(), "ui.quit"), 0) << s.file("p2a.jsonl");

  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
}
