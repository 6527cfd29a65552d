#include "input/handle_key.hpp"
#include "input/request_focus.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "config/theme.hpp"
#include "input/mouse_capture.hpp"
#include "input/terminal_family.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/request_box.hpp"

using namespace std::chrono_literals;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;
using test_support::types_of;
using Env = std::map<std::string, std::string>;

namespace {

KeyEvent ctrl(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Ctrl}; }
KeyEvent alt(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Alt}; }
KeyEvent plain(char32_t c) { return KeyEvent{KeyCode::Char(c)}; }
KeyEvent key(termui::Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }

model::AppModel session() {
  model::AppModel m = frozen_model();
  m.screen = Screen::Session;
  return m;
}

model::PanelState panel(std::string id) {
  model::PanelState p;
  p.id = std::move(id);
  p.title = "Settings";
  p.rows = {model::PanelRow{"row", "Row", "", "action", "", "", ""}};
  return p;
}

// Keys pressed with their p2a lines collected.
// Each key alone, with a pause after it: an answer key held on a request
// box answers once its moment has passed, as in the loop.
std::vector<nlohmann::json> press(model::AppModel& m, const std::vector<KeyEvent>& keys) {
  std::vector<nlohmann::json> sent;
  {
    P2aCapture cap(sent);
    for (const KeyEvent& k : keys) {
      input::handle_key(m, k);
      if (request_focus::key_held(m)) {
        m.clock.advance(request_focus::kAnswerMoment);
        request_focus::fire_due(m);
      }
    }
  }
  return sent;
}

}  // namespace

// "again to quit" is true only while a second press would quit: the text
// goes when the arm does, on every screen.
TEST(QuitChord, ItsTextLastsExactlyAsLongAsTheArm) {
  for (const Screen screen : {Screen::Session, Screen::Home, Screen::ResumePicker}) {
    model::AppModel m = frozen_model();
    m.screen = screen;
    input::handle_key(m, ctrl('q'));
    m.clock.advance(999ms);
    EXPECT_FALSE(m.fade_header_status());
    EXPECT_EQ(m.status, "Ctrl+Q again to quit");
    m.clock.advance(1ms);
    EXPECT_TRUE(m.fade_header_status());
    EXPECT_EQ(m.status, "");
  }
}

TEST(QuitChord, SecondPressWithinOneSecond) {
  model::AppModel m = frozen_model();
  input::handle_key(m, ctrl('Q'));
  EXPECT_EQ(m.status, "Ctrl+Q again to quit");
  m.clock.advance(1200ms);
  input::handle_key(m, ctrl('q'));
  EXPECT_FALSE(m.quit);  // late: a new first press
  m.clock.advance(900ms);
  input::handle_key(m, ctrl('q'));
  EXPECT_TRUE(m.quit);

  model::AppModel plain = frozen_model();
  plain.screen = Screen::Session;  // on the home screen q is the quit row's hotkey
  input::handle_key(plain, KeyEvent{KeyCode::Char('q')});
  input::handle_key(plain, KeyEvent{KeyCode::Char('q')});
  EXPECT_FALSE(plain.quit);
}

TEST(CtrlCLadder, ClearsThenCancelsThenQuits) {
  model::AppModel m = session();
  m.running = true;
  m.input = "half a thought";
  m.cursor = 4;
  input::handle_key(m, ctrl('c'));
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "draft cleared · Ctrl+C cancel turn · again quit");
  m.clock.advance(1s);
  input::handle_key(m, ctrl('c'));
  EXPECT_FALSE(m.running);
  EXPECT_EQ(m.status, "cancelled · back to dialogue · Ctrl+C again to quit");
  EXPECT_FALSE(m.quit);
  m.clock.advance(1900ms);
  input::handle_key(m, ctrl('c'));
  EXPECT_TRUE(m.quit);

  model::AppModel late = frozen_model();
  input::handle_key(late, ctrl('c'));
  EXPECT_EQ(late.status, "Ctrl+C again to quit");
  late.clock.advance(2s);
  input::handle_key(late, ctrl('c'));
  EXPECT_FALSE(late.quit);
  input::handle_key(late, KeyEvent{KeyCode::Char('C'), KeyModifiers::Ctrl | KeyModifiers::Shift});
  EXPECT_FALSE(late.quit);  // Shift+Ctrl+C is not the chord

  model::AppModel focused = session();
  focused.journal_focus = true;
  input::handle_key(focused, ctrl('c'));
  EXPECT_FALSE(focused.journal_focus);
  EXPECT_EQ(focused.status, "prompt · Ctrl+C again to quit");
}

