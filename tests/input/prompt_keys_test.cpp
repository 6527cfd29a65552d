/*
 * Drives single key events through input::handle_key on an in-memory AppModel and checks what each
 * key leaves in the draft, the status line, the panel and focus flags, and the captured outgoing
 * messages. Tests build their models from one helper and change just the fields they need, so no
 * state passes between them. Order inside a test matters: history position, armed double presses
 * and open searches live in the model, and a later key is read in the light of the earlier ones.
 * Time moves when a test advances the model's clock, and the environment and image probe are
 * replaced by scoped fakes where a key depends on them.
 */
#include "input/prompt_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "prompt/image_attach.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using namespace std::chrono_literals;
using model::AppModel;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::types_of;

namespace {

// Starting point for the tests here: the Session screen at a fixed width, so row counts do not
// depend on the terminal running them. The 48 columns leave 40 for text, which the short rows used
// below never fill, so their row count is their line break count plus one.
AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.width = 48;  // wrap width 40
  return m;
}

KeyEvent k(Key key, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(key), mods}; }
KeyEvent ch(char32_t c, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode::Char(c), mods}; }

// Sends one unmodified key event per code point, so "é" is a single press. Unlike set_input_full,
// this goes through the key handler, where "!" or "?" on an empty draft is a command rather than
// text.
void type(AppModel& m, std::u32string_view text) {
  for (char32_t c : text) input::handle_key(m, ch(c));
}

}  // namespace

TEST(PromptKeys, TypingEditingAndLineKeys) {
  AppModel m = session();
  type(m, U"héllo wörld");
  EXPECT_EQ(m.input, "héllo wörld");
  // Home puts the cursor before "h", Right steps over it and Delete takes the whole "é". Removing
  // just one of its two UTF-8 bytes would fail the comparison.
  input::handle_key(m, k(Key::Home));
  input::handle_key(m, k(Key::Right));
  input::handle_key(m, k(Key::Delete));
  EXPECT_EQ(m.input, "hllo wörld");
  // The cursor still stands after "h", so Ctrl+E must first reach the end for Backspace to take
  // the "d".
  input::handle_key(m, ch('e', KeyModifiers::Ctrl));
  input::handle_key(m, k(Key::Backspace));
  EXPECT_EQ(m.input, "hllo wörl");
  // Ctrl+W removes "wörl" but keeps the space before it, so the next word can be typed straight
  // away.
  input::handle_key(m, ch('W', KeyModifiers::Ctrl));
  EXPECT_EQ(m.input, "hllo ");
  EXPECT_EQ(m.status, "word deleted (Ctrl+W)");
  // Ctrl+A returns to the start, where Ctrl+D deletes forward: "hllo " loses its "h".
  input::handle_key(m, ch('a', KeyModifiers::Ctrl));
  input::handle_key(m, ch('d', KeyModifiers::Ctrl));
  EXPECT_EQ(m.input, "llo ");
  // One step right leaves the cursor after the first "l"; Ctrl+K then drops "lo " and keeps what
  // stands before the cursor.
  input::handle_key(m, k(Key::Right));
  input::handle_key(m, ch('k', KeyModifiers::Ctrl));
  EXPECT_EQ(m.input, "l");
  EXPECT_EQ(m.status, "kill → end (Ctrl+K)");
  // Ctrl+J and Shift+Enter insert line breaks while multi-line mode is off.
  input::handle_key(m, ch('j', KeyModifiers::Ctrl));
  input::handle_key(m, k(Key::Enter, KeyModifiers::Shift));
  type(m, U"x");
  EXPECT_EQ(m.input, "l\n\nx");
  // The draft now has three rows with the cursor on the last. Ctrl+U empties all of them, not just
  // the row "x".
  input::handle_key(m, ch('u', KeyModifiers::Ctrl));
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "draft cleared · Ctrl+U");
  // Control characters type nothing.
  input::handle_key(m, ch(U'\x01'));
  EXPECT_EQ(m.input, "");
}

