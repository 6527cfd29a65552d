// Permission requests answered in a real terminal: a tool request shown in
// its box and allowed, words, pauses and Enter meant for the prompt at a real
// rhythm while requests wait, the deliberate ways to answer, a form filled in
// and accepted, a question set answered through its review step, and the
// quit chord while a URL request waits. The engine records the exact replies.

#include "support/p2a_capture.hpp"
#include "support/request_payloads.hpp"
#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class PermissionSurface : public TuiTest {};

// The status once the user has turned to a box.
const char* const kTurned = "Ctrl+p prompt";

// The deliberate way to a box: once its key line says Tab turns to it, Tab.
void turn(const Session& s) {
  ASSERT_TRUE(s.wait_screen("typing goes to the prompt · Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen(kTurned)) << s.screen();
}

std::string request(const std::string& payload) {
  return R"({"v":"ui/v1","dir":"a2p","type":"permission.request","payload":)" + payload + "}\n";
}

std::string resolved(const std::string& id, const std::string& outcome) {
  return R"({"v":"ui/v1","dir":"a2p","type":"permission.resolved","payload":{"requestId":")" + id + R"(","outcome":")" +
         outcome + "\"}}\n";
}

std::vector<nlohmann::json> replies(const Session& s) {
  std::vector<nlohmann::json> out;
  for (const auto& j : s.p2a())
    if (j.value("type", "") == "permission.respond") out.push_back(j["payload"]);
  return out;
}

// The one "permission.respond" line as written, without its time stamp.
std::string respond_line(const Session& s) {
  const std::string all = s.file("p2a.jsonl");
  const auto at = all.find(R"("type":"permission.respond")");
  if (at == std::string::npos) return {};
  const auto begin = all.rfind('\n', at) + 1;  // npos + 1 is 0
  const std::string line = all.substr(begin, all.find('\n', at) - begin);
  return test_support::without_time_stamp(line);
}

// A single-choice question, then a multi-select one.
constexpr const char* kTwoQuestions =
    R"({"questions":[{"question":"Which language?","options":[{"label":"C++"},{"label":"Rust"}]},)"
    R"({"question":"Add tests?","multiSelect":true,"options":[{"label":"unit"},{"label":"e2e"}]}]})";

// A session whose engine asks kTwoQuestions under `id`.
std::string two_questions(const std::string& id) {
  return std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
         request(R"({"requestId":")" + id + R"(","tool":"AskUserQuestion","summary":"pick","input":)" + kTwoQuestions +
                 "}");
}

}  // namespace

TEST_F(PermissionSurface, WriteRequestShowsItsBoxAndYAllowsIt) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      request(R"({"requestId":"w-1","tool":"Write","summary":"Save the release notes",)"
              R"("input":{"file_path":"docs/notes.md","content":"# Notes\n- first\n"}})") +
      "@wait permission.respond\n"
      R"({"v":"ui/v1","dir":"a2p","type":"permission.resolved","payload":{"requestId":"w-1","outcome":"allowed"}})"
      "\n";
  Session s(script, "--session", 120, 30);
  ASSERT_TRUE(s.wait_screen("┌ permission ─")) << s.screen();
  const std::string box = s.screen();
  for (const char* row :
       {"│ ┃ Save the release notes", "│ ┃ docs/notes.md", "│ 1 (○) Yes, and don't ask again for Write this session",
        "│ 2 (●) Yes, proceed", "│ 3 (○) No, reject    "})
    EXPECT_NE(box.find(row), std::string::npos) << row << "\n" << box;
  // Turned to once it has been read, y allows.
  ASSERT_NO_FATAL_FAILURE(turn(s));
  ASSERT_TRUE(s.wait_screen("│ 2/3:select | Ctrl+o:always this session | Ctrl+c:cancel")) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait_screen("Permission · Write · allowed")) << s.screen();
  EXPECT_EQ(s.screen().find("┌ permission"), std::string::npos) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  EXPECT_EQ(respond_line(s), R"({"dir":"p2a","payload":{"allow":true,"always":false,"requestId":"w-1"},)"
                             R"("type":"permission.respond","v":"ui/v1"})");
}

