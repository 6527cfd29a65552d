/*
 * Runs slash commands against an in-memory AppModel and checks what they leave behind: journal
 * blocks, the status line, open panels or screens, and the messages sent out. Most tests build a
 * session model, pass a line to run(), which hands it to slash_dispatch::handle_slash while a
 * capture collects the outgoing JSON, and then inspect both. An empty capture matters as much as
 * the status text, because it shows that the command was carried out without a message. Tests that
 * write files or start an editor work in a TempDir under a faked environment, which has to be in
 * place before the command runs.
 */
#include "slash/local_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "base/strings.hpp"
#include "input/clipboard.hpp"
#include "model/model.hpp"
#include "prompt/prompt_editor.hpp"
#include "prompt/prompt_send.hpp"
#include "slash/complete.hpp"
#include "slash/keys.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using model::Block;
using model::BlockKind;
using test_support::P2aCapture;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

std::vector<nlohmann::json> run(AppModel& m, std::string_view line) {
  // Declared outside the inner scope so that the capture, which fills it, is destroyed before the
  // vector is returned.
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    slash_dispatch::handle_slash(m, line);
  }
  return sent;
}

// The journal starts empty. Tests rely on that when they count blocks after one command or expect
// none at all.
AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  return m;
}

Block block(BlockKind kind, std::string body) {
  Block b;
  // The id comes from the body, so two blocks with the same text would share an id. Give each
  // block of one model its own text.
  b.id = "b" + body;
  b.kind = kind;
  // The title has to be copied before the next line moves the body away.
  b.title = body;
  b.body = std::move(body);
  return b;
}

// Two turns: prompts "first kiwi" and "second fig", each answered.
AppModel two_turns() {
  AppModel m = session();
  // User and assistant blocks alternate at indexes 0 to 3, so a block added by a test lands at
  // index 4 or later.
  m.blocks = {block(BlockKind::User, "first kiwi"), block(BlockKind::Assistant, "older answer"),
              block(BlockKind::User, "second fig"), block(BlockKind::Assistant, "newest answer")};
  return m;
}

// Needs a journal with at least one block. The reference points into the model, so read it before
// the next command changes the journal.
const std::string& last_body(const AppModel& m) { return m.blocks.back().body; }

}  // namespace

// Each row gets a new model, so an alias such as /? or /keybindings must give the same block and
// status as its main name without help from an earlier row. The words after "/?" and "/version"
// show that extra arguments are ignored there.
TEST(LocalCommands, NotesAndHelpTextsGoToTheJournal) {
  struct Case {
    const char* line;
    std::string body;    // the system block's whole text; empty: only its first line is checked
    const char* title;
    const char* status;  // "=" keeps the status
  } cases[] = {
      {"/help", complete::help_text(), "Slash commands (native pager)", "help"},
      {"/? anything", complete::help_text(), "Slash commands (native pager)", "help"},
      {"/keys", keys::session_keys_text(), "── Quorle pager keys (session) ──", "keys"},
      {"/keybindings", keys::session_keys_text(), "── Quorle pager keys (session) ──", "keys"},
      {"/ink", "", "── Native pager only ──", "pager only · see journal"},
      {"/terminal", "/terminal · native pager\nUse /settings · /keys · /vim for shell prefs.\nNo classic Ink shell.",
       "/terminal · native pager", "="},
      {"/version now", "quorle 11.2.1 · pager ui/v1\n" + session().route_line(), "quorle 11.2.1 · pager ui/v1", "="},
      {"/tutorial", "", "── /tutorial · 首启引导 ──", "/tutorial · 见日志区"},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    // A marker value: a row that expects "=" passes only if the command left the status alone.
    m.status = "=";
    EXPECT_TRUE(run(m, c.line).empty()) << c.line;
    // Stops the test here on a wrong count, because blocks[0] is read next.
    ASSERT_EQ(m.blocks.size(), 1u) << c.line;
    EXPECT_EQ(m.blocks[0].kind, BlockKind::System);
    EXPECT_EQ(m.blocks[0].title, c.title) << c.line;
    if (!c.body.empty()) {
      EXPECT_EQ(last_body(m), c.body) << c.line;
    }
    EXPECT_EQ(m.status, c.status) << c.line;
    EXPECT_FALSE(m.awaiting_slash);
  }
}

