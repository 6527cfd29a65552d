// Typing never answers a request: words typed at a real rhythm (8 keys a
// second) while a request comes up, or into a box that is already up, reach
// the draft whole, and Enter sends them. Keys go through the whole key
// handler on a frozen clock, with the p2a lines they send.

#include "input/typing_guard.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/request_box.hpp"
#include "support/typed_keys.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;
using test_support::kBeat;
using test_support::P2aCapture;
using test_support::typed;

namespace {

KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }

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
// digits, j, k, Space, and Enter at its end, which sends it.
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
    EXPECT_EQ(s.m.input, sentence) << c.name;
    // Enter sends the prompt, as with no box up.
    s.press(key(Key::Enter));
    s.m.clock.advance(2s);
    request_focus::fire_due(s.m);
    ASSERT_EQ(s.sent.size(), 1u) << c.name;
    EXPECT_EQ(s.sent[0]["type"], "session.prompt") << c.name;
    EXPECT_EQ(s.sent[0]["payload"]["text"], sentence) << c.name;
    ASSERT_TRUE(s.m.pending_permission) << c.name;

    // Shown a while and turned to, the box answers at once to Esc.
    test_support::box_shown_a_while(s.m);
    s.press(key(Key::Tab));
    s.press(key(Key::Esc));
    ASSERT_EQ(s.sent.size(), 2u) << c.name;
    EXPECT_EQ(s.sent[1]["payload"]["allow"], false) << c.name;
  }
}

TEST(TypingGuard, Pauses) {
  model::AppModel m = frozen_model();
  EXPECT_FALSE(typing_guard::holds(m));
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