permission::PendingPermission tool_request(std::string id, std::string tool, bool hint = true) {
  return permission::PendingPermission{std::move(id), std::move(tool), "", {}, hint};
}

TEST(KeyOrder, PendingPermissionTakesEveryKeyAndFlushesItsQueuedReplies) {
  model::AppModel m = session();
  m.pending_permission = tool_request("r1", "Bash");
  m.permission_queue = {tool_request("r2", "Edit"),
                        permission::PendingPermission{"q1", "AskUserQuestion", "",
                                                      nlohmann::json{{"questions", {{{"question", "Q?"}}}}}, true},
                        tool_request("r3", "Read")};
  m.permission_has_keys = true;  // the user has turned to it
  test_support::box_shown_a_while(m);
  m.input = "draft";
  m.cursor = 5;
  auto sent = press(m, {ctrl('n'), ctrl('n')});
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.status, "resolve permission · 1/3:select · Ctrl+o:always · ! all · A always-all · Ctrl+c:cancel");
  sent = press(m, {plain('x')});
  EXPECT_EQ(m.input, "draft");  // a letter no row takes only shows the box's keys
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(m.permission_has_keys);
  EXPECT_EQ(m.status, "resolve permission · 1/3:select · Ctrl+o:always · ! all · A always-all · Ctrl+c:cancel");

  // Allow-all answers the active request, then the queued tools in order;
  // the question stays and comes up next.
  sent = press(m, {plain('!')});
  ASSERT_EQ(types_of(sent),
            (std::vector<std::string>{"permission.respond", "permission.respond", "permission.respond"}));
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"requestId", "r1"}, {"allow", true}, {"always", false}}));
  EXPECT_EQ(sent[1]["payload"]["requestId"], "r2");
  EXPECT_EQ(sent[2]["payload"]["requestId"], "r3");
  EXPECT_TRUE(m.permission_outbox.empty());
  ASSERT_TRUE(m.pending_permission);
  EXPECT_EQ(m.pending_permission->request_id, "q1");
  EXPECT_TRUE(m.permission_queue.empty());

  // The question promoted after the answer waits for its own turn: the
  // keys are the prompt's again.
  EXPECT_FALSE(m.permission_has_keys);
  sent = press(m, {plain('z')});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.input, "draftz");
}

TEST(KeyOrder, QuitChordStaysAWayOutOfAnyRequest) {
  for (const char* tool : {"Bash", "AskUserQuestion", "McpElicitation"}) {
    model::AppModel m = session();
    m.pending_permission = permission::PendingPermission{"r1", tool, "", nlohmann::json{{"mode", "url"}}, true};
    auto sent = press(m, {ctrl('q')});
    EXPECT_EQ(m.status, "Ctrl+Q again to quit") << tool;
    EXPECT_FALSE(m.quit) << tool;
    sent = press(m, {ctrl('Q')});
    EXPECT_TRUE(m.quit) << tool;
    EXPECT_TRUE(sent.empty()) << tool;  // quitting answers nothing
    EXPECT_TRUE(m.pending_permission) << tool;
  }
}

