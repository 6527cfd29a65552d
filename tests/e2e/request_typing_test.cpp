// What the user types on a request box never reaches the engine as a prompt:
// a key no row takes stays on the box, a burst of typing waits in the draft
// with an Enter in it spent, a capital Y followed by Enter answers only the
// request shown, and a paste that has begun withdraws an answer key held.
// The engine records what the pager sends: the replies and prompts are
// checked after the pager quit.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/request_payloads.hpp"
#include "support/request_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;
using nlohmann::json;

namespace {

class RequestTyping : public TuiTest {};

const json kTag = test_support::bash_request("p-3", "Tag the release", "git tag v2.0");
const json kDelete = test_support::delete_question("q-1");
// A choice first, then a text field: names sort "env" before "name".
const json kRelease{{"requestId", "f-1"},
                    {"tool", "McpElicitation"},
                    {"summary", "release settings"},
                    {"input",
                     {{"message", "Where to?"},
                      {"requestedSchema",
                       {{"type", "object"},
                        {"properties",
                         {{"env", {{"type", "string"}, {"title", "Environment"}, {"enum", {"staging", "production"}}}},
                          {"name", {{"type", "string"}, {"title", "Name"}}}}}}}}}};

const char* const kDeleteShown = "Delete the old migration files?";

// A while later the user turns to the box again and presses `key`; returns
// once the pager sent something.
void turn_again_and_press(const Session& s, const char* key) {
  std::this_thread::sleep_for(600ms);
  s.keys("Tab");
  std::this_thread::sleep_for(250ms);
  s.keys(key);
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
}

}  // namespace

// Space on a tool request takes no row: it leaves the keys on the box, so
// the y⏎ pressed after it answers the request.
TEST_F(RequestTyping, SpaceThenYOnAToolRequestAllowsOnce) {
  Session s(arriving({kPush}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.keys("Space");
  std::this_thread::sleep_for(1s);  // the user sees nothing change, then answers
  s.press({"y", "Enter"}, 100ms);
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{once("p-1")});
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}

// Text typed on a box whose rows do not take it goes into the draft, and the
// Enter typed with it sends nothing: the request still waits, and Esc once
// turned to it again answers it.
TEST_F(RequestTyping, TextTypedOnTheBoxWaitsInTheDraft) {
  struct Case {
    const char* name;
    json request;
    const char* shown;
    std::vector<std::string> keys;
    std::chrono::milliseconds beat;
    const char* draft;
    const char* reply_id;
  };
  const Case cases[] = {
      {"y⏎ on a question", kDelete, kDeleteShown, {"y", "Enter"}, 100ms, "❯ y", "q-1"},
      {"yes⏎ on a question", kDelete, kDeleteShown, {"y", "e", "s", "Enter"}, 100ms, "❯ yes", "q-1"},
      {"n⏎ on a question", kDelete, kDeleteShown, {"n", "Enter"}, 100ms, "❯ n", "q-1"},
      // Enter chooses the field's first option; the name is typed on the
      // choice row, which takes no text.
      {"Enter, bob⏎ on a choice row", kRelease, "Accept form", {"Enter", "b", "o", "b", "Enter"}, 200ms, "❯ bob",
       "f-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving({c.request}), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    turn_to_box(s, bring_up(s, c.shown));
    s.press(c.keys, c.beat);
    ASSERT_TRUE(s.wait([&] { return sent_anything(s) || s.screen().find(c.draft) != std::string::npos; }))
        << s.screen();
    ASSERT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
    turn_again_and_press(s, "Escape");
    EXPECT_NE(s.screen().find(c.draft), std::string::npos) << s.screen();
    quit(s);
    ASSERT_EQ(replies(s).size(), 1u) << s.file("p2a.jsonl");
    EXPECT_EQ(replies(s)[0]["requestId"], c.reply_id);
    EXPECT_EQ(replies(s)[0]["allow"], false);
    EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  }
}

// Three requests wait: Y followed by Enter answers the one on the box, as
// "Yes⏎" does, never the two behind it.
TEST_F(RequestTyping, CapitalYThenEnterAnswersOnlyTheRequestShown) {
  Session s(arriving({kPush, kWipe, kTag}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.press({"Y", "Enter"}, 100ms);
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
  // The next request is up, waiting for its own turn.
  ASSERT_TRUE(s.wait([&] { return replies(s).size() > 1 || s.screen().find(kWipeShown) != std::string::npos; }))
      << s.screen();
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{once("p-1")});
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}

// A paste that begins 0.1 s after an answer key withdraws it at once, though
// its last bytes come only 0.6 s later: nothing is answered, the paste is
// kept, and the request waits for a key of its own.
TEST_F(RequestTyping, APasteStillArrivingWithdrawsAHeldAnswerKey) {
  Session s(arriving({kPush}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.tmux("send-keys a \\; run-shell -d 0.1 \\; send-keys -H " + hex_of("\x1b[200~from the ") +
         " \\; run-shell -d 0.6 \\; send-keys -H " + hex_of("clipboard\x1b[201~"));
  ASSERT_TRUE(s.wait([&] { return sent_anything(s) || s.screen().find("from the clipboard") != std::string::npos; }))
      << s.screen();
  ASSERT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  turn_again_and_press(s, "n");
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{deny("p-1")});
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}
