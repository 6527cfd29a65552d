// Permission requests answered in a real terminal: a tool request shown in
// its box and allowed, words typed at a real rhythm while requests come up,
// a form filled in and accepted, a question set answered through its review
// step, and the quit chord while a URL request waits. The engine records the
// exact replies.

#include "support/p2a_capture.hpp"
#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class PermissionSurface : public TuiTest {};

// The box says this while its answer keys wait (typing, or the box just came up).
const char* const kHeld = "typing goes to the prompt";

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
         request(R"({"requestId":")" + id + R"(","tool":"AskUserQuestion","summary":"pick","input":)" +
                 kTwoQuestions + "}");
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
       {"│ Save the release notes", "│ docs/notes.md", "│ 1 (○) Yes, and don't ask again for Write this session",
        "│ 2 (●) Yes, proceed", "│ 3 (○) No, reject    "})
    EXPECT_NE(box.find(row), std::string::npos) << row << "\n" << box;
  // Keys pressed as the box comes up are not answers; once it has been read, y allows.
  ASSERT_TRUE(s.wait_screen_without("│ 2/3:select | Ctrl+o:always this session | Ctrl+c:cancel", kHeld)) << s.screen();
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
// session, and only a key pressed after a pause answers. Words typed into a
// box whose deny row is chosen stay words too.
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
  EXPECT_NE(s.screen().find("│ Run the tests"), std::string::npos) << s.screen();
  ASSERT_TRUE(s.wait_screen_without("│ Run the tests", kHeld)) << s.screen();
  s.keys("n");
  ASSERT_TRUE(s.wait_screen_without("│ Install deps", kHeld)) << s.screen();
  s.keys("Down");
  ASSERT_TRUE(s.wait_screen("3 (●) No, reject")) << s.screen();
  EXPECT_EQ(s.screen().find("type to"), std::string::npos) << s.screen();
  s.type_at_pace(" use yarn instead");
  ASSERT_TRUE(s.wait_screen("❯ please analyze the failing test use yarn instead")) << s.screen();
  ASSERT_EQ(replies(s).size(), 1u) << s.file("p2a.jsonl");
  ASSERT_TRUE(s.wait_screen_without("│ Install deps", kHeld)) << s.screen();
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
  ASSERT_TRUE(s.wait_screen_without("│   Accept form", kHeld)) << s.screen();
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
  ASSERT_TRUE(s.wait_screen_without("│   Accept form", kHeld)) << s.screen();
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
  ASSERT_TRUE(s.wait_screen_without("Enter to select · Tab/Arrow keys to navigate", kHeld)) << s.screen();
  s.keys("2");
  ASSERT_TRUE(s.wait_screen("question 2/2 · Enter to select · Tab/Arrow · Esc")) << s.screen();
  s.keys("1 2 Enter");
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
  // A key pressed as the box comes up is not an answer: press 2 until it is.
  ASSERT_TRUE(s.wait([&] {
    s.keys("2");
    return s.wait_screen("question 2/2 · Enter to select · Tab/Arrow · Esc", 5s);
  })) << s.screen();
  s.keys("1 2 Enter");
  ASSERT_TRUE(s.wait_screen("→ unit, e2e")) << s.screen();
  s.keys("Left");
  ASSERT_TRUE(s.wait_screen("☑ 2. e2e")) << s.screen();
  EXPECT_NE(s.screen().find("☑ 1. unit"), std::string::npos) << s.screen();
  s.keys("2 Tab");  // e2e off, back to the review without Enter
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
  ASSERT_TRUE(s.wait_screen_without("│   Accept form", kHeld)) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("MCP form · editing Name · Enter save")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen("MCP form · edit cancelled")) << s.screen();
  s.keys("Escape");
  ASSERT_TRUE(s.wait_screen_without("Enter choose · y copy URL · Esc cancel", kHeld)) << s.screen();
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
  ASSERT_TRUE(s.wait_screen("MCP input · ↑↓ navigate · Enter edit/accept · Esc cancel")) << s.screen();
  s.keys("C-q C-q");
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
}
