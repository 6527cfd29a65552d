// The journal's keys on the session screen, driven through handle_key: the
// Esc ladder's rewind rung, the rewind picker and its request, the journal
// search, side questions, the journal-focus table and the shortcut keys.

#include "input/journal_keys.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "input/clipboard.hpp"
#include "input/handle_key.hpp"
#include "input/mouse_selection.hpp"
#include "screen/draw.hpp"
#include "support/files.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "termui/test_backend.hpp"

using namespace std::chrono_literals;
using namespace journal_fixture;
using model::AppModel;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

// Three prompts sit at 0, 3 and 5, so the rewind picker has three rows, newest first: row 0 is u5,
// row 1 is u3, row 2 is u0. The selection starts on the last block. Many checks below depend on
// these positions and texts.
AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.locale = "en-US";
  m.blocks = {
      user("u0", "fix the parser"),            // 0
      tool("t1", "◆ Edit src/a.rs · −2 +3"),   // 1
      assistant("a2", "done with the error"),  // 2
      user("u3", "add tests"),                 // 3
      assistant("a4", "tests added"),          // 4
      user("u5", "ship it"),                   // 5
  };
  m.selected = 5;
  return m;
}

KeyEvent k(Key key, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(key), mods}; }
KeyEvent ch(char32_t c, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode::Char(c), mods}; }

void press(AppModel& m, std::initializer_list<KeyEvent> keys) {
  for (const KeyEvent& e : keys) input::handle_key(m, e);
}

std::vector<nlohmann::json> sent_by(AppModel& m, std::initializer_list<KeyEvent> keys) {
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    press(m, keys);
  }
  return sent;
}

}  // namespace

TEST(EscLadder, DoublePressOpensTheRewindPicker) {
  AppModel m = session();
  input::handle_key(m, k(Key::Esc));
  EXPECT_EQ(m.status, "Esc again: rewind message · /home menu · /exit quit");
  // The window is 800 ms, its end included. At 801 the second Esc counts as a new first press, and
  // exactly 800 after that one the pair is complete. The steps rely on a clock that moves by
  // advance() alone.
  m.clock.advance(801ms);
  input::handle_key(m, k(Key::Esc));  // too late: a new first press
  EXPECT_FALSE(m.esc_rewind_open);
  m.clock.advance(800ms);
  input::handle_key(m, k(Key::Esc));
  ASSERT_TRUE(m.esc_rewind_open);
  EXPECT_EQ(m.status, "Esc×2 timeline · ↑↓ pick · Enter (default: conversation only) · Esc close");
  EXPECT_EQ(m.esc_rewind_items.size(), 3u);

  // Shell mode is left before the rewind rung; the cancel grace swallows Esc.
  AppModel shell = session();
  shell.shell_mode = true;
  // The first Esc is used up by leaving shell mode, so the second is the first of a pair and sets
  // just the hint.
  press(shell, {k(Key::Esc), k(Key::Esc)});
  EXPECT_FALSE(shell.shell_mode);
  EXPECT_FALSE(shell.esc_rewind_open);
  EXPECT_EQ(shell.status, "Esc again: rewind message · /home menu · /exit quit");

  AppModel grace = session();
  grace.esc_cancel_grace_until = grace.clock.now() + 1s;
  // Both presses fall within the grace, and a swallowed Esc must not count toward a pair either.
  press(grace, {k(Key::Esc), k(Key::Esc)});
  EXPECT_FALSE(grace.esc_rewind_open);
  grace.clock.advance(1s);
  press(grace, {k(Key::Esc), ch('x'), k(Key::Esc)});  // a typed key breaks the pair
  EXPECT_FALSE(grace.esc_rewind_open);
}

