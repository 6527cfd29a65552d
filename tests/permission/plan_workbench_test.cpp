// The plan workbench's state: reading a presented plan, moving through it,
// comments, and the exact "plan.decision" payloads.

#include "permission/plan_workbench.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;
using plan_workbench::PlanDecision;
using plan_workbench::PlanFocus;
using plan_workbench::PlanLineComment;
using plan_workbench::PlanWorkbenchState;

namespace {

// Checks the plan workbench's state as plain data, with no terminal involved: a JSON payload is
// read into a state, keys' effects are applied as method calls, and a decision turns the state
// back into JSON. States come from `open_from_present` or are default-built and have their fields
// set directly. No state is shared between tests, but inside a test the steps build on one
// another, so the order of the scroll, decision and comment calls matters. Texts and payloads are
// compared exactly, so a changed word or key fails here.
const std::string kPlaceholder =
    "# No plan written yet\n\nThe agent exited plan mode without writing a plan.\n\n- **Approve** — leave plan mode "
    "and start implementing\n- **Request changes** — send the agent back to planning\n- **Quit** — abandon and turn "
    "plan mode off\n";

PlanWorkbenchState with_lines(std::size_t n) {
  std::string content;
  for (std::size_t i = 1; i <= n; ++i) content += "line " + std::to_string(i) + "\n";
  return PlanWorkbenchState::open_from_present({{"content", content}});
}

}  // namespace

TEST(PlanWorkbench, PresentationIsReadLeniently) {
  struct Case {
    const char* name;
    json payload;
    // False when the content is missing, of the wrong type or the placeholder, even without its
    // last newline, and when `hasPlan` says so. The step count does not depend on it: "1. real"
    // with `hasPlan` false still has one step.
    bool has_plan;
    // Numbered items at the start of a line win over headings. In the sub-steps case only "12.
    // twelve" counts: "3. " has no text, "1.5. x" and "7.x" are no plain numbers with a dot and a
    // space, and "4." and "5." are indented. Without such items the headings count: a title over
    // two sections gives 2, three equal headings give 3, a lone title gives 0.
    std::uint32_t steps;
    const char* label;
  } cases[] = {
      {"nothing", json::object(), false, 0, "No plan written — approve or request changes"},
      {"placeholder sent back", {{"content", kPlaceholder}}, false, 0, "No plan written — approve or request changes"},
      {"placeholder trimmed",
       {{"content", kPlaceholder.substr(0, kPlaceholder.size() - 1)}},
       false,
       0,
       "No plan written — approve or request changes"},
      {"hasPlan false keeps the text",
       {{"content", "1. real"}, {"hasPlan", false}},
       false,
       1,
       "No plan written — approve or request changes"},
      {"wrong types read as absent",
       {{"content", 5}, {"hasPlan", "yes"}, {"stepCount", -2}, {"statusLabel", 3}},
       false,
       0,
       "No plan written — approve or request changes"},
      {"numbered items are the steps, not the sections",
       {{"content", "# Plan\n## Parser\n1. add parser\n2.\n## Tests here\n2. add tests\n- bullet"}},
       true,
       2,
       "Waiting on plan approval"},
      {"sub-steps are not counted",
       {{"content", "#no space\n12. twelve\n3. \n1.5. x\n### deep\r\n7.x\n  4. indented\n\t5. tabbed"}},
       true,
       1,
       "Waiting on plan approval"},
      {"without numbers the headings under the title count",
       {{"content", "# Parser rewrite\n\n## Split the lexer\ntext\n## Add tests"}},
       true,
       2,
       "Waiting on plan approval"},
      {"headings of one level all count",
       {{"content", "## Lexer\n## Tests\n## Docs"}},
       true,
       3,
       "Waiting on plan approval"},
      {"a lone title is no step",
       {{"content", "# Parser rewrite\n\nJust do it."}},
       true,
       0,
       "Waiting on plan approval"},
      {"count and label given", {{"content", "x"}, {"stepCount", 0}, {"statusLabel", "Review"}}, true, 0, "Review"},
      {"empty label falls back", {{"content", "x"}, {"statusLabel", ""}}, true, 0, "Waiting on plan approval"},
  };
  for (const auto& c : cases) {
    const auto w = PlanWorkbenchState::open_from_present(c.payload);
    EXPECT_TRUE(w.open) << c.name;
    EXPECT_EQ(w.focus, PlanFocus::Lines) << c.name;
    EXPECT_FALSE(w.engaged) << c.name;
    EXPECT_EQ(w.has_plan, c.has_plan) << c.name;
    EXPECT_EQ(w.step_count, c.steps) << c.name;
    EXPECT_EQ(w.status_label, c.label) << c.name;
  }
  // The placeholder above has to match the text the workbench fills in byte for byte, its final
  // newline included.
  EXPECT_EQ(PlanWorkbenchState::open_from_present(json::object()).content, kPlaceholder);
  // Real content is trimmed at both ends, and `hasPlan` false does not swap it for the
  // placeholder.
  EXPECT_EQ(PlanWorkbenchState::open_from_present({{"content", "  real  \n"}, {"hasPlan", false}}).content, "real");

  // Strings given as empty stay empty here, unlike `statusLabel`, whose empty value falls back to
  // the default label.
  const auto named =
      PlanWorkbenchState::open_from_present({{"path", "plans/a.md"}, {"source", ""}, {"toolCallId", ""}});
  EXPECT_EQ(named.path, "plans/a.md");
  EXPECT_EQ(named.source, "");
  EXPECT_EQ(named.tool_call_id, "");
}

