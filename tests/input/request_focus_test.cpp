// Who has the keys while a request waits. Keys go through the whole key
// handler on a frozen clock, time passes as in the loop (a held answer key
// fires once it is due, and every pass draws a frame that shows the box),
// and the p2a lines the keys send are kept.

#include "input/request_focus.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "input/mouse_routing.hpp"
#include "model/model.hpp"
#include "permission/key_line.hpp"
#include "permission/permission.hpp"
#include "support/model_fixture.hpp"
#include "support/files.hpp"
#include "support/p2a_capture.hpp"
#include "support/typed_keys.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using request_focus::kAnswerMoment;
using request_focus::kArmDelay;
using request_focus::Keys;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::kBeat;
using test_support::P2aCapture;
using test_support::typed;

namespace {

KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }
KeyEvent ctrl(char32_t c) { return KeyEvent{KeyCode::Char(c), KeyModifiers::Ctrl}; }

const json kQuestion{{"questions",
                      {{{"question", "Delete the old migration files?"},
                        {"options", {{{"label", "Yes, delete them"}}, {{"label", "No, keep them"}}}}}}}};
const json kMultiQuestion{{"questions",
                           {{{"question", "Which checks?"},
                             {"multiSelect", true},
                             {"options", {{{"label", "lint"}}, {{"label", "tests"}}}}}}}};
const json kForm{{"requestedSchema", {{"properties", {{"name", {{"type", "string"}}}}}}}};
const json kTwoFieldForm{
    {"requestedSchema", {{"properties", {{"a_name", {{"type", "string"}}}, {"b_ok", {{"type", "boolean"}}}}}}}};
const json kUrl{{"mode", "url"}, {"url", "https://x.test"}};
const termui::Rect kBox{10, 5, 60, 10};

const json kOnce{{"allow", true}, {"always", false}, {"requestId", "r1"}};
const json kAlways{{"allow", true}, {"always", true}, {"requestId", "r1"}};
const json kDeny{{"allow", false}, {"requestId", "r1"}};

const char* tool_of(const json& input) {
  return input.is_null() ? "Bash" : input.contains("questions") ? "AskUserQuestion" : "McpElicitation";
}

struct Session {
  model::AppModel m = frozen_model();
  std::vector<json> sent;

  Session() { m.screen = Screen::Session; }
  // What the frame drawer does after every pass of the loop: a box with
  // nothing over it is shown (and where, with its three choice rows).
  void frame() {
    request_focus::before_frame(m);
    m.permission_box_rect.reset();
    m.permission_choice_rows.clear();
    if (!m.pending_permission || request_focus::covered(m)) return;
    m.permission_box_rect = kBox;
    for (std::size_t row = 0; row < 3; ++row)
      m.permission_choice_rows.push_back({{kBox.x, static_cast<std::uint16_t>(kBox.y + 5 + row), kBox.width, 1}, row});
  }
  void press(const KeyEvent& k) {
    P2aCapture cap(sent);
    input::handle_key(m, k);
    frame();
  }
  void click(std::uint16_t column, std::uint16_t row) {
    P2aCapture cap(sent);
    input::route_mouse(m, termui::MouseEvent{termui::MouseKind::Down, termui::MouseButton::Left, column, row});
    frame();
  }
  // Time passing in the loop, which fires a held answer key once it is due.
  void wait(std::chrono::milliseconds span) {
    m.clock.advance(span);
    P2aCapture cap(sent);
    request_focus::fire_due(m);
    frame();
  }
  // One key a beat, the first a beat from now.
  void type(std::string_view text) {
    for (const char c : text) {
      wait(kBeat);
      press(typed(static_cast<char32_t>(c)));
    }
  }
  void request(const char* id, const char* tool = "Bash", const json& input = nullptr) {
    m.apply_a2p("permission.request", {{"requestId", id}, {"tool", tool}, {"summary", "s"}, {"input", input}});
    frame();
  }
  // The deliberate way to the box: it has shown a while, then Tab.
  void turn() {
    wait(kArmDelay);
    press(key(Key::Tab));
    ASSERT_TRUE(m.permission_has_keys);
  }
  std::vector<json> payloads(std::string_view type) const {
    std::vector<json> out;
    for (const json& j : sent)
      if (j.value("type", "") == type) out.push_back(j["payload"]);
    return out;
  }
  std::vector<json> replies() const { return payloads("permission.respond"); }
  std::vector<std::string> prompts() const {
    std::vector<std::string> out;
    for (const json& p : payloads("session.prompt")) out.push_back(p.value("text", ""));
    return out;
  }
};

}  // namespace