TEST(RewindPickerKeys, MoveConfirmAndClose) {
  AppModel m = session();
  ASSERT_TRUE(m.open_esc_rewind());
  // From row 0 Up stays put, Down and j reach row 2, and the last two keys have no row to go to.
  press(m, {k(Key::Up), k(Key::Down), ch('j'), ch('j'), k(Key::Down)});
  EXPECT_EQ(m.esc_rewind_cursor, 2u);  // stays on the last row
  press(m, {k(Key::Home), k(Key::End), ch('k')});
  EXPECT_EQ(m.esc_rewind_cursor, 1u);
  // Ctrl+O would set an approval mode and z would be typed if the picker let them through; the
  // empty mode and input rule that out.
  press(m, {ch('o', KeyModifiers::Ctrl), ch('?'), ch('z')});  // nothing else gets through
  EXPECT_EQ(m.route.mode, "");
  EXPECT_EQ(m.input, "");

  input::handle_key(m, k(Key::Enter));
  // The confirm step is an optional index: empty means that the list has the keys, 0 to 4 is the
  // marked choice. It stops at both ends, as the list does.
  ASSERT_EQ(m.esc_rewind_confirm, 0);
  press(m, {k(Key::Up), k(Key::End), k(Key::Down)});
  EXPECT_EQ(m.esc_rewind_confirm, 4);
  press(m, {ch('k'), k(Key::Home), ch('j')});
  EXPECT_EQ(m.esc_rewind_confirm, 1);
  input::handle_key(m, ch('n'));
  EXPECT_FALSE(m.esc_rewind_confirm);
  EXPECT_TRUE(m.esc_rewind_open);

  // Choice 4 is cancel, so accepting it with y has the same effect as n.
  press(m, {k(Key::Enter), k(Key::End), ch('y')});  // cancel: back to the picker
  EXPECT_FALSE(m.esc_rewind_confirm);
  EXPECT_TRUE(m.esc_rewind_open);
  input::handle_key(m, ch('q'));
  EXPECT_FALSE(m.esc_rewind_open);
  EXPECT_EQ(m.status, "rewind closed");

  // Ctrl+U still clears the draft while the picker is open.
  AppModel u = session();
  u.set_input_full("draft");
  ASSERT_TRUE(u.open_esc_rewind());
  input::handle_key(u, ch('u', KeyModifiers::Ctrl));
  EXPECT_EQ(u.input, "");
  EXPECT_TRUE(u.esc_rewind_open);
}

// Choice 0 rewinds the conversation, 1 conversation and code, 2 code alone. For the first two the
// journal is cut locally at once: row 1 removes u3 and what follows, leaving 3 of 6 blocks, and
// row 2 removes u0 onward, leaving none. The payload must be put together before that cut, as it
// names a block that is gone afterwards. The prompts all differ, so promptOccurrenceFromEnd is 0
// in each case.
TEST(RewindPickerKeys, ConfirmSendsTheRequestBuiltBeforeThePreview) {
  const struct {
    std::size_t row;
    int down;  // confirm choice
    nlohmann::json payload;
    std::size_t blocks_after;
    std::string status;
  } cases[] = {
      {1,
       0,
       {{"requestId", "rw-1700000000123-1"},
        {"mode", "conversation"},
        {"promptText", "add tests"},
        {"userBlockId", "u3"},
        {"indexFromEnd", 1},
        {"promptOccurrenceFromEnd", 0}},
       3,
       "正在回滚会话… · 草稿已恢复 · 可编辑后 Enter"},
      {2,
       1,
       {{"requestId", "rw-1700000000123-2"},
        {"mode", "both"},
        {"promptText", "fix the parser"},
        {"userBlockId", "u0"},
        {"indexFromEnd", 2},
        {"promptOccurrenceFromEnd", 0}},
       0,
       "正在回滚会话… · 草稿已恢复 · 可编辑后 Enter"},
      {2,
       2,
       {{"requestId", "rw-1700000000123-2"},
        {"mode", "code"},
        {"promptText", "fix the parser"},
        {"userBlockId", "u0"},
        {"indexFromEnd", 2},
        {"promptOccurrenceFromEnd", 0}},
       6,
       "rewinding (code)…"},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    // The request id contains the wall time in milliseconds and here ends in the row number, so
    // the wall clock is fixed to make it predictable: rw-1700000000123-1 for row 1.
    m.clock.freeze(m.clock.now(), model::WallTime(std::chrono::milliseconds(1700000000123)));
    ASSERT_TRUE(m.open_esc_rewind());
    m.esc_rewind_cursor = c.row;
    input::handle_key(m, k(Key::Enter));
    for (int i = 0; i < c.down; ++i) input::handle_key(m, k(Key::Down));
    const auto sent = sent_by(m, {k(Key::Enter)});
    ASSERT_EQ(types_of(sent), std::vector<std::string>{"session.rewind"});
    EXPECT_EQ(sent[0]["payload"], c.payload);
    EXPECT_EQ(m.blocks.size(), c.blocks_after);
    EXPECT_EQ(m.rewind_request_id, c.payload["requestId"].get<std::string>());
    EXPECT_FALSE(m.esc_rewind_open);
    EXPECT_EQ(m.status, c.status);
    if (c.down < 2) {
      EXPECT_EQ(m.input, c.payload["promptText"].get<std::string>());
      // The engine's answer settles the pending request.
      m.apply_a2p("session.rewind.result", {{"requestId", c.payload["requestId"]}, {"ok", true}, {"truncated", true}});
      // A successful answer with the same id ends the pending state: the id and the snapshot are
      // both dropped.
      EXPECT_FALSE(m.rewind_request_id);
      EXPECT_FALSE(m.rewind_snapshot);
    }
  }

  // Choice 3 re-edits without a message; a block gone with its prompt sends
  // an empty block id.
  AppModel m = session();
  ASSERT_TRUE(m.open_esc_rewind());
  m.esc_rewind_cursor = 2;
  // Enter opens the choices on 0, End goes to 4 and Up to 3. Y in upper case accepts as y does.
  press(m, {k(Key::Enter), k(Key::End), k(Key::Up)});
  EXPECT_TRUE(sent_by(m, {ch('Y')}).empty());
  EXPECT_EQ(m.input, "fix the parser");
  EXPECT_EQ(m.blocks.size(), 6u);

  AppModel gone = session();
  ASSERT_TRUE(gone.open_esc_rewind());
  gone.esc_rewind_cursor = 2;
  // The picker took its rows when it opened, so the prompt text survives the removal, while the
  // block id can no longer be found.
  gone.blocks.erase(gone.blocks.begin(), gone.blocks.begin() + 2);  // pruned
  const auto sent = sent_by(gone, {k(Key::Enter), k(Key::Enter)});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["userBlockId"], "");
  EXPECT_EQ(sent[0]["payload"]["promptText"], "fix the parser");
  EXPECT_TRUE(gone.blocks.empty());  // everything left came after the prompt
}

