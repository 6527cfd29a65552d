/*
 * Drives the completion popup through the same key and paste handlers the prompt uses, and reads
 * the result from the model. A typed character refreshes the rows in m.completions; arrows and
 * Shift+Tab move completion_index; Tab writes the selected row into the draft; Enter writes it in
 * and may also send. State carries over between key presses, so the order of steps within a test
 * matters. Outgoing messages are captured as JSON to tell a sent command from a draft that was
 * merely completed.
 */
#include "slash/completion_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "prompt/handle_paste.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::TempDir;
using test_support::write_file;
using V = std::vector<std::string>;

namespace {

// A loaded machine must not cut these small searches short.
AppModel session(const std::string& cwd = {}) {
  AppModel m = frozen_model();
  // The status texts checked below depend on the locale, so it is fixed here and overridden where
  // a test needs another.
  m.locale = "en";
  m.screen = Screen::Session;
  m.width = 80;
  // "@" tokens are searched under this folder; tests that type slash commands alone leave it
  // empty.
  m.cwd = cwd;
  m.file_search_bounds.budget = std::chrono::minutes(1);
  return m;
}

void press(AppModel& m, Key key, KeyModifiers mods = KeyModifiers::None) {
  input::handle_key(m, KeyEvent{KeyCode(key), mods});
}

void type(AppModel& m, std::u32string_view text, KeyModifiers mods = KeyModifiers::None) {
  // One event per character, so the popup is recomputed at each step and a test sees the rows for
  // the full text.
  for (char32_t c : text) input::handle_key(m, KeyEvent{KeyCode::Char(c), mods});
}

}  // namespace

TEST(CompletionKeys, TypingOpensThePopupAndItsKeysMoveAcceptAndClose) {
  AppModel m = session();
  type(m, U"/h");
  ASSERT_EQ(m.completions, (V{"/help ", "/home ", "/history ", "/hooks "}));
  press(m, Key::Up);  // wraps to the last row
  EXPECT_EQ(m.completion_index, 3u);
  // From row 3 this wraps to 0, the next Down goes to 1, and BackTab returns to 0.
  press(m, Key::Down);
  press(m, Key::Down);
  press(m, Key::BackTab);
  EXPECT_EQ(m.completion_index, 0u);
  type(m, U"e");
  EXPECT_EQ(m.completions, (V{"/help "}));
  press(m, Key::Backspace);
  EXPECT_EQ(m.input, "/h");
  EXPECT_EQ(m.completions.size(), 4u);
  press(m, Key::Down);
  press(m, Key::Tab);
  EXPECT_EQ(m.input, "/home ");
  EXPECT_TRUE(m.completions.empty());
  EXPECT_FALSE(m.journal_focus);  // Tab completed; it did not move the focus

  // Esc closes the popup; a lone "/" goes with it.
  m.clear_input_draft();
  type(m, U"/");
  ASSERT_FALSE(m.completions.empty());
  press(m, Key::Esc);
  EXPECT_TRUE(m.completions.empty());
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.cursor, 0u);
}

TEST(CompletionKeys, KeysThePopupDoesNotUseGoOn) {
  AppModel m = session();
  type(m, U"/he");
  ASSERT_FALSE(m.completions.empty());
  press(m, Key::Left);
  EXPECT_EQ(m.cursor, 2u);
  EXPECT_FALSE(m.completions.empty());
  // The cursor must be back at the end, or the line break below would land before the "e".
  press(m, Key::End);
  // A chord keeps its own meaning: Ctrl+J breaks the line, it types no "j".
  type(m, U"j", KeyModifiers::Ctrl);
  EXPECT_EQ(m.input, "/he\n");
  // Alt with a letter, paging and control characters are not the popup's.
  EXPECT_FALSE(completion_keys::handle_completion_popup_key(m, KeyEvent{KeyCode::Char('x'), KeyModifiers::Alt}));
  EXPECT_FALSE(completion_keys::handle_completion_popup_key(m, KeyEvent{KeyCode(Key::PageUp), KeyModifiers::None}));
  EXPECT_FALSE(completion_keys::handle_completion_popup_key(m, KeyEvent{KeyCode::Char('\x01'), KeyModifiers::None}));
  EXPECT_EQ(m.input, "/he\n");
}

