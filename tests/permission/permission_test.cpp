// Permission requests and their queue, and plan presentation, through the model.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "permission/permission.hpp"
#include "support/model_fixture.hpp"

using model::BlockKind;
using nlohmann::json;

namespace {

// Builds the smallest payload these tests send. It leaves out alwaysAllowHint, so callers get the
// model's default, and the id is repeated in the summary so that "p1" can be recognised as "run
// p1" in the block body.
json request(const char* id, const char* tool = "Bash") {
  return {{"requestId", id}, {"tool", tool}, {"summary", std::string("run ") + id}};
}

}  // namespace

TEST(PermissionRequests, QueueInArrivalOrderWithStatusCounts) {
  auto m = frozen_model();
  m.screen = Screen::Home;
  // Something must already be open when the requests arrive. That is why the expected status says
  // to close it and press Tab instead of listing the answer keys.
  m.apply_a2p("panel.open", {{"id", "jump"}, {"rows", {{{"id", "r"}}}}});
  const Screen open = m.screen;
  for (const char* id : {"p1", "p2", "p3"}) m.apply_a2p("permission.request", request(id));
  // The first arrival becomes active and the other two wait, so the queue holds 2 and the status
  // says "2 more": the active request is not counted. This is an assert because the next line
  // dereferences the optional.
  ASSERT_TRUE(m.pending_permission);
  EXPECT_EQ(m.pending_permission->request_id, "p1");
  EXPECT_EQ(m.permission_queue.size(), 2u);
  // The request closes nothing: the status says how to reach it.
  EXPECT_EQ(m.status, "permission · Bash · close what is open, then Tab to answer · 2 more");
  EXPECT_EQ(m.screen, open);
  EXPECT_TRUE(m.panel_open());

  const auto& b = m.blocks[0];
  EXPECT_EQ(b.title, "⚠ Decision · PERMISSION · Bash");
  EXPECT_EQ(b.body,
            "request  run p1\nscope    this tool in the current session\naction   on its box: [y] allow once · [a] "
            "always this session · [n] deny\nrequestId=p1");
  EXPECT_EQ(b.kind, BlockKind::Permission);

  // Repeats of an active, queued or journalled id add nothing.
  for (const char* id : {"p1", "p2"}) m.apply_a2p("permission.request", request(id));
  // Queued requests get their block on arrival, not when their turn comes, hence three blocks for
  // p1, p2 and p3.
  EXPECT_EQ(m.blocks.size(), 3u);
  EXPECT_EQ(m.permission_queue.size(), 2u);

  // Resolving the active request promotes the front of the queue: p2 becomes active, p3 is left
  // and the count drops to 1. The block of p1 is rewritten in place as a System block, losing its
  // key hints and requestId line.
  m.apply_a2p("permission.resolved", {{"requestId", "p1"}, {"outcome", "denied"}, {"reason", "no"}});
  EXPECT_EQ(m.pending_permission->request_id, "p2");
  EXPECT_EQ(m.status, "permission · Bash · close what is open, then Tab to answer · 1 more");
  EXPECT_EQ(m.blocks[0].title, "◆ Permission · Bash · denied");
  EXPECT_EQ(m.blocks[0].body, "resolution denied\nreason     no");
  EXPECT_EQ(m.blocks[0].kind, BlockKind::System);

  // A resolved id is never shown again, even after its block is gone.
  m.blocks.erase(m.blocks.begin());
  // With its block erased, p1 can no longer be recognised from the journal, so the model has to
  // remember resolved ids separately. The two blocks left are p2 and p3.
  m.apply_a2p("permission.request", request("p1"));
  EXPECT_EQ(m.blocks.size(), 2u);
}

