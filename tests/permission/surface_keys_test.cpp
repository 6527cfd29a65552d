// The surface's keys and pastes for every kind of request, on a frozen clock.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/model_fixture.hpp"
#include "support/request_box.hpp"
#include "termui/events.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyEvent;
using termui::KeyModifiers;

namespace {

// Drives the permission surface with key events and pastes, for tool permissions, question sets,
// MCP forms and MCP URL requests. A `Surface` puts one request up in a model with a frozen clock;
// its `press` feeds keys to `permission::handle_key` and collects the payload of each reply, so
// the tests can tell a key that answers from one that only moves or edits. Cursor, ticks, drafts
// and status are read from the model between presses, and the order of the keys is the point of
// most sequences. Pastes go through `handle_paste`, whose result says whether a field took the
// text.
KeyEvent ch(char32_t c, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode::Char(c), mods}; }
KeyEvent key(Key k, KeyModifiers mods = KeyModifiers::None) { return KeyEvent{KeyCode(k), mods}; }
const KeyEvent kEnter = key(Key::Enter);
const KeyEvent kEsc = key(Key::Esc);
const KeyEvent kUp = key(Key::Up);
const KeyEvent kDown = key(Key::Down);

// A model with one request up and turned to, and the payloads
// of the replies its keys produce.
struct Surface {
  model::AppModel m = frozen_model();
  // Stays empty as long as no key has answered, which is how the tests show that a key sent
  // nothing.
  std::vector<json> sent;

  // The request's own keys are written over `extra`, so `extra` can add keys but not change these
  // four.
  explicit Surface(const char* tool, json input = nullptr, json extra = json::object()) {
    extra["requestId"] = "r1";
    extra["tool"] = tool;
    extra["summary"] = "s";
    extra["input"] = std::move(input);
    m.apply_a2p("permission.request", extra);
    // Shown a while and turned to.
    m.screen = Screen::Session;
    // The clock stands still, so the model has to be made to look as if the box had been up for
    // some time. Without that, a key could come too early to count, as the promoted form further
    // down shows.
    test_support::box_shown_a_while(m);
    m.permission_has_keys = true;
    m.ensure_permission_surface();
  }
  // Keys go in one at a time, each seeing the state the one before left. A key that gives no reply
  // line adds nothing to `sent`.
  void press(std::initializer_list<KeyEvent> keys) {
    for (const KeyEvent& k : keys)
      if (const auto line = permission::handle_key(m, k)) sent.push_back(json::parse(*line)["payload"]);
  }
  // Sends one key per byte, so the text has to be ASCII; a longer UTF-8 character would arrive in
  // pieces.
  void type(std::string_view text) {
    for (const char c : text) press({ch(static_cast<char32_t>(c))});
  }
};

// "Other" follows the options, so it is row 2 of "Lang?" and row 1 of "Test?". Only the first
// question can be made multi-select.
json two_questions(bool multi_first = false) {
  json first{{"question", "Lang?"}, {"options", {{{"label", "C"}}, {{"label", "Go"}}}}};
  if (multi_first) first["multiSelect"] = true;
  return {{"questions", {first, {{"question", "Test?"}, {"options", {{{"label", "yes"}}}}}}}};
}

// By default A and B are rows 0 and 1, and "Other" is row 2.
json one_question(json options = {{{"label", "A"}}, {{"label", "B"}}}) {
  return {{"questions", {{{"question", "Q?"}, {"options", std::move(options)}}}}};
}

}  // namespace