TEST(PromptKeys, UpDownMoveRowsThenRecallHistory) {
  AppModel m = session();
  // History is stored oldest first, so recall walks it from the back.
  m.prompt_history = {"older", "newest"};
  m.set_input_full("one\ntwo\nthree");
  // "one" and its line break fill offsets 0 to 3, so offset 5 is column 1 of "two". Up keeps the
  // column and lands on offset 1.
  m.cursor = 5;  // middle row
  input::handle_key(m, k(Key::Up));
  EXPECT_EQ(m.cursor, 1u);
  EXPECT_EQ(m.input, "one\ntwo\nthree");
  input::handle_key(m, k(Key::Up));  // top row: into the history
  EXPECT_EQ(m.input, "newest");
  input::handle_key(m, k(Key::Up));
  EXPECT_EQ(m.input, "older");
  // The first Down goes from "older" to "newest", the second past the newest entry to the draft,
  // which was kept while history was browsed.
  input::handle_key(m, k(Key::Down));
  input::handle_key(m, k(Key::Down));
  EXPECT_EQ(m.input, "one\ntwo\nthree");
  // The text is 13 bytes long, so this is its very end, on the last row.
  m.cursor = 13;
  input::handle_key(m, k(Key::Down));  // bottom row: swallowed
  EXPECT_EQ(m.input, "one\ntwo\nthree");
  EXPECT_EQ(m.status, "history · live buffer");

  AppModel slash = session();
  slash.prompt_history = {"older"};
  // A draft that starts a slash command is not replaced by history, even though it has one row and
  // Up has nowhere to move.
  slash.set_input_full("/he");
  input::handle_key(slash, k(Key::Up));
  EXPECT_EQ(slash.input, "/he");

  // Typing into a recalled entry makes it the new draft.
  AppModel edit = session();
  edit.prompt_history = {"recalled"};
  input::handle_key(edit, k(Key::Up));
  type(edit, U"!");
  EXPECT_EQ(edit.input, "recalled!");
  // An empty index means history is no longer being browsed, so the edited text counts as the live
  // draft.
  EXPECT_FALSE(edit.history_index);
}

TEST(PromptKeys, ReverseSearchTypingAndEsc) {
  AppModel m = session();
  m.prompt_history = {"alpha one", "beta", "alpha two"};
  type(m, U"draft");
  // Opening the search takes the current draft as its first query, which is why the status quotes
  // «draft» and finds nothing.
  input::handle_key(m, ch('r', KeyModifiers::Ctrl));
  EXPECT_EQ(m.status, "Ctrl+R · no earlier match · «draft»");
  input::handle_key(m, k(Key::Backspace));
  // With the press above this makes six Backspaces for a five-letter query. The extra one, on an
  // empty query, must leave the search open, or "alpha" would be typed into the draft.
  for (int i = 0; i < 5; ++i) input::handle_key(m, k(Key::Backspace));
  type(m, U"alpha");
  EXPECT_EQ(m.input, "alpha two");
  // The search runs from newest to oldest: "alpha two" matched first, and repeating the chord
  // skips "beta" and reaches "alpha one". The capital letter works like the small one.
  input::handle_key(m, ch('R', KeyModifiers::Ctrl));
  EXPECT_EQ(m.input, "alpha one");
  // Esc drops the match and brings back the text that stood in the prompt before the search,
  // although the query was erased meanwhile.
  input::handle_key(m, k(Key::Esc));
  EXPECT_EQ(m.input, "draft");
  EXPECT_EQ(m.status, "history closed");
}

TEST(PromptKeys, EnterSendsAndMultilineInserts) {
  AppModel m = session();
  type(m, U"hello");
  std::vector<nlohmann::json> sent;
  {
    // The capture's scope holds one key press, so the list shows what that key alone sent.
    P2aCapture cap(sent);
    input::handle_key(m, k(Key::Enter));
  }
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"session.prompt"});
  EXPECT_EQ(m.input, "");

  AppModel multi = session();
  // Multi-line mode swaps the roles: plain Enter breaks the line and Alt+Enter sends the whole
  // draft, line break included.
  multi.multiline = true;
  type(multi, U"a");
  input::handle_key(multi, k(Key::Enter));
  type(multi, U"b");
  EXPECT_EQ(multi.input, "a\nb");
  sent.clear();
  {
    P2aCapture cap(sent);
    input::handle_key(multi, k(Key::Enter, KeyModifiers::Alt));
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["payload"]["text"], "a\nb");

  // Multi-line, running, blank draft, a queued prompt: Enter flushes the head.
  AppModel queued = session();
  queued.multiline = true;
  queued.running = true;
  // With a blank draft and a prompt waiting, Enter must not insert a line break even in multi-line
  // mode; the draft is checked to stay empty.
  queued.prompt_queue = {{"q1", "later", {}, false}};
  sent.clear();
  {
    P2aCapture cap(sent);
    input::handle_key(queued, k(Key::Enter));
  }
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"session.interject"});
  EXPECT_EQ(queued.input, "");
}