TEST(RequestFocus, ARequestNeverTakesTheKeysByItself) {
  struct Case {
    const char* name;
    std::function<void(Session&)> before;
  };
  const Case cases[] = {
      {"empty draft, idle a long time", [](Session& s) { s.wait(10s); }},
      {"a draft", [](Session& s) { s.m.set_input_full("fix the"); }},
      {"the journal focused", [](Session& s) { s.m.journal_focus = true; }},
  };
  for (const Case& c : cases) {
    for (const json& input : {json(nullptr), kQuestion, kForm, kUrl}) {
      Session s;
      c.before(s);
      const bool journal = s.m.journal_focus;
      s.request("r1", tool_of(input), input);
      EXPECT_FALSE(s.m.permission_has_keys) << c.name << " " << input;
      EXPECT_EQ(s.m.journal_focus, journal) << c.name;
      // From the journal Tab goes to the prompt, as the journal's status says.
      const Keys waiting = journal ? Keys::Journal : Keys::Arming;
      EXPECT_EQ(request_focus::keys_now(s.m), waiting) << c.name;
      const char* said = journal ? "keys go to the journal · Tab → prompt"
                                 : "typing goes to the prompt · Tab to answer in a moment";
      EXPECT_NE(s.m.status.find(said), std::string::npos) << c.name << ": " << s.m.status;
      s.wait(kArmDelay - 1ms);
      EXPECT_EQ(request_focus::keys_now(s.m), waiting) << c.name;
      s.wait(1ms);
      EXPECT_EQ(request_focus::keys_now(s.m), journal ? Keys::Journal : Keys::Prompt) << c.name;
      EXPECT_FALSE(s.m.permission_has_keys) << c.name;
      // Once armed no text says "in a moment".
      EXPECT_EQ(s.m.status.find("in a moment"), std::string::npos) << c.name << ": " << s.m.status;
    }
  }

  // Answered on the box, the one behind it waits for its own turn, and so
  // does one the engine puts in place of the active one.
  Session s;
  s.request("r1");
  s.request("r2", "Edit");
  s.turn();
  s.press(typed('y'));
  s.wait(kAnswerMoment);
  ASSERT_EQ(s.replies(), std::vector<json>{kOnce});
  ASSERT_EQ(s.m.pending_permission->request_id, "r2");
  EXPECT_FALSE(s.m.permission_has_keys);
  EXPECT_EQ(request_focus::keys_now(s.m), Keys::Arming);
  s.turn();
  s.m.apply_a2p("permission.resolved", {{"requestId", "r2"}, {"outcome", "cancelled"}});
  s.request("r3", "Bash");
  EXPECT_FALSE(s.m.permission_has_keys);
  EXPECT_FALSE(s.m.journal_focus);
  EXPECT_EQ(request_focus::keys_now(s.m), Keys::Arming);
}

// Keys meant for the prompt, the journal, a palette or a list, at the
// rhythms people press them: none of them answers.
TEST(RequestFocus, KeysMeantForSomethingElseAnswerNothing) {
  struct Case {
    const char* name;
    std::function<void(Session&)> before;  // then the request comes up
    std::function<void(Session&)> keys;
  };
  const Case cases[] = {
      {"Enter from the journal 0.1 s after", [](Session& s) { s.m.journal_focus = true; },
       [](Session& s) {
         s.wait(100ms);
         s.press(key(Key::Enter));
       }},
      {"Enter meant for the palette", [](Session& s) { s.m.open_command_palette(); },
       [](Session& s) {
         EXPECT_EQ(s.m.panel.id, "command-palette");
         s.wait(200ms);
         s.press(key(Key::Down));
         s.press(key(Key::Enter));
       }},
      {"a prompt typed at 2 keys/s at a box that waited", [](Session&) {},
       [](Session& s) {
         s.wait(1200ms);
         for (const char c : std::string("add the changelog too")) {
           s.press(typed(static_cast<char32_t>(c)));
           s.wait(500ms);
         }
         EXPECT_EQ(s.m.input, "add the changelog too");
         s.press(key(Key::Enter));
         EXPECT_EQ(s.prompts(), std::vector<std::string>{"add the changelog too"});
       }},
      {"Tab 0.2 s after, then Enter", [](Session&) {},
       [](Session& s) {
         s.wait(200ms);
         s.press(key(Key::Tab));
         EXPECT_TRUE(s.m.journal_focus);
         s.press(key(Key::Enter));
       }},
      {"Tab and Enter with a completion list shown", [](Session& s) { s.m.set_input_full("@src/ma"); },
       [](Session& s) {
         s.m.completions = {"@src/main.cpp"};
         s.m.completion_labels = {"src/main.cpp"};
         s.wait(2s);
         EXPECT_EQ(request_focus::keys_now(s.m), Keys::Completion);
         s.press(key(Key::Tab));
         s.press(key(Key::Enter));
       }},
      {"a click on the box 0.3 s after, then Enter", [](Session&) {},
       [](Session& s) {
         s.wait(300ms);
         s.click(kBox.x + 2, kBox.y + 2);
         s.press(key(Key::Enter));
       }},
  };
  for (const Case& c : cases) {
    Session s;
    c.before(s);
    s.request("r1");
    c.keys(s);
    s.wait(2s);
    EXPECT_TRUE(s.replies().empty()) << c.name << ": " << s.replies().front();
    ASSERT_TRUE(s.m.pending_permission) << c.name;
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
  }
}