// A printable key no row takes only shows the box's keys: it types nothing
// and the box keeps the keys. Which keys a row takes is what decides
// whether a key waits to see if it starts a word.
TEST(SurfaceKeys, APrintableKeyNoRowTakesOnlyShowsTheBoxsKeys) {
  struct Case {
    const char* name;
    const char* tool;
    json input;
    std::size_t cursor;
    char32_t c;
    bool takes;
    // Null for a key no row takes means the status must not change: 4 on a question with three
    // rows is ignored without a hint.
    const char* status;  // when no row takes it
  };
  const char* const tool_hint = "resolve permission · 1/3:select · Ctrl+o:always this session · Ctrl+c:cancel";
  const char* const question_hint = "Enter to select · Tab/Arrow to navigate · Esc to cancel";
  const char* const form_hint = "MCP form · ↑↓ navigate · Enter edit/accept · Esc cancel";
  const json multi = {{"questions", {{{"question", "Q?"}, {"multiSelect", true}, {"options", {{{"label", "A"}}}}}}}};
  // One field, so row 0 is the field, row 1 is Accept and row 2 is Decline.
  const json form = {{"requestedSchema", {{"properties", {{"name", {{"type", "string"}}}}}}}};
  const json url = {{"mode", "url"}, {"url", "https://x.test"}};
  const Case cases[] = {
      {"tool y", "Bash", nullptr, 1, U'y', true, nullptr},
      {"tool j", "Bash", nullptr, 1, U'j', true, nullptr},
      {"tool x", "Bash", nullptr, 1, U'x', false, tool_hint},
      {"tool Space", "Bash", nullptr, 1, U' ', false, tool_hint},
      {"tool ! with nothing queued", "Bash", nullptr, 1, U'!', false, tool_hint},
      {"tool 4", "Bash", nullptr, 1, U'4', false, nullptr},
      {"question 1", "AskUserQuestion", one_question(), 0, U'1', true, nullptr},
      {"question 3 (Other)", "AskUserQuestion", one_question(), 0, U'3', true, nullptr},
      {"question 4", "AskUserQuestion", one_question(), 0, U'4', false, nullptr},
      {"question y", "AskUserQuestion", one_question(), 0, U'y', false, question_hint},
      {"question Space", "AskUserQuestion", one_question(), 0, U' ', false, question_hint},
      {"multi-select Space", "AskUserQuestion", multi, 0, U' ', true, nullptr},
      {"multi-select 1", "AskUserQuestion", multi, 0, U'1', true, nullptr},
      {"form Space on a field", "McpElicitation", form, 0, U' ', true, nullptr},
      {"form Space on Accept", "McpElicitation", form, 1, U' ', false, form_hint},
      {"form Space on Decline", "McpElicitation", form, 2, U' ', false, form_hint},
      {"form b", "McpElicitation", form, 0, U'b', false, form_hint},
      {"URL y", "McpElicitation", url, 0, U'y', true, nullptr},
      {"URL k", "McpElicitation", url, 0, U'k', false, "MCP URL · Enter accept/decline · y copy URL · Esc cancel"},
  };
  for (const Case& c : cases) {
    Surface s(c.tool, c.input);
    // Text already in the prompt shows whether a key slips through to it.
    s.m.set_input_full("ab");
    s.m.permission_cursor = c.cursor;
    const KeyEvent k = ch(c.c, c.c >= U'A' && c.c <= U'Z' ? KeyModifiers::Shift : KeyModifiers::None);
    // Asked before the key is pressed, as the answer depends on the kind of request and on the row
    // under the cursor.
    EXPECT_EQ(permission::row_takes(s.m, k), c.takes) << c.name;
    if (c.takes) continue;
    // Kept for the cases without an expected status, where the old one has to survive the key.
    const std::string before = s.m.status;
    s.press({k});
    EXPECT_EQ(s.m.input, "ab") << c.name;
    EXPECT_TRUE(s.m.permission_has_keys) << c.name;
    EXPECT_EQ(s.m.permission_cursor, c.cursor) << c.name;
    EXPECT_FALSE(s.m.permission_custom_active || s.m.permission_form_editing) << c.name;
    EXPECT_TRUE(s.m.permission_multi_selected.empty()) << c.name;
    EXPECT_EQ(s.m.status, c.status ? std::string(c.status) : before) << c.name;
    EXPECT_TRUE(s.sent.empty()) << c.name;
  }
}

TEST(SurfaceKeys, ToolCursorStartsOnAllowOnce) {
  struct Case {
    const char* name;
    // 0 is "always", 1 "once" and 2 "deny", numbered as if the "always" row were there.
    std::optional<std::uint8_t> remembered;
    bool hint;
    std::size_t cursor;
  };
  // A remembered "always" is not put under the cursor: it starts on "once", row 1, so that a quick
  // Enter grants no more than one use. A remembered "deny" is kept. Without the "always" row the
  // others move up by one, and "once" is row 0.
  const Case cases[] = {
      {"nothing remembered", std::nullopt, true, 1},
      {"always remembered", 0, true, 1},
      {"once remembered", 1, true, 1},
      {"deny remembered", 2, true, 2},
      {"no always row", 0, false, 0},
  };
  for (const Case& c : cases) {
    model::AppModel m = frozen_model();
    m.permission_sticky_choice = c.remembered;
    m.apply_a2p("permission.request", {{"requestId", "a"}, {"tool", "Bash"}, {"alwaysAllowHint", c.hint}});
    EXPECT_EQ(m.permission_cursor, c.cursor) << c.name;
    // The same on promotion.
    m.apply_a2p("permission.request", {{"requestId", "b"}, {"tool", "Bash"}, {"alwaysAllowHint", c.hint}});
    // The second request waited behind the first; resolving "a" brings up "b", and the cursor has
    // to be worked out anew for it.
    m.apply_a2p("permission.resolved", {{"requestId", "a"}, {"outcome", "allowed"}});
    EXPECT_EQ(m.permission_cursor, c.cursor) << c.name;
  }
  Surface s("Bash");
  s.press({kEnter});
  EXPECT_EQ(s.sent.at(0), (json{{"allow", true}, {"always", false}, {"requestId", "r1"}}));
}