// Texts the user asks to read show whole, from their first line, whatever
// came before them.
TEST(LocalCommands, ReadingTextsShowWholeFromTheirFirstLine) {
  for (const char* line : {"/help", "/keys", "/docs", "/tutorial"}) {
    AppModel m = session();
    // Thirty notes go in first, so the text under test is far from the top of the journal when it
    // arrives.
    for (int i = 0; i < 30; ++i) m.push_system("earlier note " + std::to_string(i));
    run(m, line);
    // Journal entries carry the index of their block, so this index picks out the lines of the
    // text just added. If no entry has it, shown stays empty and the size check stops the test
    // before back() is called.
    const std::size_t index = m.blocks.size() - 1;
    std::vector<std::string> shown;
    for (const auto& e : m.journal_content())
      if (e.block == index) shown = e.lines;
    // The lines are views into the block's body, so the journal must not change while they are in
    // use.
    const std::vector<std::string_view> text = strings::split_lines(m.blocks[index].body);
    ASSERT_EQ(shown.size(), text.size()) << line;  // the title once, then every line
    EXPECT_EQ(shown.back(), text.back()) << line;

    EXPECT_EQ(m.reveal_block_top, m.blocks[index].id) << line;  // the next frame opens the view there
  }
}

// One model serves the whole test, so the journal keeps growing and each check looks at the last
// block.
TEST(LocalCommands, DocsAndTutorialFollowArgumentsAndLocale) {
  AppModel m = session();
  run(m, "/docs");
  EXPECT_TRUE(last_body(m).starts_with("── /docs ──\nQuorle handbook (study/):\n1. Getting started"));
  EXPECT_NE(last_body(m).find("\nPick a number/topic or leave blank.\n"), std::string::npos);
  EXPECT_TRUE(last_body(m).ends_with("\nTip: open files with your editor or ask the agent to explain a section."));
  EXPECT_EQ(m.status, "/docs · see journal");
  run(m, "/howto 3   memory");
  // The run of spaces in "3   memory" is folded to one, and the words are echoed as the requested
  // topic.
  EXPECT_NE(last_body(m).find("\nRequested: 3 memory\n"), std::string::npos);

  for (const auto& [locale, heading, status] :
       {std::tuple{"en-US", "── /tutorial · first-run ──", "/tutorial · see journal"},
        std::tuple{"ja-JP", "── /tutorial · 初回ガイド ──", "/tutorial · ジャーナルを参照"}}) {
    m.locale = locale;
    run(m, "/tour");
    EXPECT_EQ(m.blocks.back().title, heading);
    // Both translations must have the same number of lines, so a line added to one tutorial has to
    // be added to the other and to this count.
    EXPECT_EQ(strings::split_lines(last_body(m)).size(), 15u);
    EXPECT_EQ(m.status, status);
  }
}