TEST(PermissionKeys, ToolPermissionTable) {
  struct Case {
    const char* name;
    bool hint;
    bool queued;
    KeyEvent k;
    std::optional<nlohmann::json> reply;  // the payload without its request id
    std::string status;
  };
  const nlohmann::json once{{"allow", true}, {"always", false}};
  const nlohmann::json always{{"allow", true}, {"always", true}};
  const nlohmann::json deny{{"allow", false}};
  const std::string hint3 = "resolve permission · 1/3:select · Ctrl+o:always this session · Ctrl+c:cancel";
  const std::string hint2 = "resolve permission · 1/2:select · Enter · Ctrl+c:cancel";
  const KeyModifiers shift = KeyModifiers::Shift;
  const Case cases[] = {
      {"y", true, false, plain('y'), once, "allowed · Bash"},
      {"a", true, false, plain('a'), always, "Always allow · Bash · this session"},
      {"Ctrl+O", true, false, ctrl('O'), always, "Always allow · Bash · this session"},
      {"a without the always hint", false, false, plain('a'), std::nullopt, hint2},
      {"Ctrl+o without the hint", false, false, ctrl('o'), std::nullopt, hint2},
      {"n", true, false, plain('n'), deny, "denied · Bash"},
      {"Shift+N", true, false, KeyEvent{KeyCode::Char('N'), shift}, deny, "denied · Bash"},
      {"Ctrl+c", true, false, ctrl('c'), deny, "denied · Bash"},
      {"Esc", true, false, key(termui::Key::Esc), deny, "denied · Bash"},
      {"Alt+Esc", true, false, key(termui::Key::Esc, KeyModifiers::Alt), std::nullopt, hint3},
      {"1 (always row)", true, false, plain('1'), always, "Always allow · Bash · this session"},
      {"3 (deny row)", true, false, plain('3'), deny, "denied · Bash"},
      {"3 beyond two rows", false, false, plain('3'), std::nullopt, "before"},
      {"Enter on the first row", false, false, key(termui::Key::Enter), once, "allowed · Bash"},
      {"! with nothing queued", true, false, plain('!'), std::nullopt, hint3},
      {"Shift+a with a queue", true, true, KeyEvent{KeyCode::Char('a'), shift}, std::nullopt,
       "resolve permission · 1/3:select · Ctrl+o:always · ! all · A always-all · Ctrl+c:cancel"},
      {"other letter", true, false, plain('x'), std::nullopt, hint3},
  };
  for (const Case& c : cases) {
    model::AppModel m = session();
    m.status = "before";
    m.pending_permission = tool_request("r1", "Bash", c.hint);
    m.permission_has_keys = true;
    test_support::box_shown_a_while(m);
    if (c.queued) m.permission_queue = {tool_request("r2", "Edit")};
    const auto sent = press(m, {c.k});
    if (c.reply) {
      ASSERT_EQ(sent.size(), 1u) << c.name;
      nlohmann::json payload = *c.reply;
      payload["requestId"] = "r1";
      EXPECT_EQ(sent[0]["payload"], payload) << c.name;
      EXPECT_FALSE(m.pending_permission) << c.name;
    } else {
      EXPECT_TRUE(sent.empty()) << c.name;
      EXPECT_TRUE(m.pending_permission) << c.name;
    }
    EXPECT_EQ(m.status, c.status) << c.name;
  }

  // Arrows stop at both ends; the decision is remembered for the next
  // request that offers always-allow.
  model::AppModel m = session();
  m.pending_permission = tool_request("r1", "Bash");
  m.permission_has_keys = true;
  press(m, {key(termui::Key::Up), plain('j'), plain('j'), plain('j')});
  EXPECT_EQ(m.permission_cursor, 2u);
  const auto sent = press(m, {key(termui::Key::Enter)});
  EXPECT_EQ(sent.at(0)["payload"]["allow"], false);
  EXPECT_EQ(m.permission_sticky_choice, std::optional<std::uint8_t>(2));
}