TEST(PromptKeys, CtrlEnterAndCtrlBackspaceTable) {
  // One row is a starting state, one key, the message types expected in order, and the exact
  // status. An empty type list asserts that nothing was sent.
  struct Case {
    const char* name;
    bool running;
    std::string draft;
    bool queued;
    KeyEvent key;
    std::vector<std::string> types;
    std::string status;
  };
  const KeyEvent ctrl_enter = k(Key::Enter, KeyModifiers::Ctrl);
  const KeyEvent ctrl_bs = k(Key::Backspace, KeyModifiers::Ctrl);
  // Ctrl+Enter depends on three things. When idle it only explains itself, even with text. During
  // a turn a draft of spaces counts as blank, a queued prompt is sent when the draft is empty, and
  // a real draft cancels the turn before it is interjected; the order of those two messages is
  // part of the check.
  const std::vector<Case> cases = {
      {"idle",
       false,
       "text",
       false,
       ctrl_enter,
       {},
       "send now: Alt+I mid-turn · new line: Ctrl+J / Alt+Enter"},
      {"running blank", true, " ", false, ctrl_enter, {}, "send now · type a message or queue with Enter first"},
      {"running queued",
       true,
       "",
       true,
       ctrl_enter,
       {"session.interject"},
       "sending queued · empty Enter again = cancel+send · later"},
      {"running draft",
       true,
       "now",
       false,
       ctrl_enter,
       {"session.cancel", "session.interject"},
       "send now · cancelled prior turn"},
      {"ctrl+i sends", false, "go", false, ch('i', KeyModifiers::Ctrl), {"session.prompt"}, "sent · starting…"},
      {"cancel the queue", true, "", true, ctrl_bs, {"prompt.queue.remove"}, "queue cleared"},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    m.running = c.running;
    m.set_input_full(c.draft);
    if (c.queued) m.prompt_queue = {{"q1", "later", {}, false}};
    std::vector<nlohmann::json> sent;
    {
      P2aCapture cap(sent);
      input::handle_key(m, c.key);
    }
    EXPECT_EQ(types_of(sent), c.types) << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
  }
}

TEST(PromptKeys, EscLadderAndCtrlCKeepTheDraft) {
  AppModel m = session();
  type(m, U"keep me");
  // The first Esc only arms the clear and leaves the text alone.
  input::handle_key(m, k(Key::Esc));
  EXPECT_EQ(m.status, "Esc again to clear prompt");
  type(m, U"!");  // any other key breaks the double press
  input::handle_key(m, k(Key::Esc));
  // The "!" disarmed the first press, so the Esc before this line armed anew. The one after it
  // comes 700 ms later and must still count as its second press.
  m.clock.advance(700ms);
  input::handle_key(m, k(Key::Esc));
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "prompt cleared · Esc×2 restore prior turn");
  EXPECT_EQ(m.prompt_history.back(), "keep me!");  // the cleared draft is recallable

  // Esc while a turn runs cancels it and keeps the draft.
  AppModel running = session();
  running.running = true;
  type(running, U"next");
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    // While a turn runs, a single Esc goes to the turn instead of arming the clear, so the draft
    // survives.
    input::handle_key(running, k(Key::Esc));
  }
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"session.cancel"});
  EXPECT_EQ(sent[0]["payload"]["reason"], "user_esc");
  EXPECT_EQ(running.input, "next");
  EXPECT_EQ(running.status, "cancelled · draft kept · Enter to re-send or edit");

  // Ctrl+C while browsing history brings the draft back instead of clearing it.
  AppModel browsing = session();
  browsing.prompt_history = {"old"};
  type(browsing, U"unsent");
  input::handle_key(browsing, k(Key::Up));
  ASSERT_EQ(browsing.input, "old");
  // Two presses do two different things: the first leaves history and restores "unsent", the
  // second clears that draft.
  input::handle_key(browsing, ch('c', KeyModifiers::Ctrl));
  EXPECT_EQ(browsing.input, "unsent");
  EXPECT_FALSE(browsing.quit);
  input::handle_key(browsing, ch('c', KeyModifiers::Ctrl));
  EXPECT_EQ(browsing.input, "");
}