// Painted as a tool permission, so keyed as one: the keys its box names work,
// and the cursor starts on "allow once" as for any tool.
TEST(SurfaceKeys, AQuestionSetWithoutQuestionsIsAnsweredLikeATool) {
  // No input, an empty list and a value that is no list all count as having no questions.
  for (const json& input : {json(nullptr), json{{"questions", json::array()}}, json{{"questions", "x"}}}) {
    Surface s("AskUserQuestion", input);
    EXPECT_EQ(s.m.permission_cursor, 1u) << input;
    EXPECT_EQ(s.m.status, "permission · AskUserQuestion · y/a/n · Ctrl+p prompt") << input;
    s.press({ch('y')});
    ASSERT_EQ(s.sent.size(), 1u) << input;
    EXPECT_EQ(s.sent[0], (json{{"allow", true}, {"always", false}, {"requestId", "r1"}}));
  }
  Surface c("AskUserQuestion");
  // Ctrl+C denies here as it does for a tool, and the reply carries no `always`.
  c.press({ch('c', KeyModifiers::Ctrl)});
  EXPECT_EQ(c.sent.at(0), (json{{"allow", false}, {"requestId", "r1"}}));
}

TEST(SurfaceKeys, OnlyARequestsOwnBlockMakesItADuplicate) {
  model::AppModel m = frozen_model();
  m.push_system("hello");
  // The request reuses the id of an ordinary system block. If the search for duplicates looked at
  // every block, this request would be dropped.
  const std::string taken = m.blocks.back().id;
  m.apply_a2p("permission.request", {{"requestId", taken}, {"tool", "Bash"}});
  ASSERT_TRUE(m.pending_permission);
  EXPECT_EQ(m.pending_permission->request_id, taken);
}

TEST(SurfaceKeys, QuestionAnsweredThroughTheOtherEditor) {
  Surface s("AskUserQuestion", one_question());
  s.press({kDown, kDown, kDown});
  EXPECT_EQ(s.m.permission_cursor, 2u);  // "Other", no wrap
  s.press({ch('4')});
  EXPECT_EQ(s.m.permission_cursor, 2u);  // past the rows: nothing
  s.press({kEnter});
  EXPECT_TRUE(s.m.permission_custom_active);
  // Enter on an empty text keeps the editor open and says so, rather than sending an empty answer.
  s.press({kEnter});
  EXPECT_EQ(s.m.status, "Other answer cannot be empty · Esc back");
  s.press({key(Key::Backspace)});  // nothing to remove
  s.type("mine!");
  // Backspace takes the "!", Alt+x types nothing, and Ctrl+U clears the rest.
  s.press({key(Key::Backspace), ch('x', KeyModifiers::Alt), ch('u', KeyModifiers::Ctrl)});
  EXPECT_EQ(s.m.permission_custom_answer, "");
  EXPECT_EQ(s.m.status, "Other · type answer · Enter submit · Esc back");
  s.type("Mine");
  s.press({ch('c', KeyModifiers::Ctrl)});  // not an answer, not a decline
  EXPECT_TRUE(s.sent.empty());
  // Inside the editor Esc only goes back to the rows; it declines nothing and keeps the text.
  s.press({kEsc});
  EXPECT_FALSE(s.m.permission_custom_active);
  EXPECT_EQ(s.m.status, "Other selected · Enter submit · type to edit · Esc decline");
  s.press({kEnter});  // the kept text answers
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["updatedInput"]["answers"], (json{{"Q?", "Mine"}}));
}