// The first part checks that the pickers refuse to open on an empty journal and say why. The rest
// opens each one on a journal of two turns, rebuilding the model so that an open picker does not
// affect the next command.
TEST(LocalCommands, PickersAndSearches) {
  {
    AppModel m = session();
    run(m, "/jump");
    EXPECT_EQ(m.status, "no turns to jump · send a prompt first");
    EXPECT_EQ(m.screen, Screen::Session);
    run(m, "/rewind");
    EXPECT_FALSE(m.esc_rewind_open);
    run(m, "/history");
    EXPECT_EQ(m.status, "no prompt history yet · send a prompt first");
    EXPECT_FALSE(m.history_search_query);
  }
  AppModel m = two_turns();
  // A leftover completion row, put there to show that running the command closes the popup.
  m.completions = {"/jump"};
  run(m, "/j");
  EXPECT_EQ(m.screen, Screen::Panel);
  EXPECT_EQ(m.panel.id, "jump");
  // One row for each user prompt; the two answers are not places to jump to.
  EXPECT_EQ(m.panel.rows.size(), 2u);
  EXPECT_TRUE(m.completions.empty());

  m = two_turns();
  m.locale = "en";
  run(m, "/undo");
  EXPECT_TRUE(m.esc_rewind_open);
  EXPECT_EQ(m.status, "/rewind · ↑↓ pick · Enter confirm (default ⚠ truncates) · Prompt-only safer");
  m = two_turns();
  // The model's own locale is kept here, and the same hint comes out in Chinese.
  run(m, "/rewind");
  EXPECT_EQ(m.status, "/rewind · ↑↓ 选 turn · Enter 确认（默认⚠截断）· 「只重填」更安全");

  m = two_turns();
  run(m, "/find");
  EXPECT_TRUE(m.search_active);
  EXPECT_EQ(m.search_query, "");
  EXPECT_EQ(m.status, "journal search · type · Enter accept · n/N next · Esc close");
  m = two_turns();
  // This body has two spaces between the words and the next has one. The command folds the spaces
  // of its query, so "kiwi  fig" searches for "kiwi fig" and matches only the second body, at
  // index 5, which also becomes the selection.
  m.blocks.push_back(block(BlockKind::Assistant, "a kiwi  fig"));
  m.blocks.push_back(block(BlockKind::Assistant, "a kiwi fig"));
  run(m, "/search kiwi  fig");
  EXPECT_EQ(m.search_query, "kiwi fig");
  EXPECT_EQ(m.search_hits, std::vector<std::size_t>{5});
  EXPECT_EQ(m.selected, 5u);

  m = two_turns();
  m.push_prompt_history("fix the kiwi parser");
  run(m, "/prompt-history");
  EXPECT_TRUE(m.history_search_query);
  // Opening the search already puts the matching prompt into the input, before anything is typed.
  EXPECT_EQ(m.input, "fix the kiwi parser");
  EXPECT_EQ(m.status, "history · type to refine · Ctrl+R again older · Esc");
}