TEST(KeyOrder, PanelOverlayClosesOnItsKeysAndKeepsTheRest) {
  struct Case {
    const char* name;
    KeyEvent k;
    bool closes;
    const char* status;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      // Quitting and Ctrl+C would act on the turn and the draft it hides:
      // they name the key that closes it instead.
      {"Ctrl+Q", ctrl('Q'), false, "Ctrl+Q · panel open · F2 closes it first", {}},
      {"Ctrl+C", ctrl('c'), false, "Ctrl+C · panel open · F2 closes it first", {}},
      {"plain letter", plain('a'), false, "panel", {}},
      // Other chords neither act nor type their letter into the panel.
      {"Alt letter", alt('t'), false, "Alt+T · no action", {}},
      {"Ctrl letter", ctrl('u'), false, "Ctrl+U · no action", {}},
      {"Ctrl+J", ctrl('j'), false, "Ctrl+J · no action", {}},
      {"Ctrl+N", ctrl('n'), false, "Ctrl+N · no action", {}},
      {"Ctrl+.", ctrl('.'), true, "ready", {"panel.action"}},
      {"Ctrl+,", ctrl(','), true, "ready", {"panel.action"}},
      {"Alt+F2", KeyEvent{KeyCode::F(2), KeyModifiers::Alt}, true, "ready", {"panel.action"}},
  };
  for (const Case& c : cases) {
    model::AppModel m = session();
    m.panel = panel("model");
    m.panel_overlay = true;
    m.running = true;
    m.set_input_full("half a thought");
    m.status = "panel";
    // Twice, as a double press would: a chord that waits waits both times.
    const auto sent = press(m, c.closes ? std::vector<KeyEvent>{c.k} : std::vector<KeyEvent>{c.k, c.k});
    EXPECT_EQ(!m.panel_open(), c.closes) << c.name;
    EXPECT_EQ(m.input, "half a thought") << c.name;
    EXPECT_TRUE(m.running) << c.name;
    EXPECT_EQ(m.panel.filter, c.k.code.is_char(U'a') ? "aa" : "") << c.name;
    EXPECT_EQ(m.status, c.status) << c.name;
    EXPECT_EQ(types_of(sent), c.sent) << c.name;
    EXPECT_FALSE(m.quit) << c.name;
  }
  // In a VS Code-type terminal Ctrl+D is the quit chord, and waits too.
  const env::ScopedFake editor(Env{{"TERM_PROGRAM", "vscode"}});
  model::AppModel m = session();
  m.panel = panel("model");
  m.panel_overlay = true;
  press(m, {ctrl('d'), ctrl('d')});
  EXPECT_FALSE(m.quit);
  EXPECT_EQ(m.status, "Ctrl+D · panel open · F2 closes it first");
}

TEST(KeyOrder, PanelScreenGoesBackOrClosesAndUndoesThemePreview) {
  model::AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.panel_stack = {panel("command-palette")};
  m.panel = panel("theme");
  const std::string before(theme::theme_name());
  m.theme_before_preview = before;
  theme::set_theme_name("light");
  auto sent = press(m, {ctrl('.')});
  EXPECT_TRUE(sent.empty());  // an earlier panel came back
  EXPECT_EQ(m.panel.id, "command-palette");
  EXPECT_EQ(m.screen, Screen::Panel);
  EXPECT_EQ(theme::theme_name(), before);
  EXPECT_FALSE(m.theme_before_preview);
  sent = press(m, {ctrl('.')});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"]["panelId"], "command-palette");
  EXPECT_EQ(m.screen, Screen::Session);

  // F2 closes the whole stack at once, naming the open panel.
  model::AppModel f2 = frozen_model();
  f2.screen = Screen::Panel;
  f2.panel_stack = {panel("jump")};
  f2.panel = panel("prompt-queue");
  sent = press(f2, {key(termui::Key::F, KeyModifiers::Shift), KeyEvent{KeyCode::F(2), KeyModifiers::Shift}});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});
  EXPECT_EQ(sent[0]["payload"]["panelId"], "prompt-queue");
  EXPECT_FALSE(f2.panel_open());
  EXPECT_TRUE(f2.panel_stack.empty());

  // The global chords still come first on the Panel screen.
  model::AppModel quit = frozen_model();
  quit.screen = Screen::Panel;
  quit.panel = panel("jump");
  press(quit, {ctrl('q'), ctrl('Q')});
  EXPECT_TRUE(quit.quit);
}

