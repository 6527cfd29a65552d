// Who has the keys while a request waits. Keys go through the whole key
// handler on a frozen clock, time passes as in the loop (a held answer key
// fires once it is due), and the p2a lines the keys send are kept.

#include "input/request_focus.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "input/handle_key.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/typed_keys.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using request_focus::kAnswerMoment;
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
const json kForm{{"requestedSchema", {{"properties", {{"name", {{"type", "string"}}}}}}}};
const json kUrl{{"mode", "url"}, {"url", "https://x.test"}};

struct Session {
  model::AppModel m = frozen_model();
  std::vector<json> sent;

  Session() { m.screen = Screen::Session; }
  void press(const KeyEvent& k) {
    P2aCapture cap(sent);
    input::handle_key(m, k);
  }
  // Time passing in the loop, which fires a held answer key once it is due.
  void wait(std::chrono::milliseconds span) {
    m.clock.advance(span);
    P2aCapture cap(sent);
    request_focus::fire_due(m);
  }
  // One key a beat, the first a beat from now.
  void type(std::string_view text) {
    for (const char c : text) {
      wait(kBeat);
      press(typed(static_cast<char32_t>(c)));
    }
  }
  void request(const char* id, const char* tool, const json& input = nullptr) {
    m.apply_a2p("permission.request", {{"requestId", id}, {"tool", tool}, {"summary", "s"}, {"input", input}});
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

TEST(RequestFocus, TheBoxHasTheKeysAtOnceOnlyWhenTheUserIsNotComposing) {
  struct Case {
    const char* name;
    std::function<void(Session&)> before;
    bool box;
  };
  // A key typed and erased, `ago` before the request comes up.
  const auto typed_and_erased = [](std::chrono::milliseconds ago) {
    return [ago](Session& s) {
      s.type("x");
      s.press(key(Key::Backspace));
      s.wait(ago);
    };
  };
  const Case cases[] = {
      {"empty draft, nothing typed", [](Session&) {}, true},
      {"a draft", [](Session& s) { s.m.set_input_full("fix the"); }, false},
      {"a key a moment ago, draft emptied since", typed_and_erased(300ms), false},
      {"a key long ago, draft emptied since", typed_and_erased(1500ms), true},
  };
  for (const Case& c : cases) {
    for (const json& input : {json(nullptr), kQuestion, kForm, kUrl}) {
      Session s;
      c.before(s);
      s.request("r1",
                input.is_null()               ? "Bash"
                : input.contains("questions") ? "AskUserQuestion"
                                              : "McpElicitation",
                input);
      EXPECT_EQ(s.m.permission_has_keys, c.box) << c.name << " " << input;
      EXPECT_EQ(s.m.status.find("typing goes to the prompt · Tab to answer") != std::string::npos, !c.box) << c.name;
    }
  }
}

TEST(RequestFocus, TheNextRequestKeepsTheBoxsKeysOnlyAfterAnAnswerThere) {
  // Answered on the box: the one behind it has the keys.
  Session s;
  s.request("r1", "Bash");
  s.request("r2", "Edit");
  s.press(typed('y'));
  s.wait(kAnswerMoment);
  ASSERT_EQ(s.replies().size(), 1u);
  ASSERT_EQ(s.m.pending_permission->request_id, "r2");
  EXPECT_TRUE(s.m.permission_has_keys);
  s.press(typed('n'));
  s.wait(kAnswerMoment);
  ASSERT_EQ(s.replies().size(), 2u);
  EXPECT_EQ(s.replies()[1], (json{{"allow", false}, {"requestId", "r2"}}));
  EXPECT_FALSE(s.m.permission_has_keys);

  // Settled by the engine while the user writes: the next one waits too.
  Session t;
  t.m.set_input_full("draft");
  t.request("r1", "Bash");
  t.request("r2", "Edit");
  t.m.apply_a2p("permission.resolved", {{"requestId", "r1"}, {"outcome", "allowed"}});
  ASSERT_EQ(t.m.pending_permission->request_id, "r2");
  EXPECT_FALSE(t.m.permission_has_keys);
}

// The moments of real typing the box must never take for an answer: a
// sentence resumed after a pause, words typed at a box that has waited,
// words starting with answer keys, and Enter meant for the prompt.
TEST(RequestFocus, WordsAndEnterMeantForThePromptAnswerNothing) {
  struct Case {
    const char* name;
    const char* tool;
    json input;
    bool queued;
    const char* before;  // typed before the request comes up
    const char* after;   // typed after it, then a pause of 1.5 s
    const char* rest;    // typed after the pause, then Enter
  };
  const Case cases[] = {
      {"a sentence resumed after a pause", "Bash", nullptr, false, "next, look at ", "the parser, ", "and fix it"},
      {"two requests and always-all's letter", "Bash", nullptr, true, "", "", "A better idea"},
      {"a question and a digit", "AskUserQuestion", kQuestion, false, "", "", "1 more thing: keep the seeds"},
      {"a box that waited 2 s", "Bash", nullptr, false, "", "", "add a regression test"},
      {"allow-all's letter", "Bash", nullptr, true, "", "", "!! not that"},
      {"a URL request", "McpElicitation", kUrl, false, "", "", "yes, open it"},
      {"a form", "McpElicitation", kForm, false, "", "", "n8n config"},
  };
  for (const Case& c : cases) {
    Session s;
    s.type(c.before);
    s.request("r1", c.tool, c.input);
    if (c.queued) s.request("r2", "Edit");
    s.type(c.after);
    s.wait(1500ms);
    s.type(c.rest);
    s.wait(kBeat);
    const std::string sentence = std::string(c.before) + c.after + c.rest;
    EXPECT_EQ(s.m.input, sentence) << c.name;
    s.press(key(Key::Enter));
    s.wait(2s);
    EXPECT_TRUE(s.replies().empty()) << c.name << ": " << s.replies().front();
    EXPECT_EQ(s.prompts(), std::vector<std::string>{sentence}) << c.name;
    ASSERT_TRUE(s.m.pending_permission) << c.name;
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
  }
}

TEST(RequestFocus, AnAnswerKeyAloneAnswersOnceItsMomentHasPassed) {
  struct Case {
    const char* name;
    const char* tool;
    json input;
    bool queued;
    KeyEvent k;
    std::vector<json> replies;
  };
  const json once{{"allow", true}, {"always", false}, {"requestId", "r1"}};
  const Case cases[] = {
      {"y", "Bash", nullptr, false, typed('y'), {once}},
      {"n", "Bash", nullptr, false, typed('n'), {{{"allow", false}, {"requestId", "r1"}}}},
      {"a", "Bash", nullptr, false, typed('a'), {{{"allow", true}, {"always", true}, {"requestId", "r1"}}}},
      {"!", "Bash", nullptr, true, typed('!'), {once, {{"allow", true}, {"always", false}, {"requestId", "r2"}}}},
      {"A",
       "Bash",
       nullptr,
       true,
       typed('A'),
       {{{"allow", true}, {"always", true}, {"requestId", "r1"}},
        {{"allow", true}, {"always", true}, {"requestId", "r2"}}}},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1", c.tool, c.input);
    if (c.queued) s.request("r2", "Edit");
    s.wait(2s);
    s.press(c.k);
    s.wait(kAnswerMoment - 1ms);
    EXPECT_TRUE(s.sent.empty()) << c.name;
    EXPECT_TRUE(request_focus::key_held(s.m)) << c.name;
    s.wait(1ms);
    EXPECT_EQ(s.replies(), c.replies) << c.name;
    EXPECT_EQ(s.m.input, "") << c.name;
  }

  // A digit picks a question's answer the same way.
  Session q;
  q.request("r1", "AskUserQuestion", kQuestion);
  q.press(typed('2'));
  q.wait(kAnswerMoment);
  ASSERT_EQ(q.replies().size(), 1u);
  EXPECT_EQ(q.replies()[0]["updatedInput"]["answers"], (json{{"Delete the old migration files?", "No, keep them"}}));
}

TEST(RequestFocus, EnterArrowsAndEscOnTheBoxActAtOnce) {
  Session s;
  s.request("r1", "Bash");
  s.request("r2", "Edit");
  s.press(key(Key::Down));
  EXPECT_EQ(s.m.permission_cursor, 2u);
  s.press(key(Key::Up));
  s.press(key(Key::Enter));
  ASSERT_EQ(s.replies().size(), 1u);
  EXPECT_EQ(s.replies()[0], (json{{"allow", true}, {"always", false}, {"requestId", "r1"}}));
  s.press(key(Key::Esc));
  ASSERT_EQ(s.replies().size(), 2u);
  EXPECT_EQ(s.replies()[1], (json{{"allow", false}, {"requestId", "r2"}}));
}

TEST(RequestFocus, AnyOtherKeyAfterAHeldOneMakesItTextAndActsAsInThePrompt) {
  struct Case {
    const char* name;
    KeyEvent k;
    std::string input;
    std::size_t cursor;
    std::vector<std::string> prompts;
  };
  const Case cases[] = {
      {"Enter sends it", key(Key::Enter), "", 0, {"y"}},
      {"Home moves the caret", key(Key::Home), "y", 0, {}},
      {"Backspace deletes it", key(Key::Backspace), "", 0, {}},
      {"Ctrl+U clears it", ctrl('u'), "", 0, {}},
  };
  for (const Case& c : cases) {
    Session s;
    s.request("r1", "Bash");
    s.press(typed('y'));
    s.wait(100ms);
    s.press(c.k);
    s.wait(2s);
    EXPECT_TRUE(s.replies().empty()) << c.name;
    EXPECT_EQ(s.m.input, c.input) << c.name;
    EXPECT_EQ(s.m.cursor, c.cursor) << c.name;
    EXPECT_EQ(s.prompts(), c.prompts) << c.name;
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
  }
}

TEST(RequestFocus, ThePromptKeepsEveryKeyUntilTabAndGetsThemBackWithCtrlP) {
  Session s;
  s.type("chek the logs");
  s.request("r1", "Bash");
  // A typo fixed with Home and the arrows lands where the caret is.
  s.press(key(Key::Home));
  for (int i = 0; i < 3; ++i) s.press(key(Key::Right));
  s.type("c");
  s.press(key(Key::End));
  s.press(ctrl('w'));
  EXPECT_EQ(s.m.input, "check the ");
  s.wait(2s);
  EXPECT_TRUE(s.sent.empty());
  EXPECT_FALSE(s.m.permission_has_keys);
  EXPECT_FALSE(permission::handle_paste(s.m, "pasted"));  // the prompt takes it

  s.press(key(Key::Tab));
  EXPECT_TRUE(s.m.permission_has_keys);
  EXPECT_EQ(s.m.status, "permission · Bash · y/a/n · Ctrl+p prompt");
  EXPECT_EQ(s.m.input, "check the ");
  s.press(ctrl('p'));
  EXPECT_FALSE(s.m.permission_has_keys);
  EXPECT_EQ(s.m.status, "permission · Bash · typing goes to the prompt · Tab to answer");
  s.press(key(Key::Tab));
  s.press(typed('y'));
  s.wait(kAnswerMoment);
  EXPECT_EQ(s.replies(), (std::vector<json>{{{"allow", true}, {"always", false}, {"requestId", "r1"}}}));
  EXPECT_EQ(s.m.input, "check the ");

  // While a completion list is shown Tab is the list's.
  Session c;
  c.m.set_input_full("hi");
  c.request("r1", "Bash");
  c.m.completions = {"/help"};
  c.m.completion_labels = {"/help"};
  c.press(key(Key::Tab));
  EXPECT_FALSE(c.m.permission_has_keys);
}

TEST(RequestFocus, ALetterNoRowTakesIsTypingAndTheTextFieldsTakeLettersAtOnce) {
  Session s;
  s.request("r1", "Bash");
  s.press(typed('x'));
  s.wait(kAnswerMoment);
  EXPECT_EQ(s.m.input, "x");
  EXPECT_FALSE(s.m.permission_has_keys);

  Session f;
  f.request("r1", "McpElicitation", kForm);
  f.press(key(Key::Enter));  // editing the name
  f.type("yes");
  f.press(key(Key::Enter));
  EXPECT_EQ(*f.m.permission_form_values.at("name"), "yes");
  EXPECT_EQ(f.m.input, "");
}