TEST(SurfaceKeys, QuestionDigitsSpaceAndEsc) {
  Surface single("AskUserQuestion", one_question());
  single.press({ch(' ')});
  EXPECT_EQ(single.m.status, "Enter to select · Tab/Arrow to navigate · Esc to cancel");  // no row takes it
  EXPECT_EQ(single.m.input, "");
  // On a single-select question a digit chooses and answers in one go.
  single.press({ch('2')});
  ASSERT_EQ(single.sent.size(), 1u);
  EXPECT_EQ(single.sent[0]["updatedInput"]["answers"], (json{{"Q?", "B"}}));

  // No options: "Other" is row 0; 1 opens it, 2 does nothing.
  Surface bare("AskUserQuestion", {{"questions", {{{"question", "Why?"}}}}});
  bare.press({ch('2')});
  EXPECT_FALSE(bare.m.permission_custom_active);
  bare.press({ch('1')});
  EXPECT_TRUE(bare.m.permission_custom_active);

  Surface multi("AskUserQuestion", two_questions(true));
  // The digit ticks row 1 and takes the cursor there, which is why one Up and Space then tick row
  // 0.
  multi.press({ch('2'), kUp, ch(' ')});
  EXPECT_EQ(multi.m.permission_multi_selected, (std::unordered_set<std::size_t>{0, 1}));
  EXPECT_TRUE(multi.sent.empty());
  multi.press({ch(' ')});
  EXPECT_EQ(multi.m.permission_multi_selected, (std::unordered_set<std::size_t>{1}));
  multi.press({kDown, kDown, ch(' ')});  // blank Other: the editor opens and ticks it
  EXPECT_TRUE(multi.m.permission_custom_active);
  EXPECT_EQ(multi.m.permission_multi_selected, (std::unordered_set<std::size_t>{1, 2}));
  multi.type("Rust");
  multi.press({kEnter});
  // The options come first in row order and the typed text last, as "Other" is the last row.
  EXPECT_EQ(*multi.m.permission_answers.at("Lang?"), "Go, Rust");
  EXPECT_EQ(multi.m.permission_question_index, 1u);
  EXPECT_EQ(multi.m.status, "question 2/2 · Enter to select · Tab/Arrow · Esc");

  Surface declined("AskUserQuestion", two_questions());
  // Esc on a question row declines the whole set, not just the question.
  declined.press({kEsc});
  EXPECT_EQ(declined.sent.at(0), (json{{"allow", false}, {"requestId", "r1"}}));
}

TEST(SurfaceKeys, QuestionTabsAndTheReviewStep) {
  Surface s("AskUserQuestion", two_questions(true));
  // Leaves the ticked question with Tab, not Enter; the reply at the end must still hold "C".
  s.press({ch('1'), key(Key::Tab)});
  EXPECT_EQ(s.m.permission_question_index, 1u);
  EXPECT_TRUE(s.m.permission_multi_selected.empty());  // ticks stay with their question
  s.press({key(Key::BackTab, KeyModifiers::Shift)});
  EXPECT_EQ(s.m.permission_question_index, 0u);
  EXPECT_EQ(s.m.permission_multi_selected, (std::unordered_set<std::size_t>{0}));  // and come back with it
  // Left on the first question stays there. If it went round, the two Rights would end on question
  // 1 instead of the review step at 2.
  s.press({key(Key::Left), key(Key::Right), key(Key::Right)});
  EXPECT_EQ(s.m.permission_question_index, 2u);  // the review step
  s.press({key(Key::Home)});
  EXPECT_EQ(s.m.status, "Review · Enter submit · 2/Esc cancel");
  // From the review step Tab returns to the last question and does not start over at the first.
  s.press({key(Key::Tab)});
  EXPECT_EQ(s.m.permission_question_index, 1u);
  s.press({kEnter});  // "yes" for the last question
  EXPECT_EQ(s.m.status, "Review your answers · Enter submit · Esc cancel");
  // Down and Up come back to the submit row, which Enter then takes.
  s.press({kDown, kUp, kEnter});
  ASSERT_EQ(s.sent.size(), 1u);
  // What was ticked is sent, though the question was left with Tab.
  EXPECT_EQ(s.sent[0]["updatedInput"]["answers"], (json{{"Lang?", "C"}, {"Test?", "yes"}}));
  // The questions are sent back exactly as they came.
  EXPECT_EQ(s.sent[0]["updatedInput"]["questions"], two_questions(true)["questions"]);

  Surface d("AskUserQuestion", two_questions());
  // After two answers the second row of the review is the cancel row, and it declines the whole
  // set.
  d.press({kEnter, kEnter, kDown, kEnter});
  EXPECT_EQ(d.sent.at(0), (json{{"allow", false}, {"requestId", "r1"}}));
  Surface one("AskUserQuestion", two_questions());
  one.press({kEnter, kEnter, ch('1')});
  EXPECT_EQ(one.sent.at(0)["updatedInput"]["answers"], (json{{"Lang?", "C"}, {"Test?", "yes"}}));

  // A single question has no review step to tab into.
  Surface single("AskUserQuestion", one_question());
  single.press({key(Key::Tab), key(Key::Right)});
  EXPECT_EQ(single.m.permission_question_index, 0u);
}

