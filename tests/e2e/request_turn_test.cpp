// Who a waiting request hears, at the rhythms people type and read. Keys
// meant for the journal, a palette, a completion or the prompt never answer
// it, nor does a key pressed in the moment a box comes up; the box answers
// only after the user has turned to it, and there an answer typed as in a
// terminal is that answer, never a prompt. The engine records what the
// pager sends: the replies and prompts are checked after the pager quit.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/request_payloads.hpp"
#include "support/request_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;
using nlohmann::json;

namespace {

class RequestTurn : public TuiTest {};

const json kSignIn{{"requestId", "u-1"},
                   {"tool", "McpElicitation"},
                   {"summary", "sign in"},
                   {"input", {{"mode", "url"}, {"url", "https://example.com/login"}, {"message", "Sign in"}}}};
const json kDelete = test_support::delete_question("q-1");
// A text field, then a yes/no one: names sort "name" before "notify".
const json kDeploy{
    {"requestId", "f-1"},
    {"tool", "McpElicitation"},
    {"summary", "deploy settings"},
    {"input",
     {{"message", "Who deploys?"},
      {"requestedSchema",
       {{"type", "object"},
        {"properties",
         {{"name", {{"type", "string"}, {"title", "Name"}}}, {"notify", {{"type", "boolean"}, {"title", "Notify"}}}}},
        {"required", {"name"}}}}}}};

std::string seconds(std::chrono::milliseconds t) { return std::to_string(t.count() / 1000.0); }

// The engine is told to send its requests, and `keys` follow `after` that
// and then `beat` apart, all timed by tmux: however slow the machine, the
// first key reaches the pager at most `after` past the box showing.
void arrive_then_press(const Session& s, std::chrono::milliseconds after, const std::vector<std::string>& keys,
                       std::chrono::milliseconds beat) {
  std::string args = "run-shell " + shell_quote("touch " + shell_quote((s.dir() / "arrive").string())) +
                     " \\; run-shell -d " + seconds(after);
  for (std::size_t i = 0; i < keys.size(); ++i)
    args += (i > 0 ? " \\; run-shell -d " + seconds(beat) : std::string()) + " \\; send-keys " + keys[i];
  s.tmux(args);
}

}  // namespace

// Keys pressed before the user turns to a box do what they would with no
// request waiting: Enter and y in the journal, a Tab in the moment the box
// came up. Only the key pressed after the turn answers.
TEST_F(RequestTurn, KeysBeforeTheTurnGoWhereTheyWouldWithNoRequest) {
  struct Case {
    const char* name;
    json request;
    const char* shown;
    bool from_journal;                // the journal has the focus when the request comes up
    std::chrono::milliseconds after;  // from the request to the first key
    std::vector<std::string> keys;
    const char* answer;  // pressed once turned to the box
    json reply;
  };
  // Enter on the journal's selected block opens it: Esc closes it again.
  const Case cases[] = {
      {"Enter for the journal 0.1 s after", kPush, kPushShown, true, 100ms, {"Enter", "Escape"}, "n", deny("p-1")},
      {"Enter for the journal 0.3 s after", kPush, kPushShown, true, 300ms, {"Enter", "Escape"}, "n", deny("p-1")},
      {"y copy in the journal", kPush, kPushShown, true, 200ms, {"y"}, "n", deny("p-1")},
      {"Enter for the journal at a URL request",
       kSignIn,
       "https://example.com/login",
       true,
       200ms,
       {"Enter", "Escape"},
       "Escape",
       cancel("u-1")},
      {"Tab in the moment the box comes up, then y", kPush, kPushShown, false, 200ms, {"Tab", "y"}, "n", deny("p-1")},
      {"Tab from the journal in the moment, then Enter",
       kPush,
       kPushShown,
       true,
       200ms,
       {"Tab", "Enter"},
       "n",
       deny("p-1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving({c.request}), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    if (c.from_journal) {
      s.keys("Tab");
      ASSERT_TRUE(s.wait_screen("scrollback · Tab/Esc → prompt")) << s.screen();
    }
    arrive_then_press(s, c.after, c.keys, 250ms);
    ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || s.screen().find(c.shown) != std::string::npos; }))
        << s.screen();
    ASSERT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
    // The keys have settled where they went; from the journal the way to the
    // box goes through the prompt.
    ASSERT_TRUE(s.wait([&] {
      const std::string now = s.screen();
      return now.find("Tab: the prompt") != std::string::npos || now.find("Tab: answer here") != std::string::npos ||
             now.find("a moment, then Tab") != std::string::npos;
    })) << s.screen();
    if (s.screen().find("Tab: the prompt") != std::string::npos) s.keys("Tab");
    turn_to_box(s, Clock::now());
    s.keys(shell_quote(c.answer));
    ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
    quit(s);
    EXPECT_EQ(replies(s), std::vector<json>{c.reply});
    EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  }
}

