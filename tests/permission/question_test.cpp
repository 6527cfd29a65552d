// Question sets: answers from the chosen rows and the "Other" text, the
// review step, and the one reply that carries them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::without_time_stamp;

namespace {

// Follows a set of questions, asked through a permission request, up to its reply. The row under
// the cursor, the ticked rows or the typed "Other" text becomes an answer kept under the
// question's text. `answer_question` sends a single question's reply at once; with several it
// moves on until the review step, where `submit_question_answers` sends them together. The tests
// set the cursor, ticks and text directly in the model, which holds all the state, so no key
// handling is involved.
json options(std::initializer_list<const char*> labels) {
  json out = json::array();
  for (const char* l : labels) out.push_back({{"label", l}});
  return out;
}

// `multiSelect` is left out unless wanted, so the single-select cases rest on its absence.
json question(const char* text, json opts, bool multi = false) {
  json q{{"question", text}, {"options", std::move(opts)}};
  if (multi) q["multiSelect"] = true;
  return q;
}

// `extra` supplies further input keys; the questions are assigned last and replace any already in
// it.
model::AppModel asking(json questions, json extra = json::object()) {
  model::AppModel m = frozen_model();
  extra["questions"] = std::move(questions);
  m.apply_a2p("permission.request", {{"requestId", "q1"}, {"tool", "AskUserQuestion"}, {"input", extra}});
  return m;
}

}  // namespace

TEST(QuestionAnswers, OneQuestionRepliesAtOnceWithTheInputAndItsAnswers) {
  // The stale "answers" must be replaced by the new ones, while the unrelated "keep" comes back
  // untouched.
  model::AppModel m = asking({question("Pick?", options({"A", "B"}))}, {{"answers", "old"}, {"keep", 1}});
  m.permission_cursor = 1;
  const auto line = permission::answer_question(m);
  ASSERT_TRUE(line);
  // The JSON library sorts object keys, so once the time stamp is gone the whole line can be
  // compared as text.
  EXPECT_EQ(without_time_stamp(*line),
            R"({"dir":"p2a","payload":{"allow":true,"always":false,"requestId":"q1","updatedInput":{"answers":)"
            R"({"Pick?":"B"},"keep":1,"questions":[{"options":[{"label":"A"},{"label":"B"}],"question":"Pick?"}]}},)"
            R"("type":"permission.respond","v":"ui/v1"})"
            "\n");
  EXPECT_FALSE(m.pending_permission);
  EXPECT_EQ(m.status, "answer submitted");
}

TEST(QuestionAnswers, AnswerTextFromRowsAndOther) {
  struct Case {
    const char* name;
    bool multi;
    std::size_t cursor;
    // These go into a hash set, which keeps no order, so {2, 0} must still read "A, C" in row
    // order, with the "Other" text last.
    std::vector<std::size_t> ticked;
    const char* other;
    // With nothing ticked, the cursor's row counts as the answer, also in a multi-select question.
    // Text typed for an unticked "Other" is not taken as it stands: the editor opens instead.
    const char* want;  // nullptr: no answer, the "Other" editor opens
  };
  // Options A, B, C; "Other" is row 3.
  const Case cases[] = {
      {"single on B", false, 1, {}, "", "B"},
      {"multi ticks sorted", true, 0, {2, 0}, "", "A, C"},
      {"multi nothing ticked", true, 1, {}, "", "B"},
      {"multi with Other", true, 0, {1, 3}, "  mine  ", "B, mine"},
      {"multi Other ticked, empty text", true, 0, {0, 3}, "   ", "A"},
      {"single Other typed", false, 3, {}, " typed ", "typed"},
      {"single Other empty", false, 3, {}, "", nullptr},
      {"multi typed but Other not ticked", true, 3, {}, "x", nullptr},
  };
  for (const Case& c : cases) {
    // The second question keeps the first answer from being sent at once, so it can be read from
    // the model.
    model::AppModel m = asking({question("Q?", options({"A", "B", "C"}), c.multi), question("Next?", options({"x"}))});
    m.permission_cursor = c.cursor;
    m.permission_multi_selected.insert(c.ticked.begin(), c.ticked.end());
    m.permission_custom_answer = c.other;
    // No line comes back either way: the model moves to the next question or opens the editor.
    EXPECT_FALSE(permission::answer_question(m)) << c.name;
    if (c.want) {
      ASSERT_TRUE(m.permission_answers.contains("Q?")) << c.name;
      EXPECT_EQ(*m.permission_answers.at("Q?"), c.want) << c.name;
      EXPECT_EQ(m.permission_question_index, 1u) << c.name;
      EXPECT_EQ(m.status, "question 2/2 · Enter to select · Tab/Arrow · Esc") << c.name;
      // Ticks and text belong to one question and must not leak into the next.
      EXPECT_TRUE(m.permission_multi_selected.empty() && m.permission_custom_answer.empty()) << c.name;
    } else {
      EXPECT_TRUE(m.permission_answers.empty()) << c.name;
      EXPECT_TRUE(m.permission_custom_active) << c.name;
      EXPECT_EQ(m.permission_cursor, 3u) << c.name;
      EXPECT_EQ(m.status, "Other · type answer · Enter submit · Esc back") << c.name;
    }
  }
}