TEST(PermissionRequests, CancelledStatusAndStickyChoice) {
  auto m = frozen_model();
  m.permission_sticky_choice = 1;
  m.apply_a2p("permission.request", request("a"));
  // The sticky choice is an index that places the cursor when a request arrives.
  EXPECT_EQ(m.permission_cursor, 1u);
  m.apply_a2p("permission.resolved", {{"requestId", "a"}, {"outcome", "cancelled"}});
  EXPECT_FALSE(m.pending_permission);
  EXPECT_EQ(m.status, "permission cancelled");

  // Without the always choice only two choices remain, and the cursor starts at 0 even though the
  // sticky choice was set to 1 above.
  m.apply_a2p("permission.request", {{"requestId", "b"}, {"tool", "X"}, {"alwaysAllowHint", false}});
  EXPECT_EQ(m.permission_cursor, 0u);
  EXPECT_EQ(m.pending_permission->choice_count(0), 2u);
  permission::turn_keys(m, true);
  m.apply_a2p("permission.resolved", {{"requestId", "b"}, {"outcome", "allowed"}});
  EXPECT_EQ(m.status, "permission · X · y/n · Ctrl+p prompt");  // left alone; no a without the hint

  m.apply_a2p("permission.request", {{"requestId", "c"}, {"tool", "X"}, {"alwaysAllowHint", "false"}});
  // Only a JSON boolean turns the hint off; the string "false" leaves it on.
  EXPECT_TRUE(m.pending_permission->always_allow_hint);
}

TEST(PermissionRequests, KindsAndChoiceCounts) {
  auto m = frozen_model();
  m.apply_a2p(
      "permission.request",
      {{"requestId", "q"},
       {"tool", "AskUserQuestion"},
       {"input",
        {{"questions", {{{"options", {{{"label", "a"}}, {{"label", 3}}, {{"label", "b"}}}}}, json::object()}}}}});
  const auto& p = *m.pending_permission;
  EXPECT_EQ(p.question_count(), 2u);
  // A question offers its usable options plus one more choice. The numeric label 3 is skipped, so
  // "a" and "b" plus one give 3, the empty second question gives 0 + 1 = 1, and an index past the
  // last question gives 0.
  EXPECT_EQ(p.choice_count(0), 3u);
  EXPECT_EQ(p.choice_count(1), 1u);
  EXPECT_EQ(p.choice_count(2), 0u);
  permission::turn_keys(m, true);
  EXPECT_EQ(m.status, "question · ↑↓ choose · Enter answer · Esc decline · Ctrl+p prompt");
  EXPECT_TRUE(m.blocks[0].body.find("action   choose an answer · [Esc] decline") != std::string::npos);

  m.apply_a2p("permission.request", {{"requestId", "u"}, {"tool", "McpElicitation"}, {"input", {{"mode", "url"}}}});
  // The first question is still active, so this request is read from the back of the queue. The
  // status keeps the active question's keys and only gains "1 more".
  EXPECT_EQ(m.permission_queue.back().choice_count(0), 2u);
  EXPECT_EQ(m.status, "question · ↑↓ choose · Enter answer · Esc decline · 1 more · Ctrl+p prompt");
}

TEST(PlanPresent, OpensTheWorkbenchAndNotesTheJournal) {
  auto m = frozen_model();
  // An empty payload still opens the workbench, with fallback values for the call id and source.
  m.apply_a2p("plan.present", json::object());
  const auto& w = m.plan_workbench;
  EXPECT_TRUE(w.open);
  EXPECT_FALSE(w.has_plan);
  EXPECT_EQ(w.step_count, 0u);
  EXPECT_EQ(w.tool_call_id, "plan-present");
  EXPECT_EQ(w.source, "inline");
  EXPECT_EQ(m.status, "No plan written — approve or request changes");
  EXPECT_EQ(m.blocks.back().title, "◇ Plan empty · approve / revise / quit");

  m.apply_a2p("plan.present", {{"content", "1. add parser\n2. split\n## Tests here\n- bullet"}, {"toolCallId", ""}});
  EXPECT_TRUE(m.plan_workbench.has_plan);
  // Only the two numbered lines count as steps; the heading and the bullet do not, though
  // line_count covers all four. A toolCallId that is present but empty is kept, so the fallback
  // applies only to a missing key.
  EXPECT_EQ(m.plan_workbench.step_count, 2u);
  EXPECT_EQ(m.plan_workbench.tool_call_id, "");
  EXPECT_EQ(m.plan_workbench.line_count(), 4u);
  EXPECT_EQ(m.blocks.back().title, "◆ Plan ready · 2 steps · a/s/q");

  // An explicit hasPlan of false wins over non-empty content: the title reports an empty plan
  // while the text is still stored.
  m.apply_a2p("plan.present", {{"content", "real plan"}, {"hasPlan", false}, {"stepCount", 0}});
  EXPECT_FALSE(m.plan_workbench.has_plan);
  EXPECT_EQ(m.plan_workbench.content, "real plan");
  EXPECT_EQ(m.blocks.back().title, "◇ Plan empty · approve / revise / quit");
}