TEST(CompletionKeys, EnterSendsACompleteCommandAndWaitsForArguments) {
  {
    AppModel m = session();
    type(m, U"/he");
    std::vector<nlohmann::json> sent;
    {
      P2aCapture capture(sent);
      press(m, Key::Enter);
    }
    // The help command is handled locally: the draft is cleared and its text arrives as a new
    // block.
    EXPECT_EQ(m.input, "");
    EXPECT_TRUE(m.completions.empty());
    EXPECT_EQ(m.status, "help");
    ASSERT_FALSE(m.blocks.empty());
    EXPECT_NE(m.blocks.back().body.find("Slash commands (native pager)"), std::string::npos);
  }
  for (const char* locale : {"en", "zh-CN", "ja-JP"}) {
    AppModel m = session();
    m.locale = locale;
    type(m, U"/loo");
    press(m, Key::Enter);
    EXPECT_EQ(m.input, "/loop ");
    EXPECT_TRUE(m.completions.empty());
    // Locales other than zh-CN in this list, ja-JP included, get the English text.
    EXPECT_EQ(m.status, std::string(locale) == "zh-CN" ? "已补全命令 · 继续输入参数后 Enter 发送"
                                                       : "command completed · type args, then Enter");
  }
  // With its arguments typed, an argument-taking command goes at once.
  AppModel m = session();
  type(m, U"/revi now");
  ASSERT_EQ(m.completions, (V{"/review "}));
  std::vector<nlohmann::json> sent;
  {
    // The capture is scoped to the key press, so it has ended before the messages are read.
    P2aCapture capture(sent);
    press(m, Key::Enter);
  }
  EXPECT_EQ(m.input, "");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "slash.command");
  // The unfinished word is completed before sending: "/revi now" leaves as "/review now", in a
  // single message.
  EXPECT_EQ(sent[0]["payload"]["raw"], "/review now");
}

TEST(CompletionKeys, PathRowsAreWrittenInNotSent) {
  TempDir d;
  write_file(d.root / "src/main.cpp", "x");
  write_file(d.root / "src/make.txt", "x");
  AppModel m = session(d.str());
  type(m, U"fix @src/ma");
  ASSERT_EQ(m.completions, (V{"@src/main.cpp", "@src/make.txt"}));
  EXPECT_EQ(m.status, "@2 files · ↑↓ · Tab · paste paths ok");
  std::vector<nlohmann::json> sent;
  {
    P2aCapture capture(sent);
    press(m, Key::Enter);
  }
  EXPECT_TRUE(sent.empty());
  // An accepted file gets a trailing space, which ends its token, so the "@s" typed next starts a
  // new one.
  EXPECT_EQ(m.input, "fix @src/main.cpp ");
  EXPECT_TRUE(m.completions.empty());
  // Up walks the popup, not the history, while a token is completed.
  m.prompt_history = {"older prompt"};
  type(m, U"@s");
  ASSERT_EQ(m.completions, (V{"@src/"}));
  press(m, Key::Up);
  // With one row Up wraps onto itself; an unset history_index shows that the key did not reach the
  // history.
  EXPECT_FALSE(m.history_index);
  press(m, Key::Tab);
  EXPECT_EQ(m.input, "fix @src/main.cpp @src/");
  // A folder is accepted without a space, so these letters extend the token to "@src/mai" and list
  // inside it.
  type(m, U"mai");
  EXPECT_EQ(m.completions, (V{"@src/main.cpp"}));
}

TEST(CompletionKeys, TabPasteAndJournalTypingRefreshFirst) {
  TempDir d;
  write_file(d.root / "notes.md", "x");
  // Tab on a draft with no popup yet opens it instead of moving the focus.
  AppModel m = session(d.str());
  // Writing the fields directly bypasses the key handler, so no rows exist until Tab computes
  // them.
  m.input = "/hel";
  m.cursor = 4;
  press(m, Key::Tab);
  EXPECT_EQ(m.completions, (V{"/help "}));
  EXPECT_FALSE(m.journal_focus);
  m.clear_input_draft();
  m.input = "plain";
  // "plain" holds no token to complete, so Tab falls through to its other meaning and moves the
  // focus.
  press(m, Key::Tab);
  EXPECT_TRUE(m.journal_focus);
  EXPECT_EQ(m.status, "scrollback · Tab/Esc → prompt · y copy");

  // Typing in the journal returns to the prompt with the popup.
  m.clear_input_draft();
  type(m, U"@");
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.completions, (V{"@notes.md"}));

  AppModel p = session(d.str());
  // A paste does not pass through handle_key, so it has to refresh the popup on its own.
  prompt::handle_paste(p, "see @no");
  EXPECT_EQ(p.input, "see @no");
  EXPECT_EQ(p.completions, (V{"@notes.md"}));
}