// On the full-screen panel a chord never types its letter into the filter:
// Ctrl+J and Ctrl+K move, and Ctrl+P, which opens the palette, closes it.
TEST(KeyOrder, PanelScreenChordsMoveOrCloseButNeverType) {
  model::AppModel m = frozen_model();
  m.open_command_palette();
  press(m, {plain('k'), plain('e')});
  ASSERT_EQ(m.panel.filter, "ke");
  press(m, {ctrl('x'), alt('b'), ctrl('j')});
  EXPECT_EQ(m.panel.filter, "ke");
  EXPECT_EQ(m.status, "Alt+B · no action");
  const auto sent = press(m, {ctrl('p')});
  EXPECT_FALSE(m.panel_open());
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(types_of(sent), std::vector<std::string>{"panel.action"});  // the close notice, as with Esc

  // Elsewhere Ctrl+P is only a chord with no action.
  model::AppModel other = frozen_model();
  other.screen = Screen::Panel;
  other.panel = panel("jump");
  press(other, {ctrl('p')});
  EXPECT_TRUE(other.panel_open());
  EXPECT_EQ(other.panel.filter, "");
  EXPECT_EQ(other.status, "Ctrl+P · no action");
}

// Where the draft is not shown (a panel, the viewer) Ctrl+C never clears
// it: the first press arms quitting and says so.
TEST(CtrlCLadder, AHiddenDraftIsKeptAndTheFirstPressSaysWhatTheNextDoes) {
  for (const Screen screen : {Screen::Panel, Screen::Viewer}) {
    model::AppModel m = frozen_model();
    m.screen = screen;
    m.panel = panel("jump");
    m.input = "half a thought";
    m.journal_focus = true;
    input::handle_key(m, ctrl('c'));
    EXPECT_EQ(m.input, "half a thought");
    EXPECT_EQ(m.status, "Ctrl+C again to quit");
    EXPECT_FALSE(m.quit);
    m.clock.advance(1s);
    input::handle_key(m, ctrl('c'));
    EXPECT_TRUE(m.quit);
    EXPECT_EQ(m.input, "half a thought");
  }
}

// A turn cancelled from a full-screen panel or the viewer leaves that screen
// up, so the status does not say the dialogue is back; the next press quits
// as it says.
TEST(CtrlCLadder, ACancelUnderAFullScreenPanelSaysOnlyWhatHappened) {
  const struct {
    const char* name;
    void (*open)(model::AppModel&);
  } cases[] = {
      {"shortcuts panel", [](model::AppModel& m) { m.open_shortcuts_panel(); }},
      {"command palette", [](model::AppModel& m) { m.open_command_palette(); }},
      {"viewer", [](model::AppModel& m) { m.screen = Screen::Viewer; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model::AppModel m = session();
    m.running = true;
    c.open(m);
    const Screen screen = m.screen;
    const auto sent = press(m, {ctrl('c')});
    ASSERT_EQ(types_of(sent), std::vector<std::string>{"session.cancel"});
    EXPECT_FALSE(m.running);
    EXPECT_EQ(m.screen, screen);
    EXPECT_EQ(m.status, "turn cancelled · Ctrl+C again to quit");
    m.clock.advance(1s);
    press(m, {ctrl('c')});
    EXPECT_TRUE(m.quit);
  }
}

TEST(NewSessionChord, SecondPressWithinOneSecondStartsASession) {
  model::AppModel m = frozen_model();  // the home screen
  m.input = "task";
  m.cursor = 4;
  auto sent = press(m, {ctrl('N')});
  EXPECT_EQ(m.status, "Ctrl+N again to start a new session");
  m.clock.advance(1200ms);
  sent = press(m, {ctrl('n')});  // late: a new first press
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(m.screen, Screen::Home);
  m.clock.advance(999ms);
  sent = press(m, {ctrl('n')});
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.input, "");
  EXPECT_EQ(m.status, "new session…");
  EXPECT_FALSE(m.last_ctrl_n);
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"ui.action"});
  EXPECT_EQ(sent[0]["payload"], (nlohmann::json{{"action", "new_session"}}));
  // The pair was used up: the next press starts over.
  m.clock.advance(100ms);
  press(m, {ctrl('n')});
  EXPECT_EQ(m.status, "Ctrl+N again to start a new session");
}

