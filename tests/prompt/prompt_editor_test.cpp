/*
 * Tests editing the draft in an external program, from splitting the $EDITOR command into words to
 * taking over the saved text. Real shell scripts play the editor, so file modes, exit statuses and
 * signals are genuine. Each edit should release the terminal, run the command on a draft file in a
 * new private folder, take the terminal back and remove the folder. Success replaces the draft;
 * failure keeps it and puts changed text in the prompt history. The last test covers Ctrl+G when
 * it backgrounds a turn or closes the task switcher.
 */
#include "prompt/prompt_editor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// A stub editor in a directory whose name has a space and a quote: it logs
// its arguments and the modes of the draft file and its directory, then
// runs `body` with the draft file as $f.
struct Editor : ::testing::Test {
  // Must stay the first member: the paths below are built from it, and it is destroyed last, after
  // everything that uses them.
  TempDir dir;
  fs::path bin = dir.root / "my bin's";
  fs::path tmp = dir.root / "tmp";
  fs::path log = dir.root / "log";
  int released = 0;
  int taken_back = 0;
  // Counts the handovers in place of touching a real terminal. The two counts must match after
  // each edit, or the screen would stay with the editor.
  prompt_editor::ScopedTerminalHandover handover{{[this] { ++released; }, [this] { ++taken_back; }}};
  AppModel m = frozen_model();

  Editor() {
    fs::create_directories(bin);
    fs::create_directories(tmp);
    m.screen = Screen::Session;
  }

  // The stub's path, quoted for $EDITOR.
  std::string stub(const std::string& body, const std::string& name = "edit it.sh") {
    const fs::path script = bin / name;
    // The loop leaves the last argument in $f, because the draft file is passed after the editor's
    // own arguments. The log is appended to, so it holds the arguments first and then the two
    // modes.
    write_file(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() +
                           "'; f=\"$a\"; done\n"
                           "stat -c '%a' \"$f\" \"$(dirname \"$f\")\" >> '" +
                           log.string() + "'\n" + body + "\n");
    fs::permissions(script, fs::perms::owner_all);
    // Double quotes are needed because the folder name contains both a blank and an apostrophe,
    // which would end a single-quoted word.
    return "\"" + script.string() + "\"";
  }

  std::map<std::string, std::string> env_with(std::map<std::string, std::string> vars) {
    // Sends the folders of the edits into the fixture's own directory, where the tests can check
    // that nothing is left.
    vars["TMPDIR"] = tmp.string();
    return vars;
  }

  // The folder made for the last edit, while it is kept.
  fs::path edit_dir() const {
    for (const auto& e : fs::directory_iterator(tmp))
      if (e.path().filename().string().starts_with("quorle-prompt-edit-")) return e.path();
    return {};
  }
  fs::path draft_file() const { return edit_dir() / "draft.txt"; }
};

}  // namespace

TEST(SplitShellWords, QuotesAndBackslashes) {
  using V = std::vector<std::string>;
  struct Case {
    const char* command;
    std::optional<V> words;
  } cases[] = {
      {"vim", V{"vim"}},
      {"  code   --wait  ", V{"code", "--wait"}},
      {"'/opt/my editor/bin' -f", V{"/opt/my editor/bin", "-f"}},
      {"\"/a \\\"b\\\" \\$x\\q\"", V{"/a \"b\" $x\\q"}},
      {"/a\\ b -c\\\nd", V{"/a b", "-cd"}},
      {"ed ''", V{"ed", ""}},
      {"it's", std::nullopt},
      {"\"open", std::nullopt},
      {"trailing\\", std::nullopt},
  };
  // Inside double quotes a backslash is dropped only before characters such as the quote and "$",
  // so \q keeps it. Outside quotes a backslash and line feed vanish together, joining "-c" and
  // "d". An empty pair of quotes still makes a word.
  for (const auto& c : cases) EXPECT_EQ(prompt_editor::split_shell_words(c.command), c.words) << c.command;
}