// What is ticked on screen is what is sent: leaving a question keeps its
// ticks as its answer, and coming back to it shows them again.
TEST(SurfaceKeys, AQuestionShowsAndSendsWhatIsTicked) {
  const json input{{"questions",
                    {{{"question", "Lang?"}, {"options", {{{"label", "C"}}, {{"label", "Go"}}}}},
                     {{"question", "Tests?"},
                      {"multiSelect", true},
                      {"options", {{{"label", "unit"}}, {{"label", "e2e"}}, {{"label", "lint"}}}}}}}};
  using Ticks = std::unordered_set<std::size_t>;
  Surface s("AskUserQuestion", input);
  // The first "2" answers the single-select question and moves on, so the next two digits already
  // tick rows of "Tests?".
  s.press({ch('2'), ch('1'), ch('2'), kEnter});  // Go; unit and e2e, then the review
  ASSERT_EQ(s.m.permission_question_index, 2u);
  s.press({key(Key::Left)});
  EXPECT_EQ(s.m.permission_multi_selected, (Ticks{0, 1}));
  // Digits toggle: "2" takes e2e away and "3" adds lint, leaving "unit, lint". Tab on the last
  // question leads to the review.
  s.press({ch('2'), ch('3'), key(Key::Tab)});  // back to the review without Enter
  EXPECT_EQ(*s.m.permission_answers.at("Tests?"), "unit, lint");
  s.press({key(Key::BackTab), key(Key::BackTab)});
  EXPECT_EQ(s.m.permission_question_index, 0u);
  EXPECT_EQ(s.m.permission_cursor, 1u);  // on the answer given
  s.press({key(Key::Tab)});
  EXPECT_EQ(s.m.permission_multi_selected, (Ticks{0, 2}));
  // Both remaining ticks are taken away. The stored answer has to go with them, or "unit, lint"
  // would be sent for a question that shows nothing ticked.
  s.press({ch('1'), ch('3'), key(Key::Tab)});  // nothing ticked: no answer
  EXPECT_FALSE(s.m.permission_answers.contains("Tests?"));
  s.press({key(Key::Left)});
  EXPECT_TRUE(s.m.permission_multi_selected.empty());
  s.press({ch('3'), kEnter});
  ASSERT_EQ(s.m.permission_question_index, 2u);
  // Brought up again from the review, the last question shows its ticks.
  s.m.apply_a2p("permission.request", {{"requestId", "r2"}, {"tool", "Bash"}});
  EXPECT_EQ(s.m.permission_question_index, 1u);
  EXPECT_EQ(s.m.permission_multi_selected, (Ticks{2}));
  // The first Enter goes from the question to the review and the second submits. The new request
  // waits behind this one, so only one reply is sent.
  s.press({kEnter, kEnter});
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["updatedInput"]["answers"], (json{{"Lang?", "Go"}, {"Tests?", "lint"}}));

  // A single-select question typed "Other" comes back with its text.
  Surface o("AskUserQuestion", two_questions());
  o.press({ch('3')});
  o.type("Zig");
  // Enter stores the text and moves on; Left comes back, and both the cursor and the text are
  // restored from the stored answer.
  o.press({kEnter, key(Key::Left)});
  EXPECT_EQ(o.m.permission_cursor, 2u);
  EXPECT_EQ(o.m.permission_custom_answer, "Zig");
}

// A form submits only on its own row: saving the last field stays on it,
// and a choice shows the very value it sets.
TEST(SurfaceKeys, FormSubmitsOnlyWhenAcceptIsChosen) {
  // Row 0 is "env", row 1 "name" and row 2 Accept: the JSON library keeps properties sorted by
  // key.
  const json input{{"requestedSchema",
                    {{"required", {"env", "name"}},
                     {"properties",
                      {{"env", {{"type", "string"}, {"title", "Env"}, {"enum", {"dev", "prod", "qa"}}}},
                       {"name", {{"type", "string"}, {"title", "Name"}}}}}}}};
  Surface s("McpElicitation", input);
  // Looked up again on each call, so it gives the value after the latest key.
  const auto env = [&] { return *s.m.permission_form_values.at("env"); };
  s.press({key(Key::Left)});  // nothing chosen: either arrow takes the first
  EXPECT_EQ(env(), "dev");
  // From "dev" two Rights reach "qa", and the third stays there, as the choices do not go round.
  s.press({key(Key::Right), key(Key::Right), key(Key::Right)});
  EXPECT_EQ(env(), "qa");
  // Enter on a choice leaves the cursor on its row, so the next Down reaches "name".
  s.press({key(Key::Left), kEnter});  // Enter keeps the value shown
  EXPECT_EQ(env(), "prod");
  s.press({kDown, kEnter});
  s.type("web");
  s.press({kEnter});
  EXPECT_EQ(s.m.status, "MCP form · value saved");
  EXPECT_EQ(s.m.permission_cursor, 1u);
  s.press({kEnter});  // the second Enter edits again; it does not accept
  EXPECT_TRUE(s.m.permission_form_editing);
  EXPECT_TRUE(s.sent.empty());
  // Esc closes the editor and keeps the saved "web"; Down then reaches Accept, the row that
  // submits.
  s.press({kEsc, kDown, kEnter});
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0]["updatedInput"]["content"], (json{{"env", "prod"}, {"name", "web"}}));

  Surface t("McpElicitation", input);
  // Enter on a choice with nothing chosen sets the first value, the one on show.
  t.press({kEnter});
  EXPECT_EQ(*t.m.permission_form_values.at("env"), "dev");
}