TEST(TerminalFamily, FromTermProgram) {
  using terminal_family::TerminalFamily;
  struct Case {
    std::optional<std::string_view> value;
    TerminalFamily family;
  };
  const Case cases[] = {
      {"Apple_Terminal", TerminalFamily::AppleTerminal},
      {"my apple terminal", TerminalFamily::AppleTerminal},
      {"vscode", TerminalFamily::EditorTerminal},
      {"Cursor", TerminalFamily::EditorTerminal},
      {"WindSurf", TerminalFamily::EditorTerminal},
      {"amazed", TerminalFamily::EditorTerminal},
      {"iTerm.app", TerminalFamily::Other},
      {"", TerminalFamily::Other},
      {std::nullopt, TerminalFamily::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal_family::terminal_family_from(c.value), c.family) << c.value.value_or("(unset)");
}

TEST(SessionToggles, ThinkingAndFastModel) {
  test_support::TempDir dir;
  env::ScopedFake fake(Env{{"HOME", dir.str()}, {"QUORLE_CONFIG_DIR", dir.str()}});
  model::AppModel m = session();
  ASSERT_TRUE(m.show_thinking);
  press(m, {alt('t')});
  EXPECT_FALSE(m.show_thinking);
  EXPECT_NE(test_support::read_file(dir.root / "pager-ui.json").find("false"), std::string::npos);
  press(m, {alt('T')});  // capital: not the toggle
  EXPECT_FALSE(m.show_thinking);
  press(m, {ctrl('e')});  // prompt focus: end of line
  EXPECT_FALSE(m.show_thinking);
  m.journal_focus = true;
  press(m, {ctrl('e')});
  EXPECT_TRUE(m.show_thinking);
  m.panel_stack = {panel("jump")};
  press(m, {ctrl('e')});  // a panel to go back to keeps Ctrl+e from the toggle
  EXPECT_TRUE(m.show_thinking);

  model::AppModel fast = session();
  const auto sent = press(fast, {alt('o')});
  ASSERT_EQ(types_of(sent), std::vector<std::string>{"prefs.toggle_fast"});
  EXPECT_EQ(sent[0]["payload"], nlohmann::json::object());
  EXPECT_EQ(fast.status, "fast model…");
}

TEST(MouseCapture, SwitchAndFocusHook) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  };
  const Case cases[] = {{std::nullopt, true}, {" OFF ", false}, {"0", false},  {"No", false},
                        {"false", false},     {"1", true},      {"yes", true}, {"", true}};
  for (const Case& c : cases) {
    env::ScopedFake fake(c.value ? Env{{"QUORLE_PAGER_MOUSE", *c.value}} : Env{});
    EXPECT_EQ(input::mouse_capture_enabled(), c.on) << c.value.value_or("(unset)");
    // Giving the prompt the focus back restores the start-up choice, never
    // more: with capture switched off it stays off.
    model::AppModel m = session();
    m.journal_focus = true;
    model::MOUSE_CAPTURE_ACTIVE = !c.on;
    press(m, {ctrl('c')});
    EXPECT_FALSE(m.journal_focus);
    EXPECT_EQ(model::MOUSE_CAPTURE_ACTIVE.load(), c.on) << c.value.value_or("(unset)");
  }
  model::MOUSE_CAPTURE_ACTIVE = true;
}