TEST(SearchKeys, CtrlFTypeAcceptStepReEditClose) {
  AppModel m = session();
  input::handle_key(m, ch('F', KeyModifiers::Ctrl));
  EXPECT_TRUE(m.search_active);
  EXPECT_TRUE(m.journal_focus);
  // Typing searches at once: "test" is in blocks 3 and 4, so the status counts 1/2 and the
  // selection moves to 3 before Enter.
  press(m, {ch('t'), ch('e'), ch('s'), ch('x'), k(Key::Backspace), ch('t')});
  EXPECT_EQ(m.search_query, "test");
  EXPECT_EQ(m.status, "search «test» · 1/2 · Enter · n/N · Esc");
  EXPECT_EQ(m.selected, 3u);
  // Enter ends the typing, and from here n and N step through the matches instead of extending the
  // query. Both wrap: n goes to 4, then 3, and N from 3 back to 4.
  input::handle_key(m, k(Key::Enter));
  press(m, {ch('n')});
  EXPECT_EQ(m.selected, 4u);
  press(m, {ch('n')});
  EXPECT_EQ(m.selected, 3u);
  press(m, {ch('N')});
  EXPECT_EQ(m.selected, 4u);
  input::handle_key(m, ch('/'));
  EXPECT_TRUE(m.search_typing);
  EXPECT_EQ(m.status, "search re-edit · test");
  input::handle_key(m, k(Key::Esc));
  EXPECT_FALSE(m.search_active);
  EXPECT_EQ(m.status, "search closed");
  EXPECT_EQ(m.input, "");  // nothing typed reached the prompt

  // A space belongs to the query, not to the focus switch.
  input::handle_key(m, ch('F', KeyModifiers::Ctrl));
  // "add t" fits block 3 alone: in block 4 "add" is followed by "ed".
  press(m, {ch('a'), ch('d'), ch('d'), ch(' '), ch('t')});
  EXPECT_EQ(m.search_query, "add t");
  EXPECT_EQ(m.selected, 3u);
  EXPECT_TRUE(m.journal_focus);

  // "/" opens the search from the journal in vim mode only.
  AppModel vim = session();
  vim.journal_focus = true;
  vim.vim_mode = true;
  input::handle_key(vim, ch('/'));
  EXPECT_TRUE(vim.search_active);
}