TEST(SurfaceKeys, UrlRequests) {
  const json url{{"mode", "url"}, {"url", "https://example.com/auth"}};
  Surface s("McpElicitation", url);
  s.press({key(Key::Home)});
  EXPECT_EQ(s.m.status, "MCP URL · Enter accept/decline · y copy URL · Esc cancel");
  // Ctrl+C does not answer a URL request; it only brings the hint back.
  s.press({ch('c', KeyModifiers::Ctrl)});
  EXPECT_EQ(s.m.status, "MCP URL · Enter accept/decline · y copy URL · Esc cancel");
  EXPECT_TRUE(s.sent.empty());
  s.press({key(Key::Right), kEnter});
  EXPECT_EQ(s.sent.at(0),
            (json{{"allow", false}, {"always", false}, {"requestId", "r1"}, {"responseAction", "decline"}}));

  Surface a("McpElicitation", url);
  a.press({kDown, kUp, kEnter});
  EXPECT_EQ(a.sent.at(0),
            (json{{"allow", true}, {"always", false}, {"requestId", "r1"}, {"responseAction", "accept"}}));
  Surface c("McpElicitation", url);
  // Esc sends "cancel", which the reply keeps apart from the "decline" of the second row.
  c.press({kEsc});
  EXPECT_EQ(c.sent.at(0)["responseAction"], "cancel");
}

TEST(SurfaceKeys, FormFilledAndSubmitted) {
  // Sorted by key, the fields are age, color, name and ok on rows 0 to 3, with Accept on row 4.
  const json input{{"requestedSchema",
                    {{"properties",
                      {{"age", {{"type", "integer"}, {"title", "Age"}}},
                       {"color", {{"type", "string"}, {"enum", {"red", "blue"}}}},
                       {"name", {{"type", "string"}, {"title", "Name"}, {"default", "Ada"}}},
                       {"ok", {{"type", "boolean"}}}}},
                     {"required", {"age", "name"}}}}};
  Surface s("McpElicitation", input);
  s.press({key(Key::Home)});
  EXPECT_EQ(s.m.status, "MCP form · ↑↓ navigate · Enter edit/accept · Esc cancel");
  s.press({key(Key::Right), kEnter});  // no options on a number field; Enter edits
  EXPECT_EQ(s.m.status, "MCP form · editing Age · Enter save");
  // Any character can be typed into a number field; it is checked on saving. "4x" is refused with
  // the editor still open, so one Backspace and Enter are enough to save 4.
  s.type("4x");
  s.press({kEnter});
  EXPECT_EQ(s.m.status, "MCP form · Age must be an integer");
  s.press({key(Key::Backspace), kEnter});
  EXPECT_EQ(s.m.status, "MCP form · value saved");
  // Saving a field moves on to the next one; only the last field keeps the cursor.
  EXPECT_EQ(s.m.permission_cursor, 1u);
  // The arrows go red, blue, red, blue, and Space then keeps the value shown.
  s.press({key(Key::Right), key(Key::Right), key(Key::Left), key(Key::Right), ch(' ')});
  EXPECT_EQ(*s.m.permission_form_values.at("color"), "blue");
  s.press({kDown, kEnter, ch('!'), ch('u', KeyModifiers::Ctrl)});  // the name, from its default
  EXPECT_EQ(s.m.permission_form_drafts.at("name"), "");
  s.type("Bob");
  s.press({kEsc});
  EXPECT_EQ(s.m.status, "MCP form · edit cancelled");
  EXPECT_EQ(*s.m.permission_form_values.at("name"), "Ada");  // the draft waits
  // Space opens the name again with its waiting draft "Bob", and Enter saves it and moves to "ok".
  // There the two Spaces and the Enter each flip the value: true, false, true.
  s.press({ch(' '), kEnter, ch(' '), ch(' '), kEnter});
  EXPECT_EQ(*s.m.permission_form_values.at("ok"), true);
  s.press({kDown, kUp, kDown, kDown});
  EXPECT_EQ(s.m.permission_cursor, 5u);  // Cancel, no wrap
  s.press({kUp, kEnter});
  ASSERT_EQ(s.sent.size(), 1u);
  // Values are sent with the types of the schema: the age is the number 4 and not the text "4".
  EXPECT_EQ(s.sent[0],
            (json{{"allow", true},
                  {"always", false},
                  {"requestId", "r1"},
                  {"responseAction", "accept"},
                  {"updatedInput", {{"content", {{"age", 4}, {"color", "blue"}, {"name", "Bob"}, {"ok", true}}}}}}));

  Surface declined("McpElicitation", input);
  // Five Downs go past the four fields and Accept to row 5, whose reply is "decline".
  declined.press({kDown, kDown, kDown, kDown, kDown, kEnter});
  EXPECT_EQ(declined.sent.at(0)["responseAction"], "decline");
  Surface cancelled("McpElicitation", input);
  // While a field is edited Ctrl+C does not cancel the request either; it takes a second Esc,
  // outside the editor, to do that.
  cancelled.press({kEnter, ch('c', KeyModifiers::Ctrl), kEsc});  // editing: Esc leaves the field only
  EXPECT_TRUE(cancelled.sent.empty());
  cancelled.press({kEsc});
  EXPECT_EQ(cancelled.sent.at(0)["responseAction"], "cancel");
}