// Typing at 8 keys a second while a request comes up mid-word: every letter
// reaches the draft, the "a" of "analyze" does not allow Bash for the
// session, and the box answers once it is turned to. Words typed at a box
// whose deny row is chosen stay words too, and hand the prompt the keys.
TEST_F(PermissionSurface, TypingAtARealRhythmNeverAnswersARequest) {
  const std::string script =
      std::string(HELLO_LINE) + "\n" + R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})" +
      "\n@wait ui.ready\n@file arrive\n" +
      request(R"({"requestId":"b-1","tool":"Bash","summary":"Run the tests","input":{"command":"npm test"}})") +
      "@wait permission.respond\n" + resolved("b-1", "denied") +
      request(R"({"requestId":"b-2","tool":"Bash","summary":"Install deps","input":{"command":"npm install"}})") +
      "@wait permission.respond\n" + resolved("b-2", "denied");
  Session s(script, "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.type_at_pace("pl");
  s.touch("arrive");
  ASSERT_TRUE(s.wait_screen("┌ permission")) << s.screen();
  s.type_at_pace("ease analyze the failing test");
  ASSERT_TRUE(s.wait_screen("❯ please analyze the failing test")) << s.screen();
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  EXPECT_NE(s.screen().find("│ ┃ Run the tests"), std::string::npos) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("n");
  ASSERT_TRUE(s.wait_screen("│ ┃ Install deps")) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("Down");
  ASSERT_TRUE(s.wait_screen("3 (●) No, reject")) << s.screen();
  EXPECT_EQ(s.screen().find("type to"), std::string::npos) << s.screen();
  s.type_at_pace(" use yarn instead");
  ASSERT_TRUE(s.wait_screen("❯ please analyze the failing test use yarn instead")) << s.screen();
  ASSERT_EQ(replies(s).size(), 1u) << s.file("p2a.jsonl");
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return replies(s).size() == 2; })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(replies(s), (std::vector<nlohmann::json>{{{"allow", false}, {"requestId", "b-1"}},
                                                     {{"allow", false}, {"requestId", "b-2"}}}));
}

TEST_F(PermissionSurface, FormFilledWithKeysIsAccepted) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      request(R"({"requestId":"f-1","tool":"McpElicitation","summary":"deploy settings","input":{)"
              R"("serverName":"deployer","message":"Where to?","requestedSchema":{"type":"object","properties":{)"
              R"("env":{"type":"string","title":"Env","enum":["dev","prod"]},)"
              R"("name":{"type":"string","title":"Name"},)"
              R"("replicas":{"type":"integer","title":"Replicas","default":1}},"required":["name","env"]}}})") +
      "@wait permission.respond\n"
      R"({"v":"ui/v1","dir":"a2p","type":"permission.resolved","payload":{"requestId":"f-1","outcome":"accepted"}})"
      "\n";
  Session s(script, "--session", 160, 30);
  ASSERT_TRUE(s.wait_screen("│   Accept form")) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("Down Down Down Enter");  // accepting early names the first missing field
  ASSERT_TRUE(s.wait_screen("MCP form · Env is required")) << s.screen();
  s.keys("Up Up Up Right Right Down Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · editing Name · Enter save")) << s.screen();
  s.keys("-l 'web app'");
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · value saved")) << s.screen();
  s.keys("Enter BSpace 3 Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · value saved")) << s.screen();
  s.keys("Down Enter");
  ASSERT_TRUE(s.wait_screen("MCP elicitation accepted")) << s.screen();
  // The engine settles it: the journal block is rewritten once.
  ASSERT_TRUE(s.wait_screen("Permission · McpElicitation · accepted")) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  EXPECT_EQ(respond_line(s),
            R"({"dir":"p2a","payload":{"allow":true,"always":false,"requestId":"f-1","responseAction":"accept",)"
            R"("updatedInput":{"content":{"env":"prod","name":"web app","replicas":3}}},)"
            R"("type":"permission.respond","v":"ui/v1"})");
}