TEST(RequestFocus, RequestsCloseNothingTheUserHasOpen) {
  Session s;
  s.m.set_input_full("/he");
  s.m.completions = {"/help"};
  s.m.completion_labels = {"/help"};
  s.m.context_panel_open = true;
  s.m.open_command_palette();
  s.request("r1");
  s.wait(2s);
  EXPECT_EQ(s.m.panel.id, "command-palette");
  EXPECT_TRUE(s.m.context_panel_open);
  EXPECT_EQ(s.m.completions, std::vector<std::string>{"/help"});

  // On another screen the request waits there, and says how to reach it.
  Session v;
  v.m.screen = Screen::Panel;
  v.request("r1");
  v.wait(2s);
  EXPECT_EQ(v.m.screen, Screen::Panel);
  EXPECT_EQ(request_focus::keys_now(v.m), Keys::Elsewhere);
  EXPECT_FALSE(v.m.permission_shown_at);  // never shown: never armed
  EXPECT_EQ(request_focus::waiting_notice(v.m), "  ⚠ request waiting · close what is open, then Tab to answer");
  v.m.screen = Screen::Session;
  v.wait(0ms);
  EXPECT_EQ(request_focus::keys_now(v.m), Keys::Arming);
}

TEST(RequestFocus, TabClickAndCtrlPTurnToTheBoxAndBack) {
  // Tab from the prompt once the box has shown a while; from the journal the
  // first Tab goes to the prompt.
  for (const bool journal : {false, true}) {
    Session s;
    s.m.set_input_full("check the ");
    s.m.journal_focus = journal;
    s.request("r1");
    s.wait(kArmDelay - 1ms);
    EXPECT_FALSE(request_focus::armed(s.m));
    s.wait(1ms);
    if (journal) {
      s.press(key(Key::Tab));
      EXPECT_FALSE(s.m.permission_has_keys);
      EXPECT_FALSE(s.m.journal_focus);
    }
    s.press(key(Key::Tab));
    EXPECT_TRUE(s.m.permission_has_keys) << journal;
    EXPECT_EQ(s.m.status, "permission · Bash · y/a/n · Ctrl+p prompt");
    s.press(ctrl('p'));
    EXPECT_FALSE(s.m.permission_has_keys);
    EXPECT_EQ(s.m.status, "back to the prompt · permission · Bash · typing goes to the prompt · Tab to answer");
    // Ctrl+P at the prompt says how to reach the box; no palette opens.
    s.press(ctrl('p'));
    EXPECT_FALSE(s.m.panel_open());
    EXPECT_EQ(s.m.status, "the prompt has the keys · permission · Bash · typing goes to the prompt · Tab to answer");
    EXPECT_EQ(s.m.input, "check the ");
    EXPECT_TRUE(s.sent.empty());
  }

  // A click: outside the box it is the journal's; on it, once armed, it turns.
  Session c;
  c.request("r1");
  c.wait(kArmDelay);
  c.click(kBox.x + kBox.width, kBox.y);
  EXPECT_FALSE(c.m.permission_has_keys);
  c.click(kBox.x, kBox.y);
  EXPECT_TRUE(c.m.permission_has_keys);
}

