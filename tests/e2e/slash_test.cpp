// Slash commands in a real terminal: the pager's own words act in the pager
// and send only what they must. Skipped where tmux is missing.

#include "base/utf8.hpp"
#include "slash/complete.hpp"
#include "slash/keys.hpp"
#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

// Each test runs the pager against a scripted engine, types commands or chords, and checks two
// sides: what the screen shows and which messages the pager wrote back. The script from one_turn
// is shared, type_line submits a line and sent searches the outgoing messages. A test first waits
// for the scripted answer, so typing starts with the turn already on screen, and it ends by
// quitting and checking that the terminal was restored.
class Slash : public TuiTest {};

namespace {

// The payload is spliced in unquoted and unescaped, so it must already be valid JSON. The closing
// newline ends the message, as the script is read line by line.
std::string a2p(const std::string& type, const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":)" + payload + "}\n";
}

std::string one_turn() {
  return std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
         a2p("user.message", R"({"promptId":"p1","text":"first question"})") +
         a2p("assistant.final", R"({"text":"an answer about kiwis"})");
}

// With -l tmux types the text literally instead of looking for key names in it. Enter needs its
// own call, since under -l it would be typed as five letters.
void type_line(const Session& s, const std::string& line) {
  s.keys("-l " + shell_quote(line));
  s.keys("Enter");
}

// Looks only at what has been sent so far. A positive check therefore belongs inside wait, and a
// negative one means something only after a later effect has been seen.
bool sent(const Session& s, const std::string& type) {
  const auto types = s.p2a_types();
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

TEST_F(Slash, KeysShowsTheKeyHelpAndSendsNothing) {
  Session s(one_turn(), "--session", 100, 40);
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  type_line(s, "/keys");
  ASSERT_TRUE(s.wait_screen("── Quorle pager keys (session) ──")) << s.screen();
  EXPECT_TRUE(s.wait_screen("Enter              send prompt (idle) · queue follow-up (running)")) << s.screen();
  // A prompt typed after it is the first thing the engine hears from the dock.
  type_line(s, "after the keys");
  ASSERT_TRUE(s.wait([&] { return sent(s, "session.prompt"); })) << s.screen();
  // Checked once the later prompt has arrived: a command message caused by /keys would have been
  // due before it.
  EXPECT_FALSE(sent(s, "slash.command"));
  s.quit();
  s.expect_terminal_restored();
}

// /help and /keys open the view at their first line, and every line of
// them, to the last, is reached by paging down (/help once showed only its
// legend, /keys 8 of its lines).
TEST_F(Slash, HelpAndKeysShowWhatTheyHold) {
  Session s(one_turn(), "--session", 80, 24);
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  const struct {
    const char* line;
    const char* first;
    std::string text;
  } cases[] = {
      {"/help", "Slash commands (native pager)", complete::help_text()},
      {"/keys", "── Quorle pager keys (session) ──", keys::session_keys_text()},
  };
  for (const auto& c : cases) {
    // A trailing newline left in place would make the last line empty, and an empty string is
    // found on every screen. For "a\nb" the last line is "b"; with no newline at all, npos + 1
    // wraps to 0 and the whole text is taken.
    const std::string_view text = utf8::trim_end(c.text);
    const std::string last(text.substr(text.rfind('\n') + 1));
    type_line(s, c.line);
    ASSERT_TRUE(s.wait_screen(c.first)) << c.line << "\n" << s.screen();
    // The last line must be out of sight at first, otherwise the paging below would prove nothing.
    // This needs texts longer than the 24-row screen.
    EXPECT_EQ(s.screen().find(last), std::string::npos) << c.line << "\n" << s.screen();
    // Each page shows more; paging past the end stays at the last line.
    for (int page = 0; page < 30 && !s.wait_screen(last, 2s); ++page) s.keys("PageDown");
    // The loop also stops after 30 pages without a match, so success has to be checked separately.
    EXPECT_NE(s.screen().find(last), std::string::npos) << c.line << "\n" << s.screen();
  }
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Slash, BtwAsksASideQuestion) {
  Session s(one_turn(), "--session");
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  // The two spaces are deliberate input: the question must arrive as "why?" with no leading blank.
  type_line(s, "/btw  why?");
  ASSERT_TRUE(s.wait([&] { return sent(s, "session.side_question"); })) << s.screen();
  nlohmann::json q;
  for (const auto& j : s.p2a())
    if (j["type"] == "session.side_question") q = j["payload"];
  EXPECT_EQ(q["question"], "why?");
  EXPECT_EQ(q["source"], "pager");
  EXPECT_TRUE(q["id"].get<std::string>().starts_with("btw-"));
  EXPECT_TRUE(s.wait_screen("/btw · asking… · why?")) << s.screen();
  EXPECT_FALSE(sent(s, "slash.command"));
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Slash, JumpOpensThePickerAndEnterJumps) {
  Session s(one_turn(), "--session");
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  type_line(s, "/jump");
  ASSERT_TRUE(s.wait_screen("Jump to turn")) << s.screen();
  EXPECT_NE(s.screen().find("#1  first question"), std::string::npos) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("jumped · block 1")) << s.screen();
  EXPECT_FALSE(sent(s, "slash.command"));
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Slash, MinimalAndFullscreenSwitchTheChromeAndAreKept) {
  // Declared before both sessions, so it is destroyed after them and the second start reads the
  // file the first one wrote.
  TempDir prefs_dir;
  const std::string prefs = (prefs_dir.root / "prefs.json").string();
  const std::string env = "QUORLE_PAGER_UI_JSON=" + shell_quote(prefs);
  Session s(one_turn(), "--session", 80, 24, env);
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  // Polls, because the file may be written after the screen has changed. The match includes the
  // single space after the colon, so it depends on how the JSON is laid out.
  const auto kept = [&](const char* layout) {
    return s.wait(
        [&] { return read_file(prefs).find(std::string("\"shellLayout\": \"") + layout) != std::string::npos; });
  };
  // The Standard chrome's footer names the header chips; the Minimal one only the mode and the shortcuts.
  type_line(s, "/fullscreen");
  ASSERT_TRUE(s.wait_screen("点击芯片:模型/节奏/强度/权限")) << s.screen();
  EXPECT_TRUE(kept("standard")) << read_file(prefs);
  type_line(s, "/minimal");
  ASSERT_TRUE(s.wait_screen("Shift+Tab:权限  │  Ctrl+X:快捷键")) << s.screen();
  EXPECT_EQ(s.screen().find("点击芯片"), std::string::npos) << s.screen();
  EXPECT_TRUE(kept("minimal")) << read_file(prefs);
  // The chips were just shown to be gone, so seeing them again proves a real switch back, whatever
  // layout the session began in.
  type_line(s, "/fullscreen");
  ASSERT_TRUE(s.wait_screen("点击芯片:模型/节奏/强度/权限")) << s.screen();
  EXPECT_TRUE(kept("standard")) << read_file(prefs);
  std::vector<std::string> sources;
  for (const auto& j : s.p2a())
    if (j["type"] == "session.prefs") sources.push_back(j["payload"]["source"]);
  // Comparing the whole list checks order and count too: a repeated or missing message fails.
  EXPECT_EQ(sources, (std::vector<std::string>{"/fullscreen", "/minimal", "/fullscreen"}));
  s.quit();
  s.expect_terminal_restored();

  // The next start comes up in the layout chosen last.
  Session next(one_turn(), "--session", 80, 24, env);
  ASSERT_TRUE(next.wait_screen("an answer about kiwis")) << next.screen();
  EXPECT_TRUE(next.wait_screen("点击芯片:模型/节奏/强度/权限")) << next.screen();
  next.quit();
  next.expect_terminal_restored();
}

TEST_F(Slash, CtrlPOpensThePaletteAndEnterRunsTheRow) {
  Session s(one_turn(), "--session");
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  s.keys("C-p");
  ASSERT_TRUE(s.wait_screen("Command palette")) << s.screen();
  s.keys("-l " + shell_quote("model"));
  // The unrelated row vanishing shows that the filter has taken effect; an earlier Enter could run
  // another row.
  ASSERT_TRUE(s.wait([&] { return s.screen().find("Resume session") == std::string::npos; })) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return sent(s, "slash.command"); })) << s.screen();
  for (const auto& j : s.p2a())
    if (j["type"] == "slash.command") {
      // The whole payload is compared, so an extra field fails as well. The command has no slash,
      // raw keeps it, and the source tells a palette pick from a typed line.
      EXPECT_EQ(j["payload"], (nlohmann::json{{"command", "model"}, {"raw", "/model"}, {"source", "palette"}}));
    }
  EXPECT_TRUE(s.wait([&] { return s.screen().find("Command palette") == std::string::npos; })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Slash, ChordsInThePromptTypeNothing) {
  Session s(one_turn(), "--session");
  ASSERT_TRUE(s.wait_screen("an answer about kiwis")) << s.screen();
  // This text stays in the prompt as a witness: a character inserted by any later chord would show
  // up in the prompt sent at the end.
  s.keys("-l abc");
  // Ctrl+X opens the shortcuts; Ctrl+B and Alt+M have no action here.
  s.keys("C-x");
  ASSERT_TRUE(s.wait_screen("Keyboard shortcuts")) << s.screen();
  s.keys("Escape");
  // The shortcuts must be closed before the next chords, which are meant for the prompt.
  ASSERT_TRUE(s.wait([&] { return s.screen().find("Keyboard shortcuts") == std::string::npos; })) << s.screen();
  s.keys("C-b M-m");
  ASSERT_TRUE(s.wait_screen("Alt+M · no action")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return sent(s, "session.prompt"); })) << s.screen();
  for (const auto& j : s.p2a())
    if (j["type"] == "session.prompt") {
      EXPECT_EQ(j["payload"]["text"], "abc");
    }
  s.quit();
  s.expect_terminal_restored();
}