// A choice shows the value it sets, and saving the last field never lands
// on "Accept form": Enter twice after typing a value does not submit.
TEST_F(PermissionSurface, AFormSubmitsOnlyWhenAcceptIsChosen) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      request(R"({"requestId":"f-3","tool":"McpElicitation","summary":"deploy","input":{"requestedSchema":{)"
              R"("type":"object","properties":{"env":{"type":"string","title":"Environment","enum":["dev","prod"]},)"
              R"("name":{"type":"string","title":"Name"}},"required":["env","name"]}}})");
  Session s(script, "--session", 120, 30);
  ASSERT_TRUE(s.wait_screen("│   Accept form")) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  EXPECT_NE(s.screen().find("▸ Environment *: <required> · ←→ choose"), std::string::npos) << s.screen();
  s.keys("Right");
  ASSERT_TRUE(s.wait_screen("▸ Environment *: dev · ←→ choose")) << s.screen();
  s.keys("Down Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · editing Name · Enter save")) << s.screen();
  s.keys("-l " + shell_quote("web app"));
  s.keys("Enter Enter");
  s.keys("Escape");  // out of the field the second Enter opened again
  ASSERT_TRUE(s.wait_screen("MCP form · edit cancelled")) << s.screen();
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  s.keys("Down Enter");
  ASSERT_TRUE(s.wait_screen("MCP elicitation accepted")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(replies(s),
            (std::vector<nlohmann::json>{{{"allow", true},
                                          {"always", false},
                                          {"requestId", "f-3"},
                                          {"responseAction", "accept"},
                                          {"updatedInput", {{"content", {{"env", "dev"}, {"name", "web app"}}}}}}}));
}

TEST_F(PermissionSurface, TwoQuestionsAnsweredThroughTheReview) {
  const std::string input = kTwoQuestions;
  Session s(two_questions("q-1"), "--session", 160, 30);
  ASSERT_NO_FATAL_FAILURE(turn(s));
  ASSERT_TRUE(s.wait_screen("Enter to select · Tab/Arrow keys to navigate")) << s.screen();
  s.keys("2");
  ASSERT_TRUE(s.wait_screen("question 2/2 · Enter to select · Tab/Arrow · Esc")) << s.screen();
  // Each answer key alone: two in one go would be a word for the prompt.
  s.keys("1");
  ASSERT_TRUE(s.wait_screen("☑ 1. unit")) << s.screen();
  s.keys("2");
  ASSERT_TRUE(s.wait_screen("☑ 2. e2e")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("Review your answers · Enter submit · Esc cancel")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("answer submitted")) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  const std::string answered =
      input.substr(0, input.size() - 1) + R"(,"answers":{"Add tests?":"unit, e2e","Which language?":"Rust"}})";
  const auto sorted = nlohmann::json::parse(answered).dump();
  EXPECT_EQ(respond_line(s),
            R"({"dir":"p2a","payload":{"allow":true,"always":false,"requestId":"q-1","updatedInput":)" + sorted +
                R"(},"type":"permission.respond","v":"ui/v1"})");
}

// Going back from the review shows what the answer holds, and what is
// ticked on screen then is what is sent.
TEST_F(PermissionSurface, GoingBackFromTheReviewShowsAndSendsTheTicks) {
  const std::string input = kTwoQuestions;
  Session s(two_questions("q-2"), "--session", 160, 30);
  ASSERT_TRUE(s.wait_screen("Which language?")) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("2");
  ASSERT_TRUE(s.wait_screen("question 2/2 · Enter to select · Tab/Arrow · Esc")) << s.screen();
  s.keys("1");
  ASSERT_TRUE(s.wait_screen("☑ 1. unit")) << s.screen();
  s.keys("2");
  ASSERT_TRUE(s.wait_screen("☑ 2. e2e")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("→ unit, e2e")) << s.screen();
  s.keys("Left");
  ASSERT_TRUE(s.wait_screen("☑ 2. e2e")) << s.screen();
  EXPECT_NE(s.screen().find("☑ 1. unit"), std::string::npos) << s.screen();
  s.keys("2");  // e2e off
  ASSERT_TRUE(s.wait_screen("□ 2. e2e")) << s.screen();
  s.keys("Tab");  // back to the review without Enter
  ASSERT_TRUE(s.wait_screen_without("→ unit ", "→ unit, e2e")) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("answer submitted")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  ASSERT_EQ(replies(s).size(), 1u);
  EXPECT_EQ(replies(s)[0]["updatedInput"]["answers"],
            (nlohmann::json{{"Add tests?", "unit"}, {"Which language?", "Rust"}}));
}