// On the box the keys that only move, toggle or edit act at once; only a
// key that answers by itself waits its moment.
TEST(RequestFocus, OnTheBoxOnlyKeysThatAnswerByThemselvesAreHeld) {
  using request_focus::Held;
  struct Case {
    const char* name;
    json input;
    bool queued;
    KeyEvent k;
    std::optional<Held> held;  // none: it acted at once
  };
  const Case cases[] = {
      {"y", nullptr, false, typed('y'), Held::One},
      {"n", nullptr, false, typed('n'), Held::One},
      {"N", nullptr, false, typed('N'), Held::One},
      {"a", nullptr, false, typed('a'), Held::One},
      {"2 (a row)", nullptr, false, typed('2'), Held::One},
      {"4 (no row)", nullptr, false, typed('4'), Held::Stray},
      {"! with nothing queued", nullptr, false, typed('!'), Held::Stray},
      {"Y with nothing queued", nullptr, false, typed('Y'), Held::Word},
      {"!", nullptr, true, typed('!'), Held::All},
      {"Y", nullptr, true, typed('Y'), Held::All},
      {"A", nullptr, true, typed('A'), Held::All},
      {"a over a queue", nullptr, true, typed('a'), Held::One},
      {"Space", nullptr, false, typed(' '), Held::Stray},
      {"x", nullptr, false, typed('x'), Held::Stray},
      {"j", nullptr, false, typed('j'), std::nullopt},
      {"a question's digit", kQuestion, false, typed('2'), Held::One},
      {"a question's Other digit", kQuestion, false, typed('3'), std::nullopt},
      {"a question's k", kQuestion, false, typed('k'), std::nullopt},
      {"a question's y", kQuestion, false, typed('y'), Held::Stray},
      {"a single-select Space", kQuestion, false, typed(' '), Held::Stray},
      {"a multi-select digit", kMultiQuestion, false, typed('2'), std::nullopt},
      {"a multi-select Space", kMultiQuestion, false, typed(' '), std::nullopt},
      {"a form's j", kForm, false, typed('j'), std::nullopt},
      {"a form field's Space", kForm, false, typed(' '), std::nullopt},
      {"a form's b", kForm, false, typed('b'), Held::Stray},
      {"a URL's y (copies)", kUrl, false, typed('y'), std::nullopt},
      {"a URL's j", kUrl, false, typed('j'), Held::Stray},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1", tool_of(c.input), c.input);
    if (c.queued) s.request("r2", "Edit");
    s.turn();
    s.press(c.k);
    EXPECT_EQ(request_focus::key_held(s.m), c.held.has_value()) << c.name;
    if (c.held) {
      EXPECT_EQ(s.m.permission_held_as, *c.held) << c.name;
    }
    EXPECT_TRUE(s.m.permission_has_keys) << c.name;
    EXPECT_EQ(s.m.input, "") << c.name;
    // Alone it never becomes text, and the box keeps the keys.
    s.wait(2s);
    EXPECT_EQ(s.m.input, "") << c.name;
    EXPECT_TRUE(s.prompts().empty()) << c.name;
  }

  // A form filled at normal speed: Enter, a name, Enter, Space, Down, Enter.
  Session f;
  f.request("r1", "McpElicitation", kTwoFieldForm);
  f.turn();
  f.press(key(Key::Enter));
  f.type("bob");
  f.wait(kBeat);
  f.press(key(Key::Enter));
  f.wait(kBeat);
  f.press(typed(' '));
  f.wait(kBeat);
  f.press(key(Key::Down));
  f.wait(kBeat);
  f.press(key(Key::Enter));
  ASSERT_EQ(f.replies().size(), 1u);
  EXPECT_EQ(f.replies()[0]["responseAction"], "accept");
  EXPECT_EQ(f.replies()[0]["updatedInput"]["content"], (json{{"a_name", "bob"}, {"b_ok", true}}));
  EXPECT_TRUE(f.prompts().empty());
  EXPECT_EQ(f.m.input, "");
}

// What follows a held answer key decides what it was.
TEST(RequestFocus, WhatFollowsAHeldKeyDecidesWhatItWas) {
  struct Case {
    const char* name;
    const char* typed_keys;  // each a beat apart, on the box
    std::vector<KeyEvent> then;
    std::vector<json> replies;
    std::string input;
    bool box;  // the box still has the keys (when nothing was answered)
  };
  const Case cases[] = {
      {"y alone", "y", {}, {kOnce}, "", false},
      {"y Enter", "y", {key(Key::Enter)}, {kOnce}, "", false},
      {"n Enter", "n", {key(Key::Enter)}, {kDeny}, "", false},
      {"2 Enter", "2", {key(Key::Enter)}, {kOnce}, "", false},
      {"yes Enter", "yes", {key(Key::Enter)}, {kOnce}, "", false},
      {"YES Enter", "YES", {key(Key::Enter)}, {kOnce}, "", false},
      {"ye Enter", "ye", {key(Key::Enter)}, {kOnce}, "", false},
      {"no Enter", "no", {key(Key::Enter)}, {kDeny}, "", false},
      {"yes, left waiting", "yes", {}, {}, "", true},
      {"a word", "yet", {}, {}, "yet", false},
      {"add", "add", {}, {}, "add", false},
      {"now", "now", {}, {}, "now", false},
      {"y Esc", "y", {key(Key::Esc)}, {}, "", true},
      {"ye Backspace", "ye", {key(Key::Backspace)}, {}, "", true},
      {"y Down", "y", {key(Key::Down)}, {}, "", true},
      {"y Ctrl+Q", "y", {ctrl('q')}, {}, "", true},
      {"y Ctrl+C", "y", {ctrl('c')}, {kDeny}, "", false},
      // Enter in a burst of typing sends nothing: the text waits in the draft.
      {"yet Enter", "yet", {key(Key::Enter)}, {}, "yet", false},
      {"add Backspace Enter", "add", {key(Key::Backspace), key(Key::Enter)}, {}, "ad", false},
      {"Y Enter, nothing else waiting", "Y", {key(Key::Enter)}, {kOnce}, "", false},
      // A key no row takes: alone it only shows the box's keys.
      {"x alone", "x", {}, {}, "", true},
      {"Space alone", " ", {}, {}, "", true},
      {"x Enter", "x", {key(Key::Enter)}, {}, "x", false},
      {"x Esc", "x", {key(Key::Esc)}, {}, "", true},
      {"Space y, at once", " y", {}, {}, " y", false},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1");
    s.turn();
    s.m.permission_cursor = 1;  // "once"
    for (const char* t = c.typed_keys; *t != '\0'; ++t) {
      if (t != c.typed_keys) s.wait(kBeat);
      s.press(typed(static_cast<char32_t>(*t)));
    }
    for (const KeyEvent& k : c.then) s.press(k);
    if (c.then.empty() || c.then.back() != key(Key::Enter)) s.wait(2s);
    EXPECT_EQ(s.replies(), c.replies) << c.name;
    EXPECT_EQ(s.m.input, c.input) << c.name;
    EXPECT_TRUE(s.prompts().empty()) << c.name;
    EXPECT_EQ(s.m.permission_has_keys, c.box) << c.name;
    EXPECT_FALSE(s.m.quit) << c.name;
  }

  // Enter answers at once, without waiting for the moment.
  Session e;
  e.request("r1");
  e.turn();
  e.press(typed('n'));
  e.press(key(Key::Enter));
  EXPECT_EQ(e.replies(), std::vector<json>{kDeny});

  // The quit chord after a held key withdraws it and arms as ever.
  Session q;
  q.request("r1");
  q.turn();
  q.press(typed('y'));
  q.press(ctrl('q'));
  EXPECT_EQ(q.m.status, model::kQuitAgain);
  q.press(ctrl('q'));
  EXPECT_TRUE(q.m.quit);
  EXPECT_TRUE(q.replies().empty());

  // A click withdraws it too.
  Session k;
  k.request("r1");
  k.turn();
  k.press(typed('y'));
  k.click(0, 0);
  k.wait(2s);
  EXPECT_TRUE(k.replies().empty());
}