TEST(SurfaceKeys, FormDraftsAreCappedAndDefaultsComeWithTheFirstKey) {
  const json input{{"requestedSchema", {{"properties", {{"t", {{"type", "string"}, {"default", "d"}}}}}}}};
  Surface s("McpElicitation", input);
  s.m.permission_form_drafts["t"] = std::string(16383, 'x');
  // Enter takes up the waiting draft, not the default "d". One place is left, so "y" goes in and
  // "z" is dropped.
  s.press({kEnter, ch('y'), ch('z')});
  EXPECT_EQ(s.m.permission_form_drafts.at("t"), std::string(16383, 'x') + "y");
  // A full field still counts as taking the paste, so the text does not end up in the prompt
  // instead.
  EXPECT_TRUE(permission::handle_paste(s.m, "more"));
  EXPECT_EQ(s.m.permission_form_drafts.at("t").size(), 16384u);

  // Promoted: nothing is seeded until a key reaches the form.
  Surface q("Bash");
  q.m.apply_a2p("permission.request", {{"requestId", "f"}, {"tool", "McpElicitation"}, {"input", input}});
  // Allows the Bash request, which brings up the form waiting behind it.
  q.press({ch('y')});
  EXPECT_TRUE(q.m.permission_form_values.empty());
  // The form has only just come up and the clock does not run by itself, so time has to be moved
  // on before a key counts for it.
  q.m.clock.advance(1s);
  // No field uses "?", but it is the first key to reach the form, and that is enough to fill in
  // the defaults.
  q.press({ch('?')});
  EXPECT_EQ(*q.m.permission_form_values.at("t"), "d");
}

// A paste no field takes goes into the prompt draft, and the keys with it.
TEST(SurfacePaste, EachKindTakesItOrHandsItToThePrompt) {
  struct Case {
    const char* name;
    const char* tool;
    json input;
    std::size_t cursor;
    bool custom;
    const char* status;
  };
  // Sorted by key: the boolean is row 0, the number row 1, the text row 2 and Accept row 3.
  const json form{{"requestedSchema",
                   {{"properties",
                     {{"flag", {{"type", "boolean"}}},
                      {"n", {{"type", "number"}}},
                      {"t", {{"type", "string"}, {"title", "Text"}}}}}}}};
  const Case cases[] = {
      {"tool", "Bash", nullptr, 0, false, "a permission takes no paste · pasted into the prompt"},
      {"url",
       "McpElicitation",
       {{"mode", "url"}},
       0,
       false,
       "an MCP URL request takes no paste · pasted into the prompt"},
      {"form submit row", "McpElicitation", form, 3, false, "no MCP text field chosen · pasted into the prompt"},
      {"form boolean", "McpElicitation", form, 0, false,
       "only MCP text/number fields take a paste · pasted into the prompt"},
      {"question option row", "AskUserQuestion", one_question(), 0, false,
       "only Other takes a pasted answer · pasted into the prompt"},
      {"review step", "AskUserQuestion", two_questions(), 0, false,
       "only Other takes a pasted answer · pasted into the prompt"},
  };
  for (const Case& c : cases) {
    Surface s(c.tool, c.input);
    // Index 2, one past the last of two questions, is the review step.
    if (std::string(c.name) == "review step") s.m.permission_question_index = 2;
    s.m.permission_cursor = c.cursor;
    s.m.input = "draft";
    // False tells the caller to insert the text itself, so the draft must still be unchanged here.
    EXPECT_FALSE(permission::handle_paste(s.m, "pasted")) << c.name;
    EXPECT_EQ(s.m.status, c.status) << c.name;
    EXPECT_EQ(s.m.input, "draft") << c.name;  // the prompt's paste handling inserts it
    EXPECT_FALSE(s.m.permission_has_keys) << c.name;
    EXPECT_FALSE(s.m.permission_custom_active || s.m.permission_form_editing) << c.name;
  }

  // Text fields keep line breaks and tabs; number fields keep no controls.
  Surface f("McpElicitation", form);
  f.m.permission_cursor = 2;
  // The escape and delete bytes go but "[2J" stays as text, and "\r\n" becomes one line break.
  EXPECT_TRUE(permission::handle_paste(f.m, "a\r\nb\tc\x1b[2J\x7f"));
  EXPECT_EQ(f.m.permission_form_drafts.at("t"), "a\nb\tc[2J");
  EXPECT_TRUE(f.m.permission_form_editing);
  EXPECT_EQ(f.m.status, "MCP form · editing Text · Enter save");
  Surface n("McpElicitation", form);
  n.m.permission_cursor = 1;
  // In a number field the line break goes too, which joins 4 and 2 into 42, while the outer spaces
  // stay until the field is saved.
  EXPECT_TRUE(permission::handle_paste(n.m, " 4\r\n2\x1b "));
  EXPECT_EQ(n.m.permission_form_drafts.at("n"), " 42 ");

  // Into "Other": the cursor moves there and multi-select questions tick it.
  Surface q("AskUserQuestion", two_questions(true));
  // Row 2 is "Other"; pasting there opens its editor without an Enter first.
  q.m.permission_cursor = 2;
  EXPECT_TRUE(permission::handle_paste(q.m, "pasted\x07 text"));
  EXPECT_TRUE(q.m.permission_custom_active);
  EXPECT_EQ(q.m.permission_custom_answer, "pasted text");
  EXPECT_TRUE(q.m.permission_multi_selected.contains(2));
  Surface big("AskUserQuestion", one_question());
  // The editor is open while the cursor is still on row 0; the paste has to bring it to "Other" as
  // well.
  big.m.permission_custom_active = true;
  EXPECT_TRUE(permission::handle_paste(big.m, std::string(20000, 'x')));
  EXPECT_EQ(big.m.permission_custom_answer.size(), 16384u);
  EXPECT_EQ(big.m.status, "Other answer truncated · 16384 chars max");
  EXPECT_EQ(big.m.permission_cursor, 2u);

  // With no request up there is nothing to take the paste.
  model::AppModel idle = frozen_model();
  EXPECT_FALSE(permission::handle_paste(idle, "x"));
}