TEST(PlanWorkbench, TitleAndHints) {
  auto w = PlanWorkbenchState::open_from_present({{"content", "1. a\n2. b"}, {"path", "p.md"}});
  EXPECT_EQ(w.chrome_title(false), "Plan · p.md · 2 steps");
  // The flag changes only the unit of the step count; "Plan" and the path read the same.
  EXPECT_EQ(w.chrome_title(true), "Plan · p.md · 2 步");
  w.path.clear();
  w.step_count = 0;
  // An empty path reads "plan", and a count of 0 drops the steps part altogether.
  EXPECT_EQ(w.chrome_title(false), "Plan · plan");
  // The title counts what a reader counts: "# Parser" is no step.
  EXPECT_EQ(PlanWorkbenchState::open_from_present({{"content", "# Parser\n1. split the lexer\n2. add tests"}})
                .chrome_title(false),
            "Plan · plan · 2 steps");
}

TEST(PlanWorkbench, ScrollAndSelectionStayInsideThePlan) {
  auto w = with_lines(10);
  EXPECT_EQ(w.line_count(), 10u);
  // With 4 of 10 lines in view the furthest scroll is 10 - 4 = 6, so 100 is cut to 6.
  w.scroll_by(100, 4);
  EXPECT_EQ(w.scroll, 6u);
  EXPECT_EQ(w.selected, 6u);  // pulled into the view
  EXPECT_EQ(w.visible_lines(4), (std::vector<std::string_view>{"line 7", "line 8", "line 9", "line 10"}));
  w.move_selection(-100, 4);
  EXPECT_EQ(w.selected, 0u);
  EXPECT_EQ(w.scroll, 0u);
  w.move_selection(5, 4);
  EXPECT_EQ(w.scroll, 2u);  // the selection is the view's last line
  w.scroll_by(-1, 4);
  EXPECT_EQ(w.scroll, 1u);
  EXPECT_EQ(w.selected, 4u);  // pushed up to the view's last line
  w.move_selection(100, 0);   // a page of 0 counts as 1
  EXPECT_EQ(w.selected, 9u);
  EXPECT_EQ(w.scroll, 9u);

  auto short_plan = with_lines(3);
  short_plan.scroll_by(5, 10);
  EXPECT_EQ(short_plan.scroll, 0u);
  short_plan.scroll = 7;  // left past the end by an older, longer plan
  // Reading clamps a stale scroll by itself, to the last line (2) and not to the last full page
  // (1), hence one line although two would fit.
  EXPECT_EQ(short_plan.visible_lines(2), (std::vector<std::string_view>{"line 3"}));
}

TEST(PlanWorkbench, DecisionWrapsAroundAndTakesTheFocus) {
  PlanWorkbenchState w;
  w.move_decision(-1);
  EXPECT_EQ(w.decision, PlanDecision::Quit);
  EXPECT_EQ(w.focus, PlanFocus::Decision);
  w.move_decision(1);
  EXPECT_EQ(w.decision, PlanDecision::Approve);
  // Three choices in a ring: from Approve, -8 leaves 1 after wrapping, which is Revise. A plain
  // C++ `%` would give -2, so negative steps need care.
  w.move_decision(-8);
  EXPECT_EQ(w.decision, PlanDecision::Revise);
}