TEST_F(Editor, TheSavedFileBecomesTheDraft) {
  env::ScopedFake fake(env_with({{"EDITOR", stub("printf 'new text\\n' > \"$f\"") + " --wait 'a b'"}}));
  m.set_input_full("old draft");
  // Focus and history position are set to values the edit must reset, since the new draft is no
  // longer the history entry being browsed.
  m.journal_focus = true;
  m.history_index = 0;
  m.prompt_history = {"h"};
  prompt_editor::ctrl_g(m);
  EXPECT_EQ(m.status, "draft from external editor · Enter to send");
  EXPECT_EQ(m.input, "new text");
  EXPECT_EQ(m.cursor, 8u);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_FALSE(m.history_index);
  const std::string logged = read_file(log);
  const std::string prefix = "--wait\na b\n" + (tmp / "quorle-prompt-edit-").string();
  // The log shows that 'a b' arrived as one argument and that the draft path came after it.
  EXPECT_EQ(logged.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(logged.ends_with("/draft.txt\n600\n700\n")) << logged;
  EXPECT_TRUE(fs::is_empty(tmp)) << "the folder of the edit is gone";
  EXPECT_EQ(released, 1);
  EXPECT_EQ(taken_back, 1);
}

TEST_F(Editor, FinalLineFeeds) {
  struct Case {
    const char* saved;
    const char* draft;
  } cases[] = {{"a\\n\\n", "a\n\n"}, {"\\n", "\n"}, {"", ""}, {"x\\r\\n", "x\r"}, {"multi\\nline\\n", "multi\nline"}};
  // One line feed after the last line is dropped, because editors add it by themselves. Two at the
  // end are both kept, as is a line feed that makes up the whole file. In "x\r\n" only the line
  // feed goes.
  for (const auto& c : cases) {
    env::ScopedFake fake(env_with({{"VISUAL", stub(std::string("printf '") + c.saved + "' > \"$f\"")}}));
    m.set_input_full("before");
    EXPECT_EQ(prompt_editor::open_external_prompt_editor(m), std::nullopt);
    EXPECT_EQ(m.input, c.draft);
  }
}

// However the editor ends, the draft stays unless it succeeded, what it saved
// is kept, and its folder goes with all it holds, never what links in it
// point to.
TEST_F(Editor, FailuresKeepTheDraftAndLeaveNoFolder) {
  const fs::path victim = dir.root / "victim";
  fs::create_directories(victim / "inside");
  write_file(victim / "inside" / "file", "keep");
  // What an editor leaves beside the draft: a swap file, a folder of its
  // own, and links to things outside.
  const std::string litter =
      "d=$(dirname \"$f\"); touch \"$d/.draft.txt.swp\"; mkdir -p \"$d/undo/deeper\"; "
      "echo x > \"$d/undo/deeper/state\"; ln -s '" + victim.string() + "' \"$d/to-dir\"; ln -s '" +
      (victim / "inside" / "file").string() + "' \"$d/undo/to-file\"; ";
  // The blank in front and the line feed at the end are missing from the history entry expected
  // below, so saved text is trimmed before it is kept.
  const std::string saved = " precious words, edited\n";
  struct Case {
    std::map<std::string, std::string> vars;
    std::string error;
    // Zero when the command is rejected before anything runs, as for a blank or unclosed one. A
    // program that cannot be found still counts as one handover.
    int handovers;
    std::string kept;  // the newest history entry afterwards
  } cases[] = {
      {{{"EDITOR", stub(litter + "printf 'saved\\n' > \"$f\"; exit 3", "exit 3")}},
       "editor exited status 3; its saved text is in the prompt history", 1, "saved"},
      {{{"EDITOR", stub(litter + "kill -9 $$", "killed")}}, "editor exited signal 9", 1, "older"},
      {{{"EDITOR", stub(litter + "printf '" + saved + "' > \"$f\"; ulimit -c 0; kill -11 $$", "crashed")}},
       "editor exited signal 11; its saved text is in the prompt history", 1, "precious words, edited"},
      {{{"EDITOR", stub(litter + "printf 'precious words\\n' > \"$f\"; exit 1", "saved the same")}},
       "editor exited status 1", 1, "older"},
      {{{"EDITOR", stub(litter + "printf 'bad \\377 byte' > \"$f\"", "not text")}},
       "the edited file is not UTF-8 text; its saved text is in the prompt history", 1, "bad \uFFFD byte"},
      {{{"EDITOR", stub(litter + "rm \"$f\"", "removed")}}, "No such file or directory", 1, "older"},
      {{{"EDITOR", "\"" + (bin / "missing editor").string() + "\""}}, "No such file or directory", 1, "older"},
      {{{"VISUAL", "   "}, {"EDITOR", "vi"}}, "empty $EDITOR", 0, "older"},
      {{{"EDITOR", "'unclosed"}}, "cannot read $EDITOR: unmatched quote or trailing backslash", 0, "older"},
  };
  // Each stub has its own file name because all scripts are written while the table is built; a
  // shared name would leave only the last one. Saving the same words with just a line feed added
  // leaves "older" as the newest entry, so the history gets no copy of the draft.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    env::ScopedFake fake(env_with(c.vars));
    released = taken_back = 0;
    m.prompt_history = {"older"};
    m.set_input_full("precious words");
    m.status.clear();
    prompt_editor::ctrl_g(m);
    EXPECT_EQ(m.input, "precious words");
    EXPECT_EQ(m.status, "external editor failed (" + c.error + ") · set $VISUAL/$EDITOR · or run a turn then Ctrl+G");
    EXPECT_EQ(m.prompt_history.back(), c.kept);
    EXPECT_EQ(released, c.handovers);
    EXPECT_EQ(taken_back, c.handovers);
    EXPECT_TRUE(fs::is_empty(tmp)) << "the folder of the edit is gone";
    // Removing the folder must delete the links themselves and not descend through them into this
    // directory.
    EXPECT_EQ(read_file(victim / "inside" / "file"), "keep");
  }

  // Kept while a history entry is being browsed: the entry shown and the
  // draft set aside for it stay as they were.
  {
    env::ScopedFake fake(env_with({{"EDITOR", stub("printf 'new words' > \"$f\"; exit 1", "browsing")}}));
    m.prompt_history = {"older"};
    m.set_input_full("my own draft");
    m.history_prev();
    ASSERT_EQ(m.input, "older");
    prompt_editor::ctrl_g(m);
    // The rescued text goes to the end of the list, so the position being browsed still points at
    // "older". Going forward then passes "new words" before it reaches the draft that was set
    // aside.
    EXPECT_EQ(m.prompt_history, (std::vector<std::string>{"older", "new words"}));
    EXPECT_EQ(m.input, "older");
    m.history_next();
    EXPECT_EQ(m.input, "new words");
    m.history_next();
    EXPECT_EQ(m.input, "my own draft");
  }

  // With background tasks the switcher opens instead.
  env::ScopedFake fake(env_with({{"EDITOR", stub("exit 1")}}));
  m.set_input_full("precious words");
  m.bg_tasks.push_back({});
  m.bg_tasks.back().kind = "background";
  prompt_editor::ctrl_g(m);
  EXPECT_TRUE(m.dashboard_open);
  EXPECT_EQ(m.status, "editor failed · task switcher · 1 · j/k · Enter restore");
  EXPECT_EQ(m.input, "precious words");
}