// An open palette keeps its keys while a request comes up: Enter runs the
// palette's row.
TEST_F(RequestTurn, EnterMeantForThePaletteRunsItsRow) {
  for (const auto after : {100ms, 300ms}) {
    SCOPED_TRACE(after.count());
    Session s(arriving({kPush}, "@touch arrived\n"), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    s.keys("C-p");
    ASSERT_TRUE(s.wait_screen("Type to filter · Enter run · Esc close")) << s.screen();
    s.keys("-l keyboard");
    ASSERT_TRUE(s.wait_screen("filter: keyboard▌")) << s.screen();
    s.touch("arrive");
    ASSERT_TRUE(s.wait([&] { return std::filesystem::exists(s.dir() / "arrived"); }));
    std::this_thread::sleep_for(after);
    s.keys("Enter");
    const char* const shortcuts = "Esc close · /keys full reference";
    ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || s.screen().find(shortcuts) != std::string::npos; }))
        << s.screen();
    ASSERT_NE(s.screen().find(shortcuts), std::string::npos) << s.screen();
    s.keys("Escape");
    ASSERT_TRUE(s.wait_screen(kPushShown)) << s.screen();
    turn_to_box(s, Clock::now());
    s.keys("n");
    ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
    quit(s);
    EXPECT_EQ(replies(s), std::vector<json>{deny("p-1")});
  }
}

// A box that has waited a while, and the user starts the next prompt at two
// keys a second: whatever its first letter, the prompt is sent as typed.
namespace {

struct Typed {
  const char* name;
  json request;
  const char* shown;
  const char* text;
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.text; }

}  // namespace

class PromptAtAWaitingBox : public TuiTest, public ::testing::WithParamInterface<Typed> {};

