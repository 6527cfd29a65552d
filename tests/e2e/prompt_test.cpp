// Writing and sending prompts in a real terminal: typed and pasted text,
// the external editor, and what the engine receives.

#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Prompt : public TuiTest {};

namespace {

std::string hex_of(const std::string& bytes) {
  std::string hex;
  for (char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(c));
    hex += buf;
  }
  return hex;
}

// The payloads of the "session.prompt" lines the engine recorded.
std::vector<nlohmann::json> prompts(const Session& s) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j["type"] == "session.prompt") out.push_back(j["payload"]);
  return out;
}

// The processes of `group` still alive (a zombie left for its reaper is not).
std::vector<int> live_members(int group) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = test_support::read_proc_file(entry.path() / "stat");
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    int pgrp = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z') out.push_back(std::atoi(name.c_str()));
  }
  return out;
}

// A `$VISUAL` script of the test's own, with a private temporary folder for
// the pager to make its draft folder in.
struct ScriptedEditor {
  TempDir bin;
  std::filesystem::path tmp = bin.root / "tmp";
  std::filesystem::path pid_file = bin.root / "editor.pid";

  // `body` runs as the editor; then it records its process id and waits.
  explicit ScriptedEditor(const std::string& body) {
    std::filesystem::create_directories(tmp);
    const std::string editor = (bin.root / "editor.sh").string();
    write_file(editor,
               "#!/bin/sh\n" + body + "echo $$ > " + shell_quote(pid_file.string()) + "\nexec sleep 600\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    ::setenv("VISUAL", shell_quote(editor).c_str(), 1);
  }
  // A pager at `width` columns that makes its folders in `tmp`.
  std::unique_ptr<Session> start(std::uint16_t width) {
    auto s = std::make_unique<Session>(std::string(HELLO_LINE) + "\n", "--session", width, 24,
                                       "TMPDIR=" + shell_quote(tmp.string()));
    ::unsetenv("VISUAL");
    return s;
  }
  int pid() const { return std::atoi(read_file(pid_file).c_str()); }
  std::vector<std::string> folders() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) names.push_back(e.path().filename().string());
    return names;
  }
};

// Types a draft and opens the editor on it.
void edit_a_draft(Session& s, const ScriptedEditor& e) {
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l " + shell_quote("a draft"));
  ASSERT_TRUE(s.wait_screen("a draft")) << s.screen();
  s.keys("C-g");
  ASSERT_TRUE(s.wait([&] { return e.pid() > 0; })) << s.screen();
  ASSERT_EQ(e.folders().size(), 1u);
}

}  // namespace

TEST_F(Prompt, AMultiLinePromptReachesTheEngineAndTheJournal) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l " + shell_quote("fix the parser"));
  s.keys("M-Enter");
  s.keys("-l " + shell_quote("and its tests"));
  ASSERT_TRUE(s.wait_screen("and its tests")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return prompts(s).size() == 1; })) << s.screen();
  const nlohmann::json p = prompts(s)[0];
  EXPECT_EQ(p["text"], "fix the parser\nand its tests");
  EXPECT_EQ(p["mode"], "prompt");
  EXPECT_EQ(p["images"], nlohmann::json::array());
  EXPECT_EQ(p["promptId"], "pager-" + std::to_string(s.pager_pid()) + "-1");
  // The journal shows the prompt as the user's block.
  EXPECT_TRUE(s.wait_screen("❯ fix the parser")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Prompt, APasteAndTheExternalEditorShapeTheDraft) {
  // The stub editor appends a line to the draft file it is given.
  TempDir bin;
  const std::string editor = (bin.root / "stub editor.sh").string();
  write_file(editor, "#!/bin/sh\nprintf 'edited in the editor\\n' >> \"$1\"\n");
  std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
  ::setenv("VISUAL", shell_quote(editor).c_str(), 1);
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ::unsetenv("VISUAL");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();

  // A bracketed paste with a terminal's CR line breaks.
  s.bytes(hex_of("\x1b[200~pasted one\rpasted two\r\x1b[201~"));
  ASSERT_TRUE(s.wait_screen("pasted 2 lines · 22 chars")) << s.screen();
  s.keys("C-g");
  ASSERT_TRUE(s.wait_screen("draft from external editor · Enter to send")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return prompts(s).size() == 1; })) << s.screen();
  EXPECT_EQ(prompts(s)[0]["text"], "pasted one\npasted two\nedited in the editor");
  // The editor got the plain screen, and the pager took the terminal back.
  const std::string raw = s.file("raw");
  const auto first_enter = raw.find("\x1b[?1049h");
  const auto left = raw.find("\x1b[?1049l", first_enter);
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(raw.find("\x1b[?1049h", left), std::string::npos);
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Prompt, AShellCommandThatNeverEndsLeavesTheKeysWorking) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l " + shell_quote("!sleep 600"));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("shell running · Ctrl+C stops it")) << s.screen();
  s.keys("C-c");
  ASSERT_TRUE(s.wait_screen("⚠ shell · signal 2")) << s.screen();
  // Endless output, then Ctrl+Q twice while it runs.
  s.keys("-l yes");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("shell running · Ctrl+C stops it")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}

TEST_F(Prompt, AShellCommandEndsWithThePagerWhateverSignalEndsIt) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    Session s(std::string(HELLO_LINE) + "\n", "--session");
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    // The command shrugs SIGTERM off: only SIGKILL after the grace ends it.
    s.keys("-l " + shell_quote("!trap '' TERM; echo $$ > group; sleep 600"));
    s.keys("Enter");
    ASSERT_TRUE(s.wait_screen("shell running · Ctrl+C stops it")) << s.screen();
    ASSERT_TRUE(s.wait([&] { return std::atoi(s.file("group").c_str()) > 0; }));
    const int group = std::atoi(s.file("group").c_str());
    ASSERT_FALSE(live_members(group).empty());
    ASSERT_GT(s.pager_pid(), 0);
    ::kill(s.pager_pid(), sig);
    s.expect_terminal_restored();
    EXPECT_TRUE(s.wait([&] { return live_members(group).empty(); }, 10s))
        << ::testing::PrintToString(live_members(group));
    ::kill(-group, SIGKILL);  // whatever a failure left behind
  }
}