// A held key answers only what was on screen when it was pressed.
TEST(RequestFocus, AHeldKeyAnswersWhatWasOnScreenAtThePress) {
  struct Case {
    const char* name;
    char32_t k;
    std::vector<const char*> queued_before;  // behind r1 at the press
    std::vector<json> replies;
    const char* active_after;  // none when nothing waits
  };
  const Case cases[] = {
      {"A with one request up", U'A', {}, {kAlways}, "late"},
      {"! over the queue", U'!', {"r2"}, {kOnce, {{"allow", true}, {"always", false}, {"requestId", "r2"}}}, "late"},
      {"Y over the queue", U'Y', {"r2"}, {kOnce, {{"allow", true}, {"always", false}, {"requestId", "r2"}}}, "late"},
      {"y", U'y', {}, {kOnce}, "late"},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1");
    for (const char* id : c.queued_before) s.request(id, "Edit");
    s.turn();
    s.press(typed(c.k));
    s.wait(150ms);
    s.request("late", "Bash");  // `rm -rf ~/project`, 0.15 s after the press
    s.wait(kAnswerMoment);
    EXPECT_EQ(s.replies(), c.replies) << c.name;
    ASSERT_TRUE(s.m.pending_permission) << c.name;
    EXPECT_EQ(s.m.pending_permission->request_id, c.active_after) << c.name;
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
  }

  // The request on screen at the press goes during the moment: nothing is
  // answered, and the next one waits for its own turn.
  Session r;
  r.request("r1");
  r.request("r2", "Edit");
  r.turn();
  r.press(typed('y'));
  r.wait(100ms);
  r.m.apply_a2p("permission.resolved", {{"requestId", "r1"}, {"outcome", "cancelled"}});
  r.wait(2s);
  EXPECT_TRUE(r.replies().empty());
  EXPECT_EQ(r.m.pending_permission->request_id, "r2");
  EXPECT_FALSE(r.m.permission_has_keys);

  // Two requests and y, then y again 0.6 s later: the second y is typing.
  Session t;
  t.request("r1");
  t.request("r2", "Edit");
  t.turn();
  t.press(typed('y'));
  t.wait(600ms);
  t.press(typed('y'));
  t.wait(2s);
  EXPECT_EQ(t.replies(), std::vector<json>{kOnce});
  EXPECT_EQ(t.m.input, "y");
  EXPECT_EQ(t.m.pending_permission->request_id, "r2");
}