TEST(PromptPaging, PagesTheDraftThenTheJournal) {
  AppModel m = session();
  // Two of the seven rows hold no text, which leaves the five visible ones.
  m.prompt_rect = model::Rect{0, 10, 48, 7};  // 5 visible rows, wrap width 40
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "row" + std::to_string(i) + (i < 12 ? "\n" : "");
  m.set_input_full(text);
  input::handle_key(m, k(Key::PageUp));
  // The cursor starts on the last of 12 rows and a page moves it by 4, one less than the visible
  // rows, giving row 8.
  EXPECT_EQ(m.status, "prompt · row 8/12 · ↑↓ line · PgUp/PgDn page · Alt+↑↓ journal");
  // From row 8 the pages go to 4 and then, cut short at the top, to 1. A third has nowhere to go
  // and returns false, which lets the caller page the journal instead.
  EXPECT_TRUE(prompt_keys::scroll_prompt_page(m, -1));
  EXPECT_TRUE(prompt_keys::scroll_prompt_page(m, -1));
  EXPECT_FALSE(prompt_keys::scroll_prompt_page(m, -1));  // at the first row
  EXPECT_TRUE(prompt_keys::scroll_prompt_page(m, 1));

  AppModel short_draft = session();
  short_draft.set_input_full("one line");
  // A draft that fits is not paged, so PageUp falls through to the journal.
  EXPECT_FALSE(prompt_keys::scroll_prompt_page(short_draft, -1));
  input::handle_key(short_draft, k(Key::PageUp));  // an empty journal: nothing at all
  EXPECT_EQ(short_draft.status, "");

  // Without a frame the dock's rows follow the terminal width.
  struct Case {
    std::uint16_t width;
    std::size_t rows;
    bool pages;
  };
  // Pairs on either side of each limit: the dock shows 3 rows at width 30, 5 at width 50 and 8 at
  // width 80, and paging starts with one row more.
  for (const Case c : {Case{30, 4, true}, Case{30, 3, false}, Case{50, 5, false}, Case{50, 6, true}, Case{80, 8, false},
                       Case{80, 9, true}}) {
    AppModel w = session();
    w.width = c.width;
    std::string rows;
    // The last row gets no line break; one there would add an empty row and shift the limit being
    // tested.
    for (std::size_t i = 0; i < c.rows; ++i) rows += i + 1 < c.rows ? "r\n" : "r";
    w.set_input_full(rows);
    EXPECT_EQ(prompt_keys::scroll_prompt_page(w, -1), c.pages) << c.width << " " << c.rows;
  }
}

TEST(TerminalFamily, EditorTerminalsQuitWithCtrlD) {
  AppModel m = session();
  type(m, U"ab");
  input::handle_key(m, k(Key::Home));
  {
    // Scoped so this fake is gone before the next one is set up for the same variable.
    env::ScopedFake other(std::map<std::string, std::string>{{"TERM_PROGRAM", "iTerm.app"}});
    input::handle_key(m, ch('d', KeyModifiers::Ctrl));
  }
  EXPECT_EQ(m.input, "b");  // elsewhere Ctrl+D deletes forward
  env::ScopedFake fake(std::map<std::string, std::string>{{"TERM_PROGRAM", "Visual vscode"}});
  // The cursor stands before "b", so a forward delete would empty the draft. Keeping "b" shows
  // that the key armed quitting instead.
  input::handle_key(m, ch('d', KeyModifiers::Ctrl));
  EXPECT_EQ(m.status, "Ctrl+D again to quit");
  EXPECT_EQ(m.input, "b");
  m.clock.advance(500ms);
  // The second press comes 500 ms later with a capital letter and still completes the quit.
  input::handle_key(m, ch('D', KeyModifiers::Ctrl));
  EXPECT_TRUE(m.quit);
}