TEST(SideQuestionKeys, EscClosesOrCommits) {
  AppModel m = session();
  m.open_btw("why?");
  input::handle_key(m, ch('f', KeyModifiers::Ctrl));  // no search over the overlay
  EXPECT_FALSE(m.search_active);
  input::handle_key(m, k(Key::Esc));
  EXPECT_FALSE(m.btw_open);
  EXPECT_EQ(m.blocks.size(), 6u);

  m.open_btw("why?");
  // The answer carries the id of the open question. Once it is there, Esc moves the exchange into
  // the journal: two blocks more, with the answer last.
  m.apply_btw_result(m.btw_request_id, std::string("because"), std::nullopt);
  input::handle_key(m, k(Key::Esc));
  EXPECT_FALSE(m.btw_open);
  ASSERT_EQ(m.blocks.size(), 8u);
  EXPECT_EQ(m.blocks.back().body, "because");
  EXPECT_EQ(m.status, "btw closed");
}

TEST(JournalFocusKeys, TableWithAndWithoutVim) {
  AppModel m = session();
  m.blocks[4].body = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9";
  input::handle_key(m, k(Key::Tab));
  EXPECT_TRUE(m.journal_focus);
  EXPECT_EQ(m.status, "scrollback · Tab/Esc → prompt · y copy");
  // Shift+Up skips to the previous user block, 5 to 3; the status counts from one and says block
  // 4.
  press(m, {k(Key::Up, KeyModifiers::Shift)});
  EXPECT_EQ(m.selected, 3u);
  EXPECT_EQ(m.status, "user turn · block 4");
  press(m, {k(Key::Down, KeyModifiers::Shift), k(Key::Down, KeyModifiers::Shift)});
  EXPECT_EQ(m.status, "no later user turn");
  press(m, {k(Key::Up), k(Key::PageUp)});
  EXPECT_EQ(m.selected, 0u);
  // Without vim mode a plain letter leaves the journal and is typed, so the first letter of a
  // message is not lost.
  input::handle_key(m, ch('j'));  // an ordinary letter without vim mode
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.input, "j");

  AppModel vim = session();
  vim.vim_mode = true;
  vim.journal_focus = true;
  press(vim, {ch('k'), ch('k')});
  EXPECT_EQ(vim.selected, 3u);
  // E acts on the whole journal at once: after one press no block is collapsed, after the next all
  // are.
  press(vim, {ch('E')});
  EXPECT_TRUE(std::none_of(vim.blocks.begin(), vim.blocks.end(), [](const auto& b) { return b.collapsed; }));
  press(vim, {ch('E')});
  EXPECT_TRUE(std::all_of(vim.blocks.begin(), vim.blocks.end(), [](const auto& b) { return b.collapsed; }));
  press(vim, {ch('r')});
  EXPECT_TRUE(vim.raw_markdown);
  EXPECT_EQ(vim.status, "raw Markdown");
  EXPECT_TRUE(vim.journal_focus);
  EXPECT_EQ(vim.input, "");
  press(vim, {ch(' ')});
  EXPECT_FALSE(vim.journal_focus);
  EXPECT_EQ(vim.status, "prompt");

  AppModel esc = session();
  esc.journal_focus = true;
  input::handle_key(esc, k(Key::Esc));
  EXPECT_FALSE(esc.journal_focus);
  EXPECT_EQ(esc.status, "prompt");
}

TEST(JournalFocusKeys, EnterOpensASelectedNeedsInputNoticeFirst) {
  AppModel m = session();
  m.blocks.push_back(assistant("needs-input-w1", "reviewer asks: which branch?"));
  m.blocks.back().title = "⚠ NEEDS INPUT · reviewer";
  // Enter acts on the selected block, so the notice just added must be selected. Enter then sends
  // a slash command and marks it as awaited.
  m.selected = m.blocks.size() - 1;
  m.journal_focus = true;
  const auto sent = sent_by(m, {k(Key::Enter)});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["type"], "slash.command");
  EXPECT_TRUE(m.awaiting_slash);
  // Any other block goes on to the fold and viewer rules.
  AppModel plain = session();
  plain.journal_focus = true;
  plain.selected = 3;
  EXPECT_TRUE(sent_by(plain, {k(Key::Enter)}).empty());
}

