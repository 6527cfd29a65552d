// Typing never answers a request: words typed at a real rhythm (8 keys a
// second) while a request comes up, or into a box that is already up, reach
// the draft whole; only a key pressed after a pause answers. Keys go through
// the whole key handler on a frozen clock, with the p2a lines they send.

#include "input/typing_guard.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::P2aCapture;

namespace {

constexpr auto kBeat = 125ms;  // 8 keys a second

KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }

// A character as a terminal reports it: capitals come with Shift.
KeyEvent typed(char32_t c) {
  const bool capital = c >= U'A' && c <= U'Z';
  return KeyEvent{KeyCode::Char(c), capital ? KeyModifiers::Shift : KeyModifiers::None};
}

struct Session {
  model::AppModel m = frozen_model();
  std::vector<json> sent;

  Session() { m.screen = Screen::Session; }
  void press(const KeyEvent& k) {
    P2aCapture cap(sent);
    input::handle_key(m, k);
  }
  // One key a beat, the first a beat from now.
  void type(std::string_view text) {
    for (const char c : text) {
      m.clock.advance(kBeat);
      press(typed(static_cast<char32_t>(c)));
    }
  }
  void request(const char* tool, json input = nullptr) {
    m.apply_a2p("permission.request", {{"requestId", "r1"}, {"tool", tool}, {"summary", "s"}, {"input", input}});
  }
};

const json kQuestions{
    {"questions",
     {{{"question", "Lang?"}, {"options", {{{"label", "C"}}, {{"label", "Go"}}}}},
      {{"question", "Tests?"}, {"multiSelect", true}, {"options", {{{"label", "unit"}}, {{"label", "e2e"}}}}}}}};
const json kForm{{"requestedSchema",
                  {{"properties",
                    {{"env", {{"type", "string"}, {"enum", {"dev", "prod"}}}},
                     {"ok", {{"type", "boolean"}}},
                     {"name", {{"type", "string"}}}}}}}};

}  // namespace

// Every answer key of every surface is in the sentence: y, a, A, n, Y, !,
// digits, j, k, Space, and Enter at its end.
TEST(TypingGuard, WordsTypedAsARequestComesUpReachTheDraftWhole) {
  const std::string sentence = "please analyze 2 jobs, then say Yes! And ok";
  struct Case {
    const char* name;
    const char* tool;
    json input;
    std::uint8_t remembered;  // the cursor's row for tool requests
    bool queued;              // "!" and "Y" allow everything queued
    const char* typed_before;
  };
  const Case cases[] = {
      {"tool, arriving mid-word", "Bash", nullptr, 1, false, "pl"},
      {"tool with one queued, arriving mid-word", "Bash", nullptr, 1, true, "pl"},
      {"tool on its deny row, up for a while", "Bash", nullptr, 2, false, ""},
      {"question set, arriving mid-word", "AskUserQuestion", kQuestions, 0, false, "pl"},
      {"question set, up for a while", "AskUserQuestion", kQuestions, 0, false, ""},
      {"URL request, arriving mid-word", "McpElicitation", json{{"mode", "url"}, {"url", "https://x.test"}}, 0, false,
       "pl"},
      {"form, up for a while", "McpElicitation", kForm, 0, false, ""},
  };
  for (const Case& c : cases) {
    Session s;
    s.m.permission_sticky_choice = c.remembered;
    s.type(c.typed_before);
    s.request(c.tool, c.input);
    if (c.queued) s.m.apply_a2p("permission.request", {{"requestId", "r2"}, {"tool", "Edit"}, {"summary", "s"}});
    if (std::string_view(c.typed_before).empty()) s.m.clock.advance(2s);
    s.type(sentence.substr(std::string_view(c.typed_before).size()));
    s.m.clock.advance(kBeat);
    s.press(key(Key::Enter));
    EXPECT_TRUE(s.sent.empty()) << c.name << ": " << s.sent.front();
    EXPECT_EQ(s.m.input, sentence) << c.name;
    ASSERT_TRUE(s.m.pending_permission) << c.name;
    EXPECT_EQ(s.m.status, "Enter not taken as an answer · pause, then press it again") << c.name;

    // After a pause the box answers again.
    s.m.clock.advance(1s);
    s.press(key(Key::Esc));
    ASSERT_EQ(s.sent.size(), 1u) << c.name;
    EXPECT_EQ(s.sent[0]["payload"]["allow"], false) << c.name;
    EXPECT_EQ(s.m.input, sentence) << c.name;
  }
}