TEST_F(Editor, EachEditHasItsOwnNewFolderWhateverOthersLeftInTheTemporaryFolder) {
  const fs::path victim = dir.root / "victim";
  write_file(victim, "keep");
  // The fixed name of old, taken first by another user and open to all,
  // with a link where a draft would go.
  const fs::path taken = tmp / "quorle-prompt-edit";
  fs::create_directories(taken);
  fs::create_symlink(victim, taken / ("draft-" + std::to_string(::getpid()) + ".txt"));
  fs::permissions(taken, fs::perms::all);
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(taken.c_str(), 65534, 65534), 0);
  }
  env::ScopedFake fake(env_with({{"EDITOR", stub("printf 'edited' > \"$f\"")}}));
  m.set_input_full("draft");
  // The second round shows that a finished edit does not stand in the way of the next one.
  for (int i = 0; i < 2; ++i) {
    // No value means success; on failure the function returns the error text.
    EXPECT_EQ(prompt_editor::open_external_prompt_editor(m), std::nullopt);
    EXPECT_EQ(m.input, "edited");
  }
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1) << "only the old folder is left";
}

TEST_F(Editor, CtrlGBackgroundsARunningTurnOrClosesTheSwitcher) {
  std::vector<nlohmann::json> sent;
  m.running = true;
  // The capital letter shows that the key is matched in either case when Ctrl is held.
  const termui::KeyEvent ctrl_g{termui::KeyCode::Char('G'), termui::KeyModifiers::Ctrl};
  {
    test_support::P2aCapture cap(sent);
    m.screen = Screen::Home;  // the home screen's own key
    input::handle_key(m, ctrl_g);
    m.screen = Screen::Session;
    input::handle_key(m, ctrl_g);
  }
  // Just one message for two key presses: on the home screen the key must not background the turn.
  ASSERT_EQ(test_support::types_of(sent), std::vector<std::string>{"session.background"});
  EXPECT_EQ(sent[0]["payload"], nlohmann::json::object());
  EXPECT_TRUE(m.dashboard_open);
  EXPECT_EQ(m.status, "backgrounding… · switcher open · Enter restore");
  m.running = false;
  // Nothing is running now, but the switcher is still open, so the key closes it and does not
  // start an editor. The release count of zero below confirms that.
  prompt_editor::ctrl_g(m);
  EXPECT_FALSE(m.dashboard_open);
  EXPECT_EQ(m.status, "task switcher closed");
  EXPECT_EQ(released, 0);
}