TEST(PlanWorkbench, CommentsFromTheTypedText) {
  PlanWorkbenchState w;
  w.focus = PlanFocus::Comment;
  w.comment_anchor = {{3, 3}};
  w.feedback = "  \t";
  // Committing a blank text still ends the commenting: the focus goes back and the anchor is
  // dropped. It uses up no id, as the next comment gets 1.
  w.commit_comment_from_feedback();
  EXPECT_TRUE(w.comments.empty());
  EXPECT_EQ(w.feedback, "  \t");  // a blank text stays typed
  EXPECT_EQ(w.focus, PlanFocus::Lines);
  EXPECT_FALSE(w.comment_anchor);

  // A reversed range: the end is raised to the start, giving 4 to 4.
  w.comment_anchor = {{4, 2}};
  w.feedback = "  too vague ";
  w.commit_comment_from_feedback();
  w.feedback = "no anchor";
  w.commit_comment_from_feedback();
  EXPECT_EQ(w.comments, (std::vector<PlanLineComment>{{"too vague", 1, 4, 4}, {"no anchor", 2, 1, 1}}));
  EXPECT_EQ(w.next_comment_id, 3u);
  EXPECT_EQ(w.feedback, "");

  w.next_comment_id = SIZE_MAX;
  w.feedback = "last";
  w.commit_comment_from_feedback();
  EXPECT_EQ(w.comments.back().id, SIZE_MAX);
  EXPECT_EQ(w.next_comment_id, SIZE_MAX);  // stops at its largest value
}

TEST(PlanWorkbench, DecisionPayloads) {
  // Has to be spelled out: an empty brace pair inside these initializer lists would not become an
  // empty JSON array.
  const json no_comments = json::array();
  struct Case {
    const char* name;
    std::string source;
    // A blank comment, such as id 3 in the ranges case, is left out of the text but still sent in
    // the `comments` array.
    std::vector<PlanLineComment> comments;
    std::string feedback;
    PlanDecision decision;
    // `source` picks the wording, "Plan file" for a file and "Proposed plan" for inline. Trimmed
    // feedback follows the comments after a blank line. Quit sends its comments but an empty
    // `text`.
    json want;
  } cases[] = {
      {"approve bare",
       "inline",
       {},
       "  ",
       PlanDecision::Approve,
       {{"action", "approve"},
        {"agentMessage", "Plan approved. Start implementing."},
        {"comments", no_comments},
        {"journalSummary", "◆ Plan approved · implement"},
        {"text", ""},
        {"toolCallId", "call-7"}}},
      {"approve with a file comment and notes",
       "file",
       {{"why?", 1, 3, 3}},
       " ship it ",
       PlanDecision::Approve,
       {{"action", "approve"},
        {"agentMessage", "Plan approved. Proceed with these notes:\n\nPlan file line 3:\nwhy?\n\nship it"},
        {"comments", {{{"id", 1}, {"lineEnd", 3}, {"lineStart", 3}, {"text", "why?"}}}},
        {"journalSummary", "◆ Plan approved w/ comments · implement"},
        {"text", "Plan file line 3:\nwhy?\n\nship it"},
        {"toolCallId", "call-7"}}},
      {"revise with ranges",
       "inline",
       {{"split this", 2, 4, 6}, {" ", 3, 1, 1}, {"and this", 4, 8, 8}},
       "",
       PlanDecision::Revise,
       {{"action", "revise"},
        {"agentMessage",
         "Please revise the plan with this feedback:\n\nProposed plan lines 4–6:\nsplit this\n\nProposed plan line "
         "8:\nand this"},
        {"comments",
         {{{"id", 2}, {"lineEnd", 6}, {"lineStart", 4}, {"text", "split this"}},
          {{"id", 3}, {"lineEnd", 1}, {"lineStart", 1}, {"text", " "}},
          {{"id", 4}, {"lineEnd", 8}, {"lineStart", 8}, {"text", "and this"}}}},
        {"journalSummary", "◇ Plan changes requested"},
        {"text", "Proposed plan lines 4–6:\nsplit this\n\nProposed plan line 8:\nand this"},
        {"toolCallId", "call-7"}}},
      {"revise bare",
       "file",
       {},
       "",
       PlanDecision::Revise,
       {{"action", "revise"},
        {"agentMessage", "Please revise the plan (no detailed notes)."},
        {"comments", no_comments},
        {"journalSummary", "◇ Plan changes requested"},
        {"text", "Please revise the plan"},
        {"toolCallId", "call-7"}}},
      {"quit keeps the comments",
       "inline",
       {{"x", 1, 2, 2}},
       "notes",
       PlanDecision::Quit,
       {{"action", "quit"},
        {"agentMessage", "User quit plan mode without approving."},
        {"comments", {{{"id", 1}, {"lineEnd", 2}, {"lineStart", 2}, {"text", "x"}}}},
        {"journalSummary", "◇ Plan mode quit"},
        {"text", ""},
        {"toolCallId", "call-7"}}},
  };
  for (const auto& c : cases) {
    PlanWorkbenchState w;
    w.tool_call_id = "call-7";
    w.source = c.source;
    w.comments = c.comments;
    w.feedback = c.feedback;
    // Building a payload must leave the state as it was, so the whole state is compared with this
    // copy afterwards.
    const PlanWorkbenchState before = w;
    EXPECT_EQ(w.build_decision(c.decision), c.want) << c.name;
    EXPECT_EQ(w, before) << c.name;
  }
}