TEST(ShortcutKeys, ModesSettingsAndCommands) {
  env::ScopedFake fake;
  AppModel m = session();
  m.route.mode = "auto";
  // Ctrl+O is a switch, not a step in the cycle: from auto it goes to bypassPermissions, and the
  // second press goes to default, so the earlier auto is not restored.
  auto sent = sent_by(m, {ch('o', KeyModifiers::Ctrl)});
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"permission.toggle_always"});
  EXPECT_EQ(m.route.mode, "bypassPermissions");
  EXPECT_EQ(m.status, "Always-approve on · always-approve");
  sent_by(m, {ch('o', KeyModifiers::Ctrl)});
  EXPECT_EQ(m.route.mode, "default");
  EXPECT_EQ(m.status, "Always-approve off · normal");

  sent = sent_by(m, {k(Key::BackTab)});
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"permission.cycle"});
  EXPECT_EQ(m.route.mode, "auto");
  EXPECT_EQ(m.toast, "Mode → auto");

  // Ctrl+comma and F2 are told apart by their source. Ctrl+S sends resume and also sets
  // resume_list_requested.
  sent = sent_by(m, {ch(',', KeyModifiers::Ctrl), KeyEvent{KeyCode::F(2)}, ch('S', KeyModifiers::Ctrl)});
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"command", "settings"}, {"raw", "/settings"}, {"source", "pager"}}));
  EXPECT_EQ(sent[1]["payload"]["source"], "f2");
  EXPECT_EQ(sent[2]["payload"], (nlohmann::json{{"command", "resume"}, {"raw", "/resume"}, {"source", "ctrl+s"}}));
  EXPECT_TRUE(m.resume_list_requested);
  EXPECT_TRUE(m.awaiting_slash);
  EXPECT_EQ(m.status, "resume…");

  AppModel ml = session();
  // Ctrl+M depends on the focus: in the prompt it toggles multiline, in the journal it asks for
  // the model instead. With Shift added it does not toggle, so multiline stays on.
  input::handle_key(ml, ch('m', KeyModifiers::Ctrl));
  EXPECT_TRUE(ml.multiline);
  EXPECT_EQ(ml.status, "multiline on · Enter ↵ · Alt+Enter send");
  input::handle_key(ml, ch('M', KeyModifiers::Ctrl | KeyModifiers::Shift));
  EXPECT_TRUE(ml.multiline);
  ml.journal_focus = true;
  sent = sent_by(ml, {ch('m', KeyModifiers::Ctrl)});
  EXPECT_EQ(sent[0]["payload"]["source"], "ctrl+m");
  EXPECT_EQ(ml.status, "model…");

  AppModel ctx = session();
  ctx.context_panel_open = true;
  input::handle_key(ctx, ch('x', KeyModifiers::Ctrl));
  EXPECT_FALSE(ctx.context_panel_open);
  EXPECT_EQ(ctx.status, "context closed");
  ctx.context_panel_open = true;
  // A space closes the panel too and is used up, so it is not typed.
  input::handle_key(ctx, ch(' '));
  EXPECT_FALSE(ctx.context_panel_open);
  EXPECT_EQ(ctx.input, "");
}

TEST(CopyKeys, DraftBlockTitleAndJournal) {
  test_support::TempDir tmp;
  const auto bin = tmp.root / "bin";
  const auto got = tmp.root / "got";
  // A stub tmux stores what it reads from stdin, so the test can read the copied text back. PATH
  // leads to this folder and TMUX is set, which makes tmux the route taken; the execute bit is
  // needed to start it.
  test_support::write_file(bin / "tmux", "#!/bin/sh\ncat > '" + got.string() + "'\n");
  std::filesystem::permissions(bin / "tmux", std::filesystem::perms::owner_all);
  test_support::write_file(tmp.root / "tty", "");
  clipboard::ScopedTestSeam seam((tmp.root / "tty").string(), 300ms);
  env::ScopedFake fake({{"HOME", tmp.str()}, {"PATH", bin.string()}, {"TMUX", "x"}});

  AppModel m = session();
  input::handle_key(m, ch('y', KeyModifiers::Ctrl));
  EXPECT_EQ(m.status, "draft empty · nothing to copy");
  m.set_input_full("my draft");
  input::handle_key(m, ch('Y', KeyModifiers::Ctrl));
  EXPECT_EQ(test_support::read_file(got), "my draft");
  EXPECT_EQ(m.toast, "📋 draft copied");
  EXPECT_TRUE(m.status.starts_with("copied 8 chars")) << m.status;

  m.journal_focus = true;
  m.selected = 2;
  // With the journal focused y copies the selected block's body and Y its short form, here
  // "answer". Ctrl+Y, which copied the draft from the prompt, now copies the journal.
  input::handle_key(m, ch('y'));
  EXPECT_EQ(test_support::read_file(got), "done with the error");
  EXPECT_EQ(m.toast, "📋 block copied");
  input::handle_key(m, ch('Y'));
  EXPECT_EQ(test_support::read_file(got), "answer");
  EXPECT_EQ(m.toast, "📋 summary copied");
  input::handle_key(m, ch('Y', KeyModifiers::Ctrl));
  EXPECT_TRUE(test_support::read_file(got).starts_with("fix the parser\n\n"));
  EXPECT_EQ(m.toast, "📋 journal copied");
  EXPECT_TRUE(m.journal_focus);
  EXPECT_EQ(m.input, "my draft");

  // Nothing to copy from the block: an ordinary letter, unless in vim mode.
  m.blocks[2].body.clear();
  // A title of one space counts as blank, so the block has neither body nor title to copy.
  m.blocks[2].title = " ";
  input::handle_key(m, ch('y'));
  EXPECT_EQ(m.input, "my drafty");
  EXPECT_FALSE(m.journal_focus);
  m.journal_focus = true;
  m.vim_mode = true;
  input::handle_key(m, ch('y'));
  EXPECT_EQ(m.status, "nothing to copy");
}