TEST(RequestFocus, ALetterNoRowTakesStaysOnTheBoxAndTheTextFieldsTakeLettersAtOnce) {
  Session s;
  s.request("r1");
  s.turn();
  s.press(typed('x'));
  EXPECT_EQ(s.m.input, "");
  EXPECT_TRUE(s.m.permission_has_keys);
  EXPECT_EQ(s.m.status, "resolve permission · 1/3:select · Ctrl+o:always this session · Ctrl+c:cancel");

  Session f;
  f.request("r1", "McpElicitation", kForm);
  f.turn();
  f.press(key(Key::Enter));  // editing the name
  f.type("yes");
  f.press(key(Key::Enter));
  EXPECT_EQ(*f.m.permission_form_values.at("name"), "yes");
  EXPECT_EQ(f.m.input, "");
}

namespace {

const json kPlan{{"content", "1. Add the flag\n2. Ship it"}, {"toolCallId", "call-1"}};
const json kSettings{{"id", "settings"}, {"rows", json::array({{{"id", "a"}, {"label", "A"}}})}};

struct Cover {
  const char* name;
  std::function<void(Session&)> open;
  std::function<void(Session&)> close;
};

const Cover kCovers[] = {
    {"the plan workbench", [](Session& s) { s.m.apply_a2p("plan.present", kPlan); },
     [](Session& s) { s.m.plan_workbench.open = false; }},
    {"the language screen", [](Session& s) { s.m.screen = Screen::Language; },
     [](Session& s) { s.m.screen = Screen::Session; }},
    {"the viewer", [](Session& s) { s.m.screen = Screen::Viewer; }, [](Session& s) { s.m.screen = Screen::Session; }},
    {"the settings panel",
     [](Session& s) {
       s.m.panel.id = "settings";
       s.m.panel_overlay = true;
     },
     [](Session& s) { s.m.panel.id.clear(); }},
};

}  // namespace

// Whatever comes up over a box the user turned to takes the keys from it,
// and only a new turn, a moment after the box is in sight again, gives them
// back: the keys meant for what covers it answer nothing.
TEST(RequestFocus, WhatCoversTheBoxTakesTheKeys) {
  for (const Cover& c : kCovers) {
    Session s;
    s.request("r1");
    s.turn();
    c.open(s);
    s.wait(0ms);
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
    EXPECT_EQ(request_focus::keys_now(s.m), Keys::Elsewhere) << c.name;
    EXPECT_EQ(s.m.status.find("y/a/n"), std::string::npos) << c.name << ": " << s.m.status;
    for (const KeyEvent& k : {typed('a'), key(Key::Up), key(Key::Enter), key(Key::Tab), typed('y')}) {
      s.press(k);
      s.wait(kAnswerMoment);
    }
    EXPECT_TRUE(s.replies().empty()) << c.name << ": " << s.replies().front();
    c.close(s);
    s.wait(0ms);
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
    // In sight again: its first second counts from now.
    s.wait(kArmDelay - 1ms);
    EXPECT_FALSE(request_focus::armed(s.m)) << c.name;
    s.wait(1ms);
    EXPECT_TRUE(request_focus::armed(s.m)) << c.name;
  }
}

// A box first drawn under something arms from the first frame that shows
// it: F2, then Tab 0.1 s later and y, answer nothing.
TEST(RequestFocus, ABoxArmsOnlyWhileInSight) {
  for (const Cover& c : kCovers) {
    Session s;
    c.open(s);
    s.request("r1");
    s.wait(3s);
    EXPECT_FALSE(s.m.permission_shown_at) << c.name;
    EXPECT_FALSE(request_focus::armed(s.m)) << c.name;
    c.close(s);
    s.wait(100ms);
    s.press(key(Key::Tab));
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
    s.press(typed('y'));
    s.wait(2s);
    EXPECT_TRUE(s.replies().empty()) << c.name;
  }
}