// Esc is the way out the hints name: out of a field being edited, then out
// of the form, then out of the URL request queued behind it.
TEST_F(PermissionSurface, EscCancelsAFormBeingEditedThenAUrlRequest) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      request(R"({"requestId":"f-2","tool":"McpElicitation","summary":"name it","input":{)"
              R"("requestedSchema":{"type":"object","properties":{"name":{"type":"string","title":"Name"}}}}})") +
      request(R"({"requestId":"u-2","tool":"McpElicitation","summary":"sign in",)"
              R"("input":{"mode":"url","url":"https://example.com/login"}})");
  Session s(script, "--session", 120, 30);
  ASSERT_TRUE(s.wait_screen("│   Accept form")) << s.screen();
  ASSERT_NO_FATAL_FAILURE(turn(s));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · editing Name · Enter save")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("MCP form · edit cancelled")) << s.screen();
  s.keys("Escape");
  // The request behind it waits for its own turn.
  ASSERT_NO_FATAL_FAILURE(turn(s));
  ASSERT_TRUE(s.wait_screen("Enter choose · y copy URL · Esc cancel")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("MCP elicitation canceled")) << s.screen();
  EXPECT_EQ(s.screen().find("┌ MCP input"), std::string::npos) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  std::vector<nlohmann::json> replies;
  for (const auto& j : s.p2a())
    if (j.value("type", "") == "permission.respond") replies.push_back(j["payload"]);
  const auto cancel = [](const char* id) {
    return nlohmann::json{{"requestId", id}, {"allow", false}, {"always", false}, {"responseAction", "cancel"}};
  };
  EXPECT_EQ(replies, (std::vector<nlohmann::json>{cancel("f-2"), cancel("u-2")}));
}

TEST_F(PermissionSurface, CtrlQTwiceQuitsWhileAUrlRequestWaits) {
  const std::string script =
      std::string(HELLO_LINE) + "\n@wait ui.ready\n" +
      request(R"({"requestId":"u-1","tool":"McpElicitation","summary":"sign in",)"
              R"("input":{"mode":"url","url":"https://example.com/login","message":"Sign in"}})");
  Session s(script, "--session", 160, 30);
  ASSERT_TRUE(s.wait_screen("┌ MCP input")) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}

namespace {

using nlohmann::json;

const json kPush = test_support::bash_request("p-1", "Push the branch", "git push --force origin main");
const json kBuild = test_support::bash_request("p-2", "Rebuild", "rm -rf build && make");
const json kDelete = test_support::delete_question("q-9");

// The engine greets, then sends `requests` once the test touches "arrive".
std::string arriving(const std::vector<json>& requests) {
  std::string out = greeted() + "@file arrive\n";
  for (const json& r : requests) out += ev("permission.request", r);
  return out;
}

// Named keys one at a time, at the typing rhythm.
void press_at_pace(const Session& s, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    s.keys(k);
    std::this_thread::sleep_for(125ms);
  }
}

// The user types `before`, the request comes up and its box shows.
void type_until_the_box_shows(const Session& s, const std::string& before, const std::string& box = "┌ permission") {
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.type_at_pace(before);
  s.touch("arrive");
  ASSERT_TRUE(s.wait_screen(box)) << s.screen();
}

std::vector<std::string> prompts_sent(const Session& s) {
  std::vector<std::string> out;
  for (const auto& j : s.p2a())
    if (j.value("type", "") == "session.prompt") out.push_back(j["payload"].value("text", ""));
  return out;
}

}  // namespace