TEST(CopyKeys, ABackupAloneIsNotReportedAsCopied) {
  test_support::TempDir tmp;
  test_support::write_file(tmp.root / "tty", "");
  clipboard::ScopedTestSeam seam((tmp.root / "tty").string(), 300ms);
  // No way to a clipboard is left: the folder in PATH does not exist, so no tool is found, and the
  // terminal sequence is switched off. What remains is the saved file, and the status must say so
  // instead of claiming a copy.
  env::ScopedFake fake(
      {{"HOME", tmp.str()}, {"PATH", (tmp.root / "none").string()}, {"QUORLE_CLIPBOARD_NO_OSC52", "1"}});
  AppModel m = session();
  m.set_input_full("kept");
  input::handle_key(m, ch('y', KeyModifiers::Ctrl));
  EXPECT_TRUE(m.status.starts_with("clipboard unreachable · saved to ")) << m.status;
  EXPECT_EQ(m.toast, "⚠ clipboard unreachable");
}

TEST(CopyKeys, AFinishedJournalSelectionGoesFirst) {
  test_support::TempDir tmp;
  test_support::write_file(tmp.root / "tty", "");
  clipboard::ScopedTestSeam seam((tmp.root / "tty").string(), 300ms);
  env::ScopedFake fake({{"HOME", tmp.str()},
                        {"PATH", (tmp.root / "none").string()},
                        {"QUORLE_COPY_FILE", (tmp.root / "copy.txt").string()}});
  AppModel m = session();
  // The selection is in drawn rows, so the journal is drawn first at a fixed 80 by 24.
  termui::test_backend::render(80, 24, [&](termui::Frame& f) { screen::draw(f, m); });
  const selection::TextSelection sel{0, 0, 2, 40, false, true};
  // The expected text comes from the function that turns a mouse selection into text; the check
  // that it is not empty keeps a copy of nothing from passing below.
  const std::string want = input::selected_visual_text(input::journal_entries_for_mouse(m), sel);
  ASSERT_FALSE(want.empty());

  // y in the prompt copies the selection instead of typing.
  m.journal_selection = sel;
  // Copying also clears the selection; otherwise the next y would copy again instead of being
  // typed.
  input::handle_key(m, ch('y'));
  EXPECT_EQ(test_support::read_file(tmp.root / "copy.txt"), want);
  EXPECT_EQ(m.input, "");
  EXPECT_FALSE(m.journal_selection.finished);
  input::handle_key(m, ch('y'));  // without a selection it is typed
  EXPECT_EQ(m.input, "y");

  // Ctrl+Y takes it too, ahead of the draft; a blank selection copies nothing.
  m.journal_selection = sel;
  // Emptied first, since the text of the earlier copy would satisfy the next check.
  test_support::write_file(tmp.root / "copy.txt", "");
  input::handle_key(m, ch('y', KeyModifiers::Ctrl));
  EXPECT_EQ(test_support::read_file(tmp.root / "copy.txt"), want);
  // Start and end are the same point, so there is no text. The selection is cleared even so, and
  // the status speaks of the selection, not of the draft.
  m.journal_selection = selection::TextSelection{0, 0, 0, 0, false, true};
  input::handle_key(m, ch('Y', KeyModifiers::Ctrl));
  EXPECT_EQ(m.status, "selection empty");
  EXPECT_EQ(m.journal_selection, selection::TextSelection{});
}