// No click answers. A click on a choice row turns to the box (once armed)
// and moves the cursor there; a click on the prompt or the journal gives
// the keys to what was clicked.
TEST(RequestFocus, ClicksGoWhereTheyPointAndNeverAnswer) {
  const std::uint16_t choice = kBox.y + 5;  // the rows `frame` reports
  const std::uint16_t outside = kBox.y + kBox.height + 2;
  struct Case {
    const char* name;
    std::function<void(Session&)> act;
    std::vector<json> replies;
    bool box;
  };
  const Case cases[] = {
      {"Tab, a click on No, reject, Enter",
       [&](Session& s) {
         s.turn();
         s.click(kBox.x + 4, choice + 2);
         EXPECT_EQ(s.m.permission_cursor, 2u);
         EXPECT_TRUE(s.replies().empty());
         s.press(key(Key::Enter));
       },
       {kDeny}, false},
      {"a click on a choice row turns to the box",
       [&](Session& s) {
         s.wait(kArmDelay);
         s.click(kBox.x + 4, choice + 1);
         EXPECT_EQ(s.m.permission_cursor, 1u);
       },
       {}, true},
      {"a click on a choice row in the first second",
       [&](Session& s) {
         const std::size_t cursor = s.m.permission_cursor;
         s.wait(300ms);
         s.click(kBox.x + 4, choice + 2);
         EXPECT_EQ(s.m.permission_cursor, cursor);
         s.press(key(Key::Enter));
       },
       {}, false},
      {"a click on the box, on the prompt, Up, Enter",
       [&](Session& s) {
         s.m.push_prompt_history("run the tests");
         s.wait(kArmDelay);
         s.click(kBox.x + 2, kBox.y + 1);
         EXPECT_TRUE(s.m.permission_has_keys);
         s.m.prompt_rect = termui::Rect{0, outside, 80, 3};
         s.click(10, outside + 1);
         EXPECT_FALSE(s.m.permission_has_keys);
         s.press(key(Key::Up));
         EXPECT_EQ(s.m.input, "run the tests");
         s.press(key(Key::Enter));
         EXPECT_EQ(s.prompts(), std::vector<std::string>{"run the tests"});
       },
       {}, false},
      {"Tab, a click on the journal, Enter",
       [&](Session& s) {
         s.turn();
         s.click(2, 1);
         s.press(key(Key::Enter));
       },
       {}, false},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1");
    c.act(s);
    s.wait(2s);
    EXPECT_EQ(s.replies(), c.replies) << c.name;
    EXPECT_EQ(s.m.permission_has_keys, c.box) << c.name;
  }
}

// Tab turns to the box only where it completes nothing, and the texts say
// "Tab completes first" exactly there: both ask the same question.
TEST(RequestFocus, TabCompletesFirstExactlyWhereTheTextsSaySo) {
  test_support::TempDir dir;
  test_support::write_file(dir.root / "src" / "main.cpp", "");
  struct Case {
    const char* draft;
    bool completes;
  };
  const Case cases[] = {
      {"/he", true},           {"/zzz", false},        {"mail bob@example.com", false},
      {"see @src/ma", true},   {"see @x y", false},    {"fix the test", false},
      {"@nothing-here", false},
  };
  for (const Case& c : cases) {
    Session s;
    s.m.cwd = dir.str();
    s.m.set_input_full(c.draft);
    s.request("r1");
    s.wait(kArmDelay);
    EXPECT_EQ(request_focus::keys_now(s.m), c.completes ? Keys::Completion : Keys::Prompt) << c.draft;
    EXPECT_EQ(s.m.status.find("Tab completes first") != std::string::npos, c.completes) << c.draft << ": " << s.m.status;
    const std::string line = permission::key_line(s.m, termui::Line()).text();
    EXPECT_EQ(line.find("Tab completes first") != std::string::npos, c.completes) << c.draft << ": " << line;
    s.press(key(Key::Tab));
    EXPECT_EQ(s.m.permission_has_keys, !c.completes) << c.draft;
    EXPECT_EQ(!s.m.completions.empty(), c.completes) << c.draft;
  }
}

// After Ctrl+P every text names the same holder: the box was reached from
// the journal by a click, and Ctrl+P goes back to the prompt.
TEST(RequestFocus, AfterCtrlPEveryTextNamesThePrompt) {
  Session s;
  s.m.journal_focus = true;
  s.request("r1");
  s.wait(kArmDelay);
  s.click(kBox.x + 2, kBox.y + 1);
  ASSERT_TRUE(s.m.permission_has_keys);
  s.press(ctrl('p'));
  EXPECT_FALSE(s.m.journal_focus);
  EXPECT_EQ(request_focus::keys_now(s.m), Keys::Prompt);
  EXPECT_EQ(s.m.status, "back to the prompt · permission · Bash · typing goes to the prompt · Tab to answer");
}