TEST(PromptKeys, ShellModeStartsOnlyOnAnEmptyDraft) {
  AppModel m = session();
  // On an empty draft "!" switches the mode and is consumed, so the draft stays empty.
  type(m, U"!");
  EXPECT_TRUE(m.shell_mode);
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "shell mode · type a command · Enter run · Esc exit");
  type(m, U"ls !");  // in shell mode, and inside a draft, "!" is typed
  EXPECT_EQ(m.input, "ls !");

  AppModel popup = session();
  // A completion list on screen blocks shell mode, although the draft itself is empty.
  popup.completions = {"/help "};
  input::handle_key(popup, ch('!'));
  EXPECT_FALSE(popup.shell_mode);
}

// "?" opens the palette on an empty draft; wherever text is being typed it
// is one more character of that text.
TEST(PromptKeys, QuestionMarkOpensThePaletteOnlyWhereNothingIsTyped) {
  struct Case {
    const char* name;
    // A plain function pointer, so the setup lambdas cannot capture; they work on the model passed
    // in.
    void (*setup)(AppModel&);
    bool opens;
  } cases[] = {
      {"prompt focus", [](AppModel&) {}, true},
      {"journal focus", [](AppModel& m) { m.journal_focus = true; }, true},
      {"shift held", [](AppModel&) {}, true},
      {"dashboard open", [](AppModel& m) { m.open_task_switcher(); }, true},
      {"plan lines",
       [](AppModel& m) {
         // A plan on screen that is not engaged takes no text, so the key is still free to open
         // the palette.
         m.apply_a2p("plan.present", {{"content", "1. a"}});
       },
       true},
      {"draft", [](AppModel& m) { type(m, U"why"); }, false},
      {"draft, journal focus",
       [](AppModel& m) {
         // Typed before the focus moves: a non-empty draft makes "?" text even when the journal
         // has the focus.
         type(m, U"why");
         m.journal_focus = true;
       },
       false},
      {"history search", [](AppModel& m) { m.history_search_query = std::string(); }, false},
      {"journal search", [](AppModel& m) { input::handle_key(m, ch('f', KeyModifiers::Ctrl)); }, false},
      {"dashboard filter",
       [](AppModel& m) {
         m.open_task_switcher();
         // The open dashboard alone still lets the palette open; it is the active filter that
         // turns "?" into text.
         m.dashboard_search_active = true;
       },
       false},
      {"plan notes",
       [](AppModel& m) {
         m.apply_a2p("plan.present", {{"content", "1. a"}});
         // Both fields are needed to put the keys in the notes: the workbench must be engaged and
         // its focus on the notes field.
         m.plan_workbench.engaged = true;
         m.plan_workbench.focus = plan_workbench::PlanFocus::ReviseNotes;
       },
       false},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    c.setup(m);
    const std::string draft = m.input;
    // The row is picked by its name, so renaming "shift held" would silently drop the Shift case.
    // The string_view makes this a comparison of text, not of pointers.
    input::handle_key(m, ch('?', std::string_view(c.name) == "shift held" ? KeyModifiers::Shift : KeyModifiers::None));
    EXPECT_EQ(m.panel.id == "command-palette", c.opens) << c.name;
    EXPECT_EQ(m.screen, c.opens ? Screen::Panel : Screen::Session) << c.name;
    if (c.opens) {
      EXPECT_EQ(m.input, draft) << c.name;
    }
  }
  // Where it is typed, it lands in that text.
  AppModel m = session();
  type(m, U"why?");
  EXPECT_EQ(m.input, "why?");
  AppModel notes = session();
  notes.apply_a2p("plan.present", {{"content", "1. a"}});
  notes.plan_workbench.engaged = true;
  notes.plan_workbench.focus = plan_workbench::PlanFocus::ReviseNotes;
  type(notes, U"ok?");
  // The notes have their own buffer, and "?" lands there rather than in the prompt.
  EXPECT_EQ(notes.plan_workbench.feedback, "ok?");
}