// A reply made here settles the request's block and the chrome at once: no
// keys or id left on an answered request, whether or not the engine ever
// says it is resolved; when it does, its word is the last.
TEST(PermissionRequests, AnAnswerSettlesTheBlockAndTheChrome) {
  const json question{{"questions", {{{"question", "Pick?"}, {"options", {{{"label", "A"}}}}}}}};
  // One row per way of answering. Each request uses the id "r", so the loop can resolve any of
  // them with the same message.
  struct Case {
    const char* name;
    json request;
    // An empty optional means that no reply was produced, which the loop treats as a failure.
    std::function<std::optional<std::string>(model::AppModel&)> reply;
    const char* title;
  } cases[] = {
      {"once", request("r"), [](auto& m) { return permission::allow_tool_permission(m, false); },
       "◆ Permission · Bash · allowed once"},
      {"always", request("r"), [](auto& m) { return permission::allow_tool_permission(m, true); },
       "◆ Permission · Bash · allowed always"},
      {"deny", request("r"), [](auto& m) { return permission::deny_active(m); }, "◆ Permission · Bash · denied"},
      {"all", request("r"), [](auto& m) { return std::optional(permission::allow_all_pending(m, false)); },
       "◆ Permission · Bash · allowed once"},
      {"question",
       {{"requestId", "r"}, {"tool", "AskUserQuestion"}, {"input", question}},
       [](auto& m) { return permission::submit_question_answers(m); },
       "◆ Permission · AskUserQuestion · answered"},
      {"form",
       {{"requestId", "r"}, {"tool", "McpElicitation"}, {"input", {{"message", "Go?"}}}},
       [](auto& m) { return permission::cancel_elicitation(m); },
       "◆ Permission · McpElicitation · canceled"},
  };
  for (const Case& c : cases) {
    auto m = frozen_model();
    // The locale is fixed because the chrome checks below look for the absence of English phrases,
    // which would pass for nothing in another language.
    m.locale = "en-US";
    m.width = 100;
    m.apply_a2p("permission.request", c.request);
    ASSERT_FALSE(m.chrome_lines.empty()) << c.name;
    // The reply is made straight from the state on arrival, with no cursor movement or turn_keys
    // call first. A failed assert here ends the whole test, so later cases do not run; the case
    // name tells which one stopped it.
    ASSERT_TRUE(c.reply(m)) << c.name;
    EXPECT_EQ(m.blocks[0].title, c.title) << c.name;
    EXPECT_EQ(m.blocks[0].kind, BlockKind::System) << c.name;
    EXPECT_EQ(m.blocks[0].body.find("requestId="), std::string::npos) << c.name;
    EXPECT_EQ(m.blocks[0].body.find("[y]"), std::string::npos) << c.name;
    for (const std::string& line : m.chrome_lines) {
      EXPECT_EQ(line.find("permission pending"), std::string::npos) << c.name;
      EXPECT_EQ(line.find("Your move"), std::string::npos) << c.name;
    }
    // The block must still be found by id although its body no longer shows requestId=. For the
    // first case "allowed once" becomes "timed out", and the count of 1 shows that the block was
    // updated, not joined by a second one.
    m.apply_a2p("permission.resolved", {{"requestId", "r"}, {"outcome", "timed out"}});
    EXPECT_TRUE(m.blocks[0].title.ends_with(" · timed out")) << c.name << ": " << m.blocks[0].title;
    EXPECT_EQ(m.blocks.size(), 1u) << c.name;
  }
}