// Words meant for the prompt answer no request, whatever their first letter
// and however the user pauses: a sentence resumed after a pause, a word at a
// box that has waited, "A" with two requests waiting, a digit at a question.
TEST_F(PermissionSurface, WordsAtARealRhythmAnswerNothing) {
  struct Case {
    const char* name;
    std::vector<json> requests;
    const char* box;
    const char* before;  // typed before the request comes up
    const char* after;   // typed as it shows
    std::chrono::milliseconds pause;
    const char* rest;
  };
  const Case cases[] = {
      {"a sentence resumed after a pause",
       {kPush},
       "┌ permission",
       "next, look at ",
       "the parser, ",
       1500ms,
       "and fix it"},
      {"two requests waiting", {kPush, kBuild}, "┌ permission · 1/2", "", "", 2000ms, "A better idea"},
      {"a question", {kDelete}, "┌ question", "", "", 2000ms, "1 more thing: keep the seeds"},
      {"a box that waited", {kPush}, "┌ permission", "", "", 2000ms, "add a regression test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving(c.requests), "--session", 100, 30);
    ASSERT_NO_FATAL_FAILURE(type_until_the_box_shows(s, c.before, c.box));
    s.type_at_pace(c.after);
    std::this_thread::sleep_for(c.pause);
    s.type_at_pace(c.rest);
    ASSERT_TRUE(s.wait_screen("❯ " + std::string(c.before) + c.after + c.rest)) << s.screen();
    EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
    EXPECT_NE(s.screen().find(c.box), std::string::npos) << s.screen();
    s.quit();
    s.expect_terminal_restored();
  }
}

// Enter right after typing sends the prompt; a second Enter after a pause
// answers nothing either.
TEST_F(PermissionSurface, EnterAfterTypingSendsThePrompt) {
  Session s(arriving({kBuild}), "--session", 100, 30);
  ASSERT_NO_FATAL_FAILURE(type_until_the_box_shows(s, "please analyze"));
  s.type_at_pace(" the failing test");
  s.keys("Enter");
  ASSERT_TRUE(s.wait([&] { return !prompts_sent(s).empty(); })) << s.screen();
  EXPECT_EQ(prompts_sent(s), std::vector<std::string>{"please analyze the failing test"});
  std::this_thread::sleep_for(1500ms);
  s.keys("Enter");
  s.type_at_pace("x");
  ASSERT_TRUE(s.wait_screen("❯ x")) << s.screen();
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  EXPECT_NE(s.screen().find("┌ permission"), std::string::npos) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

// While a box waits, Home and the arrows move the prompt's caret: a typo is
// fixed where it is.
TEST_F(PermissionSurface, ATypoIsFixedInThePromptWhileABoxWaits) {
  Session s(arriving({kPush}), "--session", 100, 30);
  ASSERT_NO_FATAL_FAILURE(type_until_the_box_shows(s, "chek"));
  s.type_at_pace(" the logs");
  press_at_pace(s, {"Home", "Right", "Right", "Right"});
  s.type_at_pace("c");
  ASSERT_TRUE(s.wait_screen("❯ check the logs")) << s.screen();
  press_at_pace(s, {"End", "C-w"});
  ASSERT_TRUE(s.wait_screen_without("❯ check the", "logs")) << s.screen();
  EXPECT_TRUE(replies(s).empty()) << s.file("p2a.jsonl");
  s.quit();
  s.expect_terminal_restored();
}

// The deliberate ways still answer with one key more at most.
TEST_F(PermissionSurface, DeliberateKeysAnswer) {
  struct Case {
    const char* name;
    const char* before;
    std::function<void(const Session&)> answer;
    json reply;
  };
  const json deny{{"allow", false}, {"requestId", "p-1"}};
  const Case cases[] = {
      {"Tab, then n alone", "",
       [](const Session& s) {
         turn(s);
         s.keys("n");
       },
       deny},
      {"Tab, then y",
       "fix ",
       [](const Session& s) {
         turn(s);
         s.keys("y");
       },
       {{"allow", true}, {"always", false}, {"requestId", "p-1"}}},
      {"Tab, then Enter on the row chosen", "",
       [](const Session& s) {
         turn(s);
         s.keys("Down");
         ASSERT_TRUE(s.wait_screen("3 (●) No, reject")) << s.screen();
         s.keys("Enter");
       },
       deny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(arriving({kPush}), "--session", 100, 30);
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    s.type_at_pace(c.before);
    s.touch("arrive");
    ASSERT_TRUE(s.wait_screen("┌ permission")) << s.screen();
    c.answer(s);
    ASSERT_TRUE(s.wait([&] { return !replies(s).empty(); })) << s.screen();
    EXPECT_EQ(replies(s), std::vector<json>{c.reply});
    EXPECT_NE(s.screen().find("❯ " + std::string(c.before)), std::string::npos) << s.screen();
    s.quit();
    s.expect_terminal_restored();
  }
}