// Without a question the command opens the side pane and explains itself, and nothing is pending.
// With one it sends a request and marks it pending, and the journal stays empty because the answer
// has not come yet.
TEST(LocalCommands, SideQuestion) {
  AppModel m = session();
  EXPECT_TRUE(run(m, "/btw").empty());
  EXPECT_TRUE(m.btw_open);
  EXPECT_FALSE(m.btw_pending);
  EXPECT_EQ(m.blocks.back().body,
            "── /btw ──\nUsage: /btw <side question>\nAsks without cancelling the current turn.\n"
            "Esc closes · answer commits to journal.");
  EXPECT_EQ(m.status, "/btw · type question in prompt then /btw <q> · Esc close");

  m = session();
  m.running = true;
  // Spaces around the question are cut, but the two inside it stay, unlike in /search and /docs,
  // which fold them.
  const auto sent = run(m, "/btw    why  not?  ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "session.side_question");
  // The id is taken from the model, which ties the message sent to the request the model is
  // waiting for. Comparing dumps is sound because nlohmann::json sorts object keys, so the order
  // in which they are written here does not matter.
  EXPECT_EQ(sent[0]["payload"].dump(),
            nlohmann::json({{"id", m.btw_request_id}, {"question", "why  not?"}, {"source", "pager"}}).dump());
  EXPECT_TRUE(m.btw_request_id.starts_with("btw-"));
  EXPECT_TRUE(m.btw_pending);
  EXPECT_EQ(m.btw_question, "why  not?");
  EXPECT_TRUE(m.blocks.empty());
  EXPECT_TRUE(m.running);  // the turn goes on
}

// The table pairs the messages a command sends with the status it sets, both of which may be
// absent. The ja-JP row shows that the plan status falls back to English where there is no
// translation.
TEST(LocalCommands, ScreensPlanViewAndQuit) {
  struct Case {
    const char* line;
    const char* locale;
    std::vector<std::string> sent;  // "type payload"
    const char* status;
  } cases[] = {
      {"/view-plan", "zh-CN", {R"(plan.view {"source":"slash"})"}, "打开计划工作台…"},
      {"/show-plan x", "ja-JP", {R"(plan.view {"source":"slash"})"}, "opening plan workbench…"},
      {"/plan-view", "en", {R"(plan.view {"source":"slash"})"}, "opening plan workbench…"},
      {"/language", "en", {R"(ui.action {"action":"language"})"}, "="},
      {"/home", "en", {}, "home"},
      {"/menu", "en", {}, "home"},
      {"/files", "en", {}, "File open · type to filter · ↑↓ pick · Enter insert @path · Esc close"},
      {"/dashboard", "en", {}, "Agent Dashboard · workers/bg/goal · j/k · Enter · x · Ctrl+\\"},
      {"/sessions", "zh-CN", {}, "Agent Dashboard · 工人/后台/goal · j/k · Enter · x · Ctrl+\\"},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    m.locale = c.locale;
    m.status = "=";
    std::vector<std::string> sent;
    // Joins type and payload into one string, so a single comparison covers the number, order and
    // content of the messages.
    for (const auto& j : run(m, c.line)) sent.push_back(j["type"].get<std::string>() + " " + j["payload"].dump());
    EXPECT_EQ(sent, c.sent) << c.line;
    EXPECT_EQ(m.status, c.status) << c.line;
    EXPECT_FALSE(m.awaiting_slash) << c.line;
  }
  // The dashboard opens as the strip's toggle opens it: no roster asked for,
  // the selection only kept inside the list.
  AppModel d = session();
  d.todos_pane_open = true;
  d.dashboard_selected = 9;
  EXPECT_TRUE(run(d, "/agents-dashboard").empty());
  EXPECT_TRUE(d.dashboard_open && d.tasks_expanded);
  EXPECT_FALSE(d.todos_pane_open);
  EXPECT_EQ(d.dashboard_selected, 1u);

  AppModel m = session();
  run(m, "/language");
  EXPECT_EQ(m.screen, Screen::Language);
  // Runs on the same model, so /home is shown to leave the language screen and not just the
  // session.
  run(m, "/home");
  EXPECT_EQ(m.screen, Screen::Home);
  for (const char* line : {"/quit", "/exit now"}) {
    AppModel q = session();
    EXPECT_TRUE(run(q, line).empty());
    // Quitting just sets a flag on the model; nothing is sent, and the word after /exit is
    // ignored.
    EXPECT_TRUE(q.quit) << line;
  }
}

// N counts answers back from the latest, starting at 1. Asking for 3 when there are 2 names both
// numbers, 0 gets the usage line, and an empty journal has its own message.
TEST(LocalCommands, CopyReportsWhatItCouldNotDo) {
  struct Case {
    const char* line;
    std::size_t answers;
    const char* message;
  } cases[] = {
      {"/copy 3", 2, "Only 2 assistant message(s) · asked for #3"},
      {"/copy", 0, "No assistant message to copy yet."},
      {"/copy 0", 2, "Usage: /copy [N] [file] where N is 1 (latest), 2, 3, ..."},
  };
  for (const auto& c : cases) {
    AppModel m = c.answers == 0 ? session() : two_turns();
    const std::size_t before = m.blocks.size();
    EXPECT_TRUE(run(m, c.line).empty());
    ASSERT_EQ(m.blocks.size(), before + 1) << c.line;
    // The same message goes to two places: under a heading in the journal and bare in the status.
    EXPECT_EQ(last_body(m), "── /copy ──\n" + std::string(c.message)) << c.line;
    EXPECT_EQ(m.status, c.message) << c.line;
  }
}

TEST(LocalCommands, CopyToAFileWritesOnlyThatFileAndNeverThroughALink) {
  TempDir dir;
  // HOME names a directory that does not exist yet, so anything written below it would create it
  // and be caught by the check further down.
  env::ScopedFake fake({{"HOME", (dir.root / "home").string()}, {"PATH", ""}});
  AppModel m = two_turns();
  const fs::path out = dir.root / "reply.txt";
  run(m, "/copy 2 " + out.string());
  // Number 2 is the answer before the latest one, so the older text is expected.
  EXPECT_EQ(read_file(out), "older answer");
  EXPECT_TRUE(m.status.starts_with("wrote " + out.string() + " · ")) << m.status;
  // Neither the last-copy backup nor anything else was written.
  EXPECT_FALSE(fs::exists(dir.root / "home"));
  // The single entry is reply.txt, which also rules out a temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.root), fs::directory_iterator()), 1);

  // An existing file is replaced whole.
  run(m, "/copy " + out.string());
  // Without a number the path is the first argument, and the latest answer is taken.
  EXPECT_EQ(read_file(out), "newest answer");

  const fs::path target = dir.root / "target";
  write_file(target, "keep");
  const fs::path link = dir.root / "planted";
  fs::create_symlink(target, link);
  // The earlier copies may have added blocks, so the count is taken again just before the failing
  // one.
  const std::size_t before = m.blocks.size();
  run(m, "/copy 1 " + link.string());
  // Target and link are both checked: the text must not go through the link, and the link must not
  // be replaced by a plain file either.
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_TRUE(fs::is_symlink(link));
  ASSERT_EQ(m.blocks.size(), before + 1);
  EXPECT_TRUE(last_body(m).starts_with("── /copy ──\ncopy failed · clipboard: not attempted · file: " + link.string() +
                                       ": symbolic link, not followed\n\nTip: over SSH"))
      << last_body(m);
  EXPECT_TRUE(m.status.starts_with("copy failed")) << m.status;
}

// The first half goes through submit_prompt, as when the user sends the draft, and the second
// calls the command directly with an editor setting that cannot be parsed.
TEST(LocalCommands, EditPromptKeepsTheEditorsDraft) {
  TempDir dir;
  const fs::path editor = dir.root / "ed.sh";
  write_file(editor, "#!/bin/sh\nprintf 'from the editor' > \"$1\"\n");
  // Without the execute bit the script could not be started as a program.
  fs::permissions(editor, fs::perms::owner_all);
  // TMPDIR points here in both halves, so temporary files that honour it stay inside the test's
  // own tree.
  fs::create_directories(dir.root / "tmp");
  {
    env::ScopedFake fake({{"EDITOR", editor.string()}, {"TMPDIR", (dir.root / "tmp").string()}});
    AppModel m = session();
    m.set_input_full("/edit-prompt");
    std::vector<nlohmann::json> sent;
    {
      P2aCapture cap(sent);
      prompt_send::submit_prompt(m);
    }
    EXPECT_TRUE(sent.empty());
    // The command itself was the draft being submitted, so submitting must not clear the input
    // after the editor's text has been put there, nor send that text.
    EXPECT_EQ(m.input, "from the editor");
    EXPECT_EQ(m.status, "draft from external editor · Enter to send");
  }
  // The quote is never closed, so the command fails while reading $EDITOR. The reason has to
  // appear both in the status and as the last line of the journal text.
  env::ScopedFake fake({{"EDITOR", "'unclosed"}, {"TMPDIR", (dir.root / "tmp").string()}});
  AppModel m = session();
  run(m, "/edit_prompt");
  const std::string error = "cannot read $EDITOR: unmatched quote or trailing backslash";
  EXPECT_EQ(m.status, "edit-prompt failed (" + error + ") · set $VISUAL/$EDITOR");
  EXPECT_EQ(last_body(m), "── /edit-prompt ──\nOpens draft in $VISUAL / $EDITOR (default vi).\n"
                          "Save & quit to return; empty file clears draft.\nError: " + error);
}