// A paste whose end marker is lost holds the keys typed at once after it as
// its text; after a short quiet it is closed and the quit chord acts.
TEST_F(Prompt, APasteWhoseEndNeverCameClosesAfterAQuietAndTheKeysActAgain) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  // The paste starts and its end marker is lost; two Ctrl+Q bytes in the same write.
  s.bytes(hex_of("\x1b[200~halfway paste\x11\x11"));
  ASSERT_TRUE(s.wait_screen("halfway paste")) << s.screen();
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "done"));
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}

// Text copied from a log may hold Ctrl+Q bytes: pasted, they are text. One
// does not arm the quit chord, two do not quit, and a pending request is
// neither answered nor lost with the draft.
TEST_F(Prompt, CtrlQBytesInAPasteNeverQuitOrAnswer) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n@file arrive\n" +
      ev("permission.request",
         {{"requestId", "b-1"}, {"tool", "Bash"}, {"summary", "Run the tests"}, {"input", {{"command", "npm test"}}}});
  Session s(script, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l " + shell_quote("keep this draft "));
  s.bytes(hex_of("\x1b[200~log line\x11 copied\x1b[201~"));
  ASSERT_TRUE(s.wait_screen("copied")) << s.screen();
  // A single Ctrl+Q now only arms the chord.
  s.keys("C-q");
  ASSERT_TRUE(s.wait_screen("Ctrl+Q again to quit")) << s.screen();

  s.touch("arrive");
  ASSERT_TRUE(s.wait_screen("┌ permission")) << s.screen();
  // The prompt keeps the keys and the paste until the user turns to the box.
  s.bytes(hex_of("\x1b[200~\x11\x11 and more\x1b[201~"));
  ASSERT_TRUE(s.wait_screen("and more")) << s.screen();
  // Turned to, the box takes no paste: it goes to the draft; its Ctrl+Q
  // bytes still do nothing.
  ASSERT_TRUE(s.wait_screen("typing goes to the prompt · Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("Ctrl+p prompt")) << s.screen();
  s.bytes(hex_of("\x1b[200~\x11\x11zebra\x1b[201~"));
  ASSERT_TRUE(s.wait_screen("zebra")) << s.screen();
  EXPECT_NE(s.screen().find("keep this draft log line"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("│ ┃ Run the tests"), std::string::npos) << s.screen();
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "done"));
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}

// A pager ended by a signal while the external editor has the terminal ends
// the editor too (TERM, then KILL when it shrugs TERM off) and removes the
// editor's private folder.
TEST_F(Prompt, TheExternalEditorEndsWithThePagerAndItsFolderGoes) {
  const struct {
    int sig;
    bool ignores_term;
  } cases[] = {{SIGTERM, true}, {SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sig);
    // A swap file beside the draft, as editors keep.
    ScriptedEditor e(std::string(c.ignores_term ? "trap '' TERM\n" : "") +
                     "touch \"$(dirname \"$1\")/.draft.txt.swp\"\n");
    const auto session = e.start(80);
    Session& s = *session;
    ASSERT_NO_FATAL_FAILURE(edit_a_draft(s, e));
    const int editor_pid = e.pid();
    const auto folders = [&] { return e.folders(); };
    EXPECT_TRUE(folders()[0].starts_with("quorle-prompt-edit-")) << folders()[0];
    const auto editor_alive = [&] {
      const std::string stat = test_support::read_proc_file("/proc/" + std::to_string(editor_pid) + "/stat");
      const auto close = stat.rfind(')');
      return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    ASSERT_TRUE(editor_alive());

    ASSERT_GT(s.pager_pid(), 0);
    ::kill(s.pager_pid(), c.sig);
    s.expect_terminal_restored();
    EXPECT_TRUE(s.wait([&] { return !editor_alive(); }, 10s));
    EXPECT_EQ(folders(), std::vector<std::string>{});
    ::kill(editor_pid, SIGKILL);  // whatever a failure left behind
  }
}

// An editor killed while it edits (SIGKILL leaves it no time to tidy up)
// leaves nothing in the temporary folder: its swap file and folders go with
// the pager's private folder, the draft stays, and what it saved before is
// in the prompt history.
TEST_F(Prompt, AnEditorKilledWhileEditingLeavesNoFolder) {
  ScriptedEditor e("d=\"$(dirname \"$1\")\"\nprintf 'saved before the crash\\n' > \"$1\"\n"
                   "touch \"$d/.draft.txt.swp\"\nmkdir -p \"$d/undo\" && touch \"$d/undo/state\"\n");
  const auto session = e.start(160);
  Session& s = *session;
  ASSERT_NO_FATAL_FAILURE(edit_a_draft(s, e));
  const auto folders = [&] { return e.folders(); };

  ::kill(e.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_screen("editor exited signal 9; its saved text is in the prompt history")) << s.screen();
  EXPECT_EQ(folders(), std::vector<std::string>{});
  EXPECT_TRUE(s.wait_screen("a draft")) << s.screen();
  // The saved text is the newest history entry; below it the draft again.
  s.keys("Up");
  ASSERT_TRUE(s.wait_screen("saved before the crash")) << s.screen();
  s.keys("Down");
  ASSERT_TRUE(s.wait_screen_without("a draft", "saved before the crash")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}