TEST(QuestionAnswers, SeveralQuestionsGoThroughTheReviewStep) {
  // Options without a string label are no rows: "Other" of the first
  // question is row 1. Two questions share a text: the later answer wins.
  json first = question("Same?", json::array({{{"label", 7}}, {{"label", "yes"}}}));
  model::AppModel m = asking({first, question("Mid?", options({"m"})), question("Same?", options({"p", "q"}))});
  // The label 7 is skipped, leaving "yes" and "Other".
  EXPECT_EQ(m.pending_permission->choice_count(0), 2u);
  EXPECT_FALSE(permission::answer_question(m));
  EXPECT_FALSE(permission::answer_question(m));
  EXPECT_EQ(m.status, "question 3/3 · Enter to select · Tab/Arrow · Esc");
  m.permission_cursor = 1;
  EXPECT_FALSE(permission::answer_question(m));
  // An index equal to the number of questions stands for the review step.
  EXPECT_EQ(m.permission_question_index, 3u);
  EXPECT_EQ(m.status, "Review your answers · Enter submit · Esc cancel");
  ASSERT_TRUE(m.pending_permission);

  const auto line = permission::submit_question_answers(m);
  ASSERT_TRUE(line);
  const json sent = json::parse(*line);
  // Answers are keyed by the question's text, so three questions give two entries, and "q" has
  // replaced the earlier "yes".
  EXPECT_EQ(sent["payload"]["updatedInput"]["answers"], (json{{"Mid?", "m"}, {"Same?", "q"}}));
  EXPECT_FALSE(m.pending_permission);
}

TEST(QuestionAnswers, BrokenPayloadsKeepTheRequest) {
  // This question has options but no text. It gets no reply, and the request stays up so that it
  // can still be declined.
  model::AppModel m = asking({{{"options", options({"a"})}}});
  EXPECT_FALSE(permission::answer_question(m));
  EXPECT_EQ(m.status, "question payload missing · Esc decline");
  EXPECT_TRUE(m.pending_permission);

  // The reply is the input with the answers put in, which a string cannot hold.
  m.pending_permission->input = json("not an object");
  EXPECT_FALSE(permission::submit_question_answers(m));
  EXPECT_EQ(m.status, "question payload invalid · Esc decline");
  EXPECT_TRUE(m.pending_permission);

  // With no request up, both calls simply return nothing.
  model::AppModel none = frozen_model();
  EXPECT_FALSE(permission::answer_question(none));
  EXPECT_FALSE(permission::submit_question_answers(none));
}

TEST(QuestionAnswers, OtherTextIsCappedAndCleaned) {
  model::AppModel m = asking({question("Q?", options({"a"}))});
  permission::append_custom_answer(m, std::string(20000, 'x'));
  EXPECT_EQ(m.permission_custom_answer.size(), 16384u);
  EXPECT_EQ(m.status, "Other answer truncated · 16384 chars max");
  // A full answer takes nothing more, and the status differs from the one for a text that was cut.
  permission::append_custom_answer(m, "y");
  EXPECT_EQ(m.permission_custom_answer.size(), 16384u);
  EXPECT_EQ(m.status, "Other answer limit · 16384 chars");

  // Characters, not bytes; terminal controls never get in, line breaks do.
  model::AppModel w = asking({question("Q?", options({"a"}))});
  w.permission_custom_answer = std::string(16383, 'x');
  // One of the two characters fits: 16383 + 1 reaches the limit in characters, though the text is
  // then 16386 bytes long.
  permission::append_custom_answer(w, "界界");
  EXPECT_EQ(w.permission_custom_answer, std::string(16383, 'x') + "界");
  model::AppModel c = asking({question("Q?", options({"a"}))});
  // Only the control bytes go: the escape is dropped but its "[31m" stays as plain text, and
  // "\r\n" becomes one "\n".
  permission::append_custom_answer(c, "a\x1b[31mb\r\nc\td\x07");
  EXPECT_EQ(c.permission_custom_answer, "a[31mb\nc\td");
  EXPECT_EQ(c.status, "Other · type answer · Enter submit · Esc back");
}