TEST(PromptKeys, AltArrowsStepTheJournalFromThePrompt) {
  AppModel m = session();
  m.push_system("one");
  m.push_system("two");
  // The second of the two entries is selected, so one step up must give index 0 and move the focus
  // to the journal as well.
  m.selected = 1;
  input::handle_key(m, k(Key::Up, KeyModifiers::Alt));
  EXPECT_TRUE(m.journal_focus);
  EXPECT_EQ(m.selected, 0u);
  EXPECT_EQ(m.status, "scrollback · type or Enter → prompt");

  // While history is browsed only the step back is open.
  AppModel browsing = session();
  browsing.push_system("one");
  browsing.prompt_history = {"old"};
  input::handle_key(browsing, k(Key::Up));
  ASSERT_TRUE(browsing.history_index);
  input::handle_key(browsing, k(Key::Down, KeyModifiers::Alt));
  EXPECT_FALSE(browsing.journal_focus);
  EXPECT_EQ(browsing.input, "old");
}

TEST(PromptKeys, CtrlSemicolonOpensTheQueuePanel) {
  AppModel m = session();
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    input::handle_key(m, ch(';', KeyModifiers::Ctrl));
  }
  EXPECT_EQ(m.panel.id, "prompt-queue");
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"prompt.queue.open"});
}

TEST(PromptKeys, CtrlTWalksTheTodoViews) {
  AppModel empty = session();
  empty.dashboard_open = true;
  input::handle_key(empty, ch('t', KeyModifiers::Ctrl));
  EXPECT_TRUE(empty.todos_pane_open);
  EXPECT_FALSE(empty.dashboard_open);
  EXPECT_EQ(empty.status, "todos pane · Ctrl+T close");
  input::handle_key(empty, ch('t', KeyModifiers::Ctrl));
  EXPECT_EQ(empty.status, "todos pane closed");

  AppModel m = session();
  m.shell_layout = layout_metrics::ShellLayout::Standard;
  m.todo_total = 2;
  m.dashboard_open = true;
  struct Step {
    bool board;
    bool pane;
    const char* status;
  };
  for (const Step& s : {Step{true, false, "todos board · Ctrl+T again for side pane"},
                        Step{true, true, "todos side pane · Ctrl+T close"}, Step{false, false, "todos collapsed"}}) {
    input::handle_key(m, ch('t', KeyModifiers::Ctrl));
    EXPECT_EQ(m.todo_board_visible, s.board) << s.status;
    EXPECT_EQ(m.todos_pane_open, s.pane) << s.status;
    EXPECT_EQ(m.status, s.status);
  }
  EXPECT_FALSE(m.dashboard_open);
  input::handle_key(m, ch('T', KeyModifiers::Ctrl));  // one case only: no action, and not typed
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "Ctrl+T · no action");

  // The Minimal layout has no board: the key names only what shows.
  AppModel bare = session();
  bare.shell_layout = layout_metrics::ShellLayout::Minimal;
  bare.todo_lines = {"◻ a"};
  input::handle_key(bare, ch('t', KeyModifiers::Ctrl));
  EXPECT_FALSE(bare.todo_board_visible);
  EXPECT_TRUE(bare.todos_pane_open);
  EXPECT_EQ(bare.status, "todos pane · Ctrl+T close");
  input::handle_key(bare, ch('t', KeyModifiers::Ctrl));
  EXPECT_FALSE(bare.todos_pane_open);
  EXPECT_EQ(bare.status, "todos pane closed");

  // Minimal chrome shows neither: the key says so and opens nothing.
  bare.minimal = true;
  input::handle_key(bare, ch('t', KeyModifiers::Ctrl));
  EXPECT_FALSE(bare.todo_board_visible || bare.todos_pane_open);
  EXPECT_EQ(bare.status, "todos · not shown in minimal chrome");
}