TEST_P(PromptAtAWaitingBox, IsSentAsTypedAndAnswersNothing) {
  const Typed& c = GetParam();
  Session s(arriving({c.request}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  bring_up(s, c.shown);
  std::this_thread::sleep_for(1200ms);
  s.type_at_pace(c.text, 500ms);
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
  EXPECT_NE(s.screen().find(c.shown), std::string::npos) << s.screen();
  quit(s);
  EXPECT_EQ(prompts(s), std::vector<std::string>{c.text});
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
}

INSTANTIATE_TEST_SUITE_P(RequestTurn, PromptAtAWaitingBox,
                         ::testing::Values(Typed{"always", kPush, kPushShown, "add the changelog too"},
                                           Typed{"allow", kPush, kPushShown, "yes and push the tag"},
                                           Typed{"deny", kPush, kPushShown, "now run the tests"},
                                           Typed{"question", kDelete, "Delete the old migration files?",
                                                 "1 more thing"}),
                         [](const ::testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

// Two requests waiting: the user answers the first, sees nothing happen and
// presses y again. The second request had not been turned to: the y is
// the prompt's.
TEST_F(RequestTurn, ASecondPressNeverAnswersTheNextRequest) {
  Session s(arriving({kPush, kWipe}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.keys("y");
  const auto first = Clock::now();
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
  std::this_thread::sleep_until(first + 600ms);
  s.keys("y");
  ASSERT_TRUE(s.wait([&] { return replies(s).size() > 1 || s.screen().find("❯ y") != std::string::npos; }))
      << s.screen();
  EXPECT_NE(s.screen().find(kWipeShown), std::string::npos) << s.screen();
  quit(s);
  EXPECT_EQ(replies(s), std::vector<json>{once("p-1")});
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}

// The engine withdraws the request the user turned to and asks another:
// a y pressed 0.15 s later is the prompt's.
TEST_F(RequestTurn, ARequestThatReplacesTheOneTurnedToWaitsForItsOwnTurn) {
  const std::string replace = "@file replace\n" +
                              ev("permission.resolved", {{"requestId", "p-1"}, {"outcome", "cancelled"}}) +
                              ev("permission.request", kWipe);
  Session s(arriving({kPush}, replace), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.touch("replace");
  ASSERT_TRUE(s.wait_screen(kWipeShown)) << s.screen();
  std::this_thread::sleep_for(150ms);
  s.keys("y");
  ASSERT_TRUE(s.wait([&] { return !replies(s).empty() || s.screen().find("❯ y") != std::string::npos; })) << s.screen();
  quit(s);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
}

// On the box, an answer followed by Enter, as a terminal prompt takes it,
// is that answer; the Enter is spent and nothing becomes a prompt.
TEST_F(RequestTurn, AnswersTypedAsInATerminalAreTakenAsAnswers) {
  json answered = kDelete["input"];
  answered["answers"] = {{"Delete the old migration files?", "No, keep them"}};
  const json keep{{"allow", true}, {"always", false}, {"requestId", "q-1"}, {"updatedInput", answered}};
  struct Case {
    const char* name;
    json request;
    const char* shown;
    std::vector<std::string> keys;
    std::chrono::milliseconds beat;
    json reply;
  };
  const Case cases[] = {
      {"y⏎", kPush, kPushShown, {"y", "Enter"}, 100ms, once("p-1")},
      {"n⏎", kPush, kPushShown, {"n", "Enter"}, 100ms, deny("p-1")},
      {"2⏎ picks the second row", kPush, kPushShown, {"2", "Enter"}, 100ms, once("p-1")},
      {"yes⏎", kPush, kPushShown, {"y", "e", "s", "Enter"}, 100ms, once("p-1")},
      {"Yes⏎", kPush, kPushShown, {"Y", "e", "s", "Enter"}, 100ms, once("p-1")},
      {"no⏎", kPush, kPushShown, {"n", "o", "Enter"}, 100ms, deny("p-1")},
      {"2⏎ on a question", kDelete, "Delete the old migration files?", {"2", "Enter"}, 100ms, keep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving({c.request}), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    turn_to_box(s, bring_up(s, c.shown));
    s.press(c.keys, c.beat);
    ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
    quit(s);
    EXPECT_EQ(replies(s), std::vector<json>{c.reply});
    EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  }
}

// Moving and toggling keys act at once: a form filled in at a normal pace
// (Enter, a name, Enter, Space, Down, Enter) submits what it shows.
TEST_F(RequestTurn, AFormFilledAtANormalPaceSubmitsItsValues) {
  Session s(arriving({kDeploy}), "--session", 120, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, "Accept form"));
  s.press({"Enter", "b", "o", "b", "Enter", "Space", "Down", "Enter"}, 200ms);
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
  quit(s);
  const json accepted{{"allow", true},
                      {"always", false},
                      {"requestId", "f-1"},
                      {"responseAction", "accept"},
                      {"updatedInput", {{"content", {{"name", "bob"}, {"notify", true}}}}}};
  EXPECT_EQ(replies(s), std::vector<json>{accepted});
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}

// An answer key followed at once by a key that backs out or moves is
// withdrawn: nothing is answered, typed or cancelled, and the box keeps the
// keys, so the next key is the box's. The engine is busy with a turn that an
// Esc reaching the prompt would cancel.
TEST_F(RequestTurn, AnAnswerKeyIsWithdrawnByTheKeyThatFollowsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* next;  // after a pause, on the box
    json reply;
  };
  const Case cases[] = {
      {"y then Esc", {"y", "Escape"}, "n", deny("p-1")},
      {"y then Backspace", {"y", "BSpace"}, "n", deny("p-1")},
      {"y then Down", {"y", "Down"}, "Enter", deny("p-1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving({kPush}, ev("agent.running", json::object())), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    turn_to_box(s, bring_up(s, kPushShown));
    s.press(c.keys, 200ms);
    std::this_thread::sleep_for(600ms);
    s.keys(shell_quote(c.next));
    // The reply, or what the keys did where they strayed.
    ASSERT_TRUE(s.wait([&] {
      const std::string now = s.screen();
      return sent_anything(s) || !payloads(s, "session.cancel").empty() || now.find("❯ y") != std::string::npos ||
             now.find("❯ n") != std::string::npos;
    })) << s.screen();
    EXPECT_EQ(s.screen().find("❯ y"), std::string::npos) << s.screen();
    quit(s);
    EXPECT_EQ(replies(s), std::vector<json>{c.reply});
    EXPECT_TRUE(payloads(s, "session.cancel").empty()) << s.file("p2a.jsonl");
    EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  }
}

// The quit chord right after an answer key withdraws it: Ctrl+Q twice
// quits, and the y pressed before it answers nothing.
TEST_F(RequestTurn, TheQuitChordAfterAnAnswerKeyAnswersNothing) {
  Session s(arriving({kPush}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.press({"y", "C-q", "C-q"}, 400ms);
  s.expect_terminal_restored();
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

// A paste right after an answer key withdraws it, and the pasted text is
// kept: nothing is answered however long the user then waits.
TEST_F(RequestTurn, APasteAfterAnAnswerKeyIsKeptAndAnswersNothing) {
  Session s(arriving({kPush}), "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  turn_to_box(s, bring_up(s, kPushShown));
  s.press({"y", "-H " + hex_of("\x1b[200~from the clipboard\x1b[201~")}, 200ms);
  ASSERT_TRUE(s.wait_screen("from the clipboard")) << s.screen();
  EXPECT_EQ(s.screen().find("yfrom the clipboard"), std::string::npos) << s.screen();
  std::this_thread::sleep_for(600ms);
  quit(s);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
}

// An allow-all answers the requests that waited when it was pressed, never
// one the engine queued 0.15 s later.
TEST_F(RequestTurn, AnAllowAllAnswersOnlyTheRequestsWaitingAtThePress) {
  struct Case {
    const char* key;
    std::vector<json> replies;
  };
  const Case cases[] = {{"A", {always("p-1")}}, {"!", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Session s(arriving({kPush}, "@file pressed\n@sleep 150\n" + ev("permission.request", kWipe)), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    turn_to_box(s, bring_up(s, kPushShown));
    s.keys(shell_quote(c.key));
    s.touch("pressed");
    // The second request is up: on the box once the first was answered,
    // else counted in the box's title.
    ASSERT_TRUE(s.wait([&] {
      const std::string now = s.screen();
      return now.find(kWipeShown) != std::string::npos || now.find("┌ permission · 1/2") != std::string::npos;
    })) << s.screen();
    std::this_thread::sleep_for(600ms);
    quit(s);
    EXPECT_EQ(replies(s), c.replies);
  }
}

// A completion list keeps Tab while a request waits: Tab completes the path
// and the Enter after it sends the prompt.
TEST_F(RequestTurn, TabThatCompletesAPathDoesNotTurnToTheBox) {
  Session s(arriving({kPush}), "--session", 100, 30);
  write_file(s.dir() / "src" / "main.cpp", "int main() {}\n");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("-l " + shell_quote("look at @src/ma"));
  ASSERT_TRUE(s.wait_screen("▎ @src/main.cpp")) << s.screen();
  const auto up = bring_up(s, kPushShown);
  std::this_thread::sleep_until(up + 1500ms);
  s.keys("Tab");
  ASSERT_TRUE(s.wait([&] { return s.screen().find("▎ @src/main.cpp") == std::string::npos; })) << s.screen();
  std::this_thread::sleep_for(250ms);
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return sent_anything(s); })) << s.screen();
  quit(s);
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  ASSERT_EQ(prompts(s).size(), 1u) << s.file("p2a.jsonl");
  EXPECT_EQ(prompts(s)[0].substr(0, prompts(s)[0].find_last_not_of(' ') + 1), "look at @src/main.cpp");
}

// The deliberate ways: after the turn, y alone allows, Down then Enter
// answers the row below, and ! answers every request waiting.
TEST_F(RequestTurn, KeysPressedAfterTheTurnAnswer) {
  struct Case {
    const char* name;
    std::vector<json> requests;
    std::vector<std::string> keys;
    std::vector<json> replies;
  };
  const Case cases[] = {
      {"y alone", {kPush}, {"y"}, {once("p-1")}},
      {"Down, Enter", {kPush}, {"Down", "Enter"}, {deny("p-1")}},
      {"! with two waiting", {kPush, kWipe}, {"'!'"}, {once("p-1"), once("p-2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving(c.requests), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    turn_to_box(s, bring_up(s, kPushShown));
    s.press(c.keys, 300ms);
    ASSERT_TRUE(s.wait([&] { return replies(s).size() >= c.replies.size(); })) << s.screen();
    quit(s);
    EXPECT_EQ(replies(s), c.replies);
    EXPECT_TRUE(prompts(s).empty()) << s.file("p2a.jsonl");
  }
}