// Typed on a box whose rows do not take it, a word goes into the draft and
// the Enter typed with it sends nothing; the request still waits, and an
// Enter of its own, after a pause, sends the draft.
TEST(RequestFocus, TextTypedOnTheBoxWaitsInTheDraftForAnEnterOfItsOwn) {
  const json kChoiceForm{
      {"requestedSchema",
       {{"properties", {{"env", {{"type", "string"}, {"enum", {"staging", "live"}}}}, {"name", {{"type", "string"}}}}}}}};
  struct Case {
    const char* name;
    json input;
    std::vector<KeyEvent> before;  // on the box, a beat apart
    const char* typed_keys;        // then these, a beat apart, and Enter
    const char* draft;
  };
  const Case cases[] = {
      {"y on a question", kQuestion, {}, "y", "y"},
      {"yes on a question", kQuestion, {}, "yes", "yes"},
      {"n on a question", kQuestion, {}, "n", "n"},
      {"no on a multi-select question", kMultiQuestion, {}, "no", "no"},
      {"bob on a choice row", kChoiceForm, {key(Key::Enter)}, "bob", "bob"},
      {"ok on a URL request", kUrl, {}, "ok", "ok"},
      {"yet on a tool", nullptr, {}, "yet", "yet"},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1", tool_of(c.input), c.input);
    s.turn();
    for (const KeyEvent& k : c.before) {
      s.wait(kBeat);
      s.press(k);
    }
    s.type(c.typed_keys);
    s.wait(kBeat);
    s.press(key(Key::Enter));
    EXPECT_EQ(s.m.input, c.draft) << c.name;
    EXPECT_TRUE(s.prompts().empty()) << c.name;
    EXPECT_TRUE(s.replies().empty()) << c.name;
    EXPECT_EQ(s.m.status, "typed on the request box · kept in the prompt, not sent") << c.name;
    // A second Enter in the same burst sends nothing either.
    s.wait(kBeat);
    s.press(key(Key::Enter));
    EXPECT_TRUE(s.prompts().empty()) << c.name;
    s.wait(2s);
    ASSERT_TRUE(s.m.pending_permission) << c.name;
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
    s.press(key(Key::Enter));
    EXPECT_EQ(s.prompts(), std::vector<std::string>{c.draft}) << c.name;
    EXPECT_TRUE(s.replies().empty()) << c.name;
  }

  // The engine settles the request while the word is typed: its Enter
  // still sends nothing.
  Session r;
  r.request("r1", "AskUserQuestion", kQuestion);
  r.turn();
  r.type("ye");
  r.m.apply_a2p("permission.resolved", {{"requestId", "r1"}, {"outcome", "cancelled"}});
  r.wait(kBeat);
  r.press(typed('s'));
  r.press(key(Key::Enter));
  EXPECT_TRUE(r.prompts().empty());
  EXPECT_EQ(r.m.input, "yes");

  // Any other key ends the burst: the Enter after it is the prompt's.
  Session o;
  o.request("r1", "AskUserQuestion", kQuestion);
  o.turn();
  o.type("ye");
  o.press(key(Key::Left));
  o.press(key(Key::Enter));
  EXPECT_EQ(o.prompts(), std::vector<std::string>{"ye"});
}

// An allow-all answers every request waiting only when its key is pressed
// alone; Enter after Y or A answers the one shown, as "Yes⏎" does, and
// Enter after ! answers nothing. The key line says so while the key waits.
TEST(RequestFocus, AnAllowAllNeedsItsKeyAlone) {
  const json kOnce2{{"allow", true}, {"always", false}, {"requestId", "r2"}};
  const json kOnce3{{"allow", true}, {"always", false}, {"requestId", "r3"}};
  const json kAlways2{{"allow", true}, {"always", true}, {"requestId", "r2"}};
  const json kAlways3{{"allow", true}, {"always", true}, {"requestId", "r3"}};
  struct Case {
    const char* name;
    char32_t k;
    bool enter;
    const char* line;
    std::vector<json> replies;
  };
  const Case cases[] = {
      {"Y alone", U'Y', false, " Y: answering all waiting in a moment · Enter: only this one · Esc: withdraw ",
       {kOnce, kOnce2, kOnce3}},
      {"Y Enter", U'Y', true, nullptr, {kOnce}},
      {"A alone", U'A', false, " A: answering all waiting in a moment · Enter: only this one · Esc: withdraw ",
       {kAlways, kAlways2, kAlways3}},
      {"A Enter", U'A', true, nullptr, {kAlways}},
      {"! alone", U'!', false, " !: answering all waiting in a moment · Esc: withdraw ", {kOnce, kOnce2, kOnce3}},
      {"! Enter", U'!', true, nullptr, {}},
      {"y alone", U'y', false, " y: answering in a moment · Enter: now · Esc: withdraw ", {kOnce}},
  };
  const termui::Line box_keys("the box's own keys");
  const auto line_text = [](const termui::Line& l) {
    std::string out;
    for (const termui::Span& span : l.spans) out += span.content;
    return out;
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1");
    s.request("r2", "Edit");
    s.request("r3", "Bash");
    s.turn();
    s.press(typed(c.k));
    if (c.line) {
      EXPECT_EQ(line_text(permission::key_line(s.m, box_keys)), c.line) << c.name;
    }
    if (c.enter) s.press(key(Key::Enter));
    s.wait(2s);
    EXPECT_EQ(s.replies(), c.replies) << c.name;
    EXPECT_TRUE(s.prompts().empty()) << c.name;
  }

  // Y with nothing else waiting waits for its Enter; a key no row takes
  // leaves the box's own keys on its key line.
  Session w;
  w.request("r1");
  w.turn();
  w.press(typed('Y'));
  EXPECT_EQ(line_text(permission::key_line(w.m, box_keys)), " Y · Enter: answer yes · Esc: withdraw ");
  w.wait(2s);
  EXPECT_TRUE(w.replies().empty());
  w.press(typed('x'));
  EXPECT_EQ(line_text(permission::key_line(w.m, box_keys)), "the box's own keys");
}