// A request the box cannot show whole is denied by the keys that deny it,
// and every key that would approve it says why and answers nothing; such a
// key is never held to answer later either.
TEST(SurfaceKeys, WhatTheBoxCannotShowWholeCanOnlyBeDenied) {
  const std::string why = "too long to show whole here · it can only be denied";
  // Gives the request "r1" a text view whose last member is the reason; a view with a reason is
  // what blocks approval.
  const auto refused = [&](Surface& s) {
    s.m.permission_text_view = permission::TextView{"r1", 0, 0, 5, 40, why};
  };
  struct Case {
    const char* name;
    const char* tool;
    json input;
    // Each key here would answer on its own if the whole text could be shown; for the question
    // that includes choosing an option.
    std::vector<KeyEvent> approving;
    KeyEvent denying;
  };
  const json question{{"questions", {{{"question", "Q?"}, {"options", {{{"label", "A"}}, {{"label", "B"}}}}}}}};
  const Case cases[] = {
      {"tool", "Bash", {{"command", "ls"}},
       {kEnter, ch(U'y'), ch(U'a'), ch(U'A'), ch(U'1'), ch(U'2'), ch(U'o', KeyModifiers::Ctrl)}, ch(U'n')},
      {"tool, Esc", "Bash", {{"command", "ls"}}, {ch(U'y')}, kEsc},
      {"question", "AskUserQuestion", question, {kEnter, ch(U'1'), ch(U'2')}, kEsc},
      {"url", "McpElicitation", {{"mode", "url"}, {"url", "https://example.com"}}, {kEnter}, kEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s(c.tool, c.input);
    refused(s);
    for (const KeyEvent& k : c.approving) {
      // Asked before the press: a key that does not answer alone is not held back to answer later.
      EXPECT_FALSE(permission::answers_alone(s.m, k));
      // Cleared each time, so the reason must come from this key and not from the one before.
      s.m.status.clear();
      s.press({k});
      EXPECT_EQ(s.m.status, why);
      EXPECT_TRUE(s.sent.empty());
      ASSERT_TRUE(s.m.pending_permission.has_value());
    }
    s.press({c.denying});
    ASSERT_EQ(s.sent.size(), 1u);
    // The fallback is true, so a reply without `allow` fails the check instead of passing for a
    // denial.
    EXPECT_FALSE(s.sent[0].value("allow", true)) << s.sent[0].dump();
  }
  // The deny row answers with Enter; PgDn says why nothing more shows.
  Surface deny("Bash", {{"command", "ls"}});
  refused(deny);
  deny.m.permission_text_view->shown = 40;
  deny.press({key(Key::PageDown)});
  EXPECT_EQ(deny.m.status, why);
  // The cursor starts on "allow once" and stops at the deny row however many Downs follow. If it
  // went round, Enter would land on an approving row and be refused.
  deny.press({kDown, kDown, kDown, kEnter});
  ASSERT_EQ(deny.sent.size(), 1u);
  EXPECT_FALSE(deny.sent[0].value("allow", true));
}