// Whatever Ctrl or Alt with a letter does (or does not) do, its letter
// never lands in the draft. Ctrl+G is left out: it starts the external
// editor.
TEST(PromptKeys, NoCtrlOrAltLetterTypesItsLetter) {
  // Ctrl+D acts differently by terminal, so the environment is faked to keep the result the same
  // on every machine.
  env::ScopedFake fake;
  for (const KeyModifiers mods : {KeyModifiers::Ctrl, KeyModifiers::Alt}) {
    for (char32_t c = U'a'; c <= U'z'; ++c) {
      // This skips both "g" and "G" with Ctrl, because the letter case is chosen in the inner
      // loop. Alt+G is still tested.
      if (c == U'g' && mods == KeyModifiers::Ctrl) continue;
      for (const char32_t letter : {c, static_cast<char32_t>(c - U'a' + U'A')}) {
        AppModel m = session();
        // The draft holds digits only, so a letter found afterwards must have come from the chord.
        // Chords that delete or send the digits still pass.
        m.input = "12345";
        m.cursor = 5;
        std::vector<nlohmann::json> sent;
        {
          P2aCapture cap(sent);
          input::handle_key(m, ch(letter, mods));
        }
        // The cast matters because isalpha is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        const bool typed = std::any_of(m.input.begin(), m.input.end(),
                                       [](char b) { return std::isalpha(static_cast<unsigned char>(b)); });
        EXPECT_FALSE(typed) << (mods == KeyModifiers::Ctrl ? "Ctrl+" : "Alt+") << static_cast<char>(letter) << ": "
                            << m.input;
      }
    }
  }
}

// A chord no step takes never types its letter, in either focus; the
// status names it.
TEST(PromptKeys, ChordsNoStepTakesTypeNothing) {
  // The status names the chord with a capital letter, whichever case was pressed, and puts Ctrl
  // before Alt.
  const struct {
    KeyEvent key;
    bool journal;
    const char* status;
  } cases[] = {
      {ch('v', KeyModifiers::Ctrl), false, "Ctrl+V · no action"},  // no clipboard image to attach
      {ch('z', KeyModifiers::Ctrl), false, "Ctrl+Z · no action"},
      {ch('M', KeyModifiers::Alt), false, "Alt+M · no action"},
      {ch('z', KeyModifiers::Ctrl | KeyModifiers::Alt), false, "Ctrl+Alt+Z · no action"},
      {ch('z', KeyModifiers::Alt), true, "Alt+Z · no action"},
      {ch('i', KeyModifiers::Alt), true, "Alt+I · no action"},  // send-now lets the journal focus pass it by
  };
  for (const auto& c : cases) {
    AppModel m = session();
    m.input = "draft";
    m.cursor = 5;
    m.journal_focus = c.journal;
    std::vector<nlohmann::json> sent;
    {
      P2aCapture cap(sent);
      input::handle_key(m, c.key);
    }
    EXPECT_TRUE(sent.empty()) << c.status;
    EXPECT_EQ(m.input, "draft") << c.status;
    EXPECT_EQ(m.status, c.status);
  }
  // An ordinary letter in the journal focus still goes to the prompt.
  AppModel m = session();
  m.journal_focus = true;
  input::handle_key(m, ch('i'));
  EXPECT_EQ(m.input, "i");
}

TEST(PromptKeys, CtrlVAttachesTheClipboardImageAndEnterOnAChipPreviews) {
  AppModel m = session();
  // The statuses below are compared with English text, so the language is fixed.
  m.locale = "en";
  int started = 0;
  // The second callback only counts starts. No real probe runs, and the test delivers the result
  // itself.
  image_attach::ScopedProbeSeam seam{[] { return true; }, [&](std::uint64_t) { ++started; }};
  input::handle_key(m, ch('V', KeyModifiers::Super));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(m.input.empty());
  EXPECT_EQ(m.status, "attaching image…");
  // Ends the first probe without an image, using the model's current epoch, so the next press does
  // not happen while one is in flight.
  image_attach::apply_image_probe_done(m, {std::nullopt, "no image", m.image_probe_epoch});
  // The letter is typed where the draft does not have the keys.
  m.panel.id = "queue";
  input::handle_key(m, ch('v', KeyModifiers::Ctrl));
  EXPECT_EQ(started, 1);
  m.panel = {};

  // Enter on a chip opens it instead of sending.
  m.note_pending_image("/gone/shot.png");
  m.set_input_full("see [Image #1]");
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    input::handle_key(m, k(Key::Enter));
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.status, "preview failed · file missing");
  EXPECT_EQ(m.input, "see [Image #1]");
}