TEST(TypingGuard, KeysAsTheBoxComesUpAreKeptAndOnlyADeliberateKeyAnswers) {
  Session s;
  s.request("Bash");
  EXPECT_EQ(s.m.permission_cursor, 1u);
  // Faster than anyone reads the box: not answers, and nothing is lost.
  s.m.clock.advance(100ms);
  s.press(key(Key::Esc));
  EXPECT_EQ(s.m.status, "Esc not taken as an answer · pause, then press it again");
  s.press(typed('y'));
  EXPECT_EQ(s.m.input, "y");
  // Moving the marker answers nothing, so it is never held.
  s.press(key(Key::Down));
  EXPECT_EQ(s.m.permission_cursor, 2u);
  s.m.clock.advance(900ms);  // a pause, but counted from the "y"
  s.press(typed('y'));
  s.press(key(Key::Backspace));
  EXPECT_EQ(s.m.input, "y");
  s.m.clock.advance(999ms);
  s.press(key(Key::Enter));
  EXPECT_TRUE(s.sent.empty());
  s.m.clock.advance(1ms);
  s.press(key(Key::Enter));
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["payload"], (json{{"allow", false}, {"requestId", "r1"}}));

  // A letter no row takes is text: the answer key right after it is too.
  Session t;
  t.request("Bash");
  t.m.clock.advance(2s);
  t.press(typed('x'));
  t.m.clock.advance(300ms);
  t.press(typed('y'));
  EXPECT_EQ(t.m.input, "xy");
  EXPECT_TRUE(t.sent.empty());
  t.m.clock.advance(1s);
  t.press(typed('y'));
  ASSERT_EQ(t.sent.size(), 1u);
  EXPECT_EQ(t.sent[0]["payload"], (json{{"allow", true}, {"always", false}, {"requestId", "r1"}}));

  // The request's own text fields take their letters as text at once.
  Session f;
  f.request("McpElicitation", kForm);
  f.m.clock.advance(2s);
  f.press(key(Key::Down));
  f.press(key(Key::Enter));  // editing the name
  f.type("yes");
  f.press(key(Key::Enter));
  EXPECT_EQ(*f.m.permission_form_values.at("name"), "yes");
  EXPECT_EQ(f.m.input, "");
}

TEST(TypingGuard, PausesAndTheInstantOfArrival) {
  model::AppModel m = frozen_model();
  EXPECT_FALSE(typing_guard::holds(m));
  const auto shown = m.clock.now();
  EXPECT_TRUE(typing_guard::holds(m, shown));
  m.clock.advance(499ms);
  EXPECT_TRUE(typing_guard::holds(m, shown));
  m.clock.advance(1ms);
  EXPECT_FALSE(typing_guard::holds(m, shown));
  typing_guard::note_typed(m);
  m.clock.advance(999ms);
  EXPECT_TRUE(typing_guard::holds(m));
  m.clock.advance(1ms);
  EXPECT_FALSE(typing_guard::holds(m));

  // Chords and control characters are not typing.
  for (const KeyEvent& k :
       {KeyEvent{KeyCode::Char('y'), KeyModifiers::Ctrl}, KeyEvent{KeyCode::Char('y'), KeyModifiers::Alt},
        KeyEvent{KeyCode::Char('y'), KeyModifiers::Super}, KeyEvent{KeyCode::Char(U'\x1b')}})
    EXPECT_FALSE(typing_guard::printable(k));
  EXPECT_TRUE(typing_guard::printable(typed('Y')));
  EXPECT_TRUE(typing_guard::printable(KeyEvent{KeyCode::Char(U'语')}));
}
