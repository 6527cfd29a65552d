// Background tasks through the model: rows, status lines and completion blocks.

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::Block;
using model::BlockKind;
using model_tasks::BgTaskChrome;
using nlohmann::json;

namespace {

// Drives background task events through AppModel::apply_a2p and checks where each one shows: the
// row in bg_tasks, the status text and, for completions, a block in the journal. Each test gets
// its own headless model under a fake environment, with a clock that moves when the test advances
// it. Within a test, later events act on the row that earlier ones left, so the order of calls is
// part of what is checked. The two lookups search rows and blocks by id and hand out pointers into
// the model's own storage.
class BackgroundEvents : public ::testing::Test {
 protected:
  BackgroundEvents() : m(frozen_model()) { m.headless = true; }

  // Null means no row has the id. The pointer aims into m.bg_tasks, so tests hold it only across
  // events that update rows in place.
  const BgTaskChrome* row(std::string_view id) const {
    for (const auto& r : m.bg_tasks)
      if (r.task_id == id) return &r;
    return nullptr;
  }

  // Yields the first match, or null; the journal may hold several blocks with one id.
  const Block* find(std::string_view id) const {
    for (const Block& b : m.blocks)
      if (b.id == id) return &b;
    return nullptr;
  }

  // Declared before the model, so it is built first and destroyed last, and the model lives wholly
  // inside the fake environment.
  env::ScopedFake fake;
  model::AppModel m;
};

// Shows how a start fills the gaps in its payload. Without a title, the trimmed first line of the
// last prompt is used, and a blank prompt falls back to the kind and the id. Without a detail, the
// session id or a text for the kind is used. The status names the task when the payload gave an
// id, and not when the id was generated.
TEST_F(BackgroundEvents, StartDefaults) {
  const struct {
    const char* prompt;
    json payload;
    const char* id;
    const char* title;
    const char* detail;
    const char* kind;
    const char* status;
  } cases[] = {
      {"",
       {{"taskId", "t1"}, {"title", "Build"}, {"detail", "cargo build"}, {"kind", "job"}},
       "t1",
       "Build",
       "cargo build",
       "job",
       "background t1 · started"},
      {"", json::object(), "bg-1", "Background · bg-1", "running in background", "background",
       "background task started"},
      {"",
       {{"kind", "monitor"}},
       "bg-1",
       "Monitor · bg-1",
       "monitor · streaming",
       "monitor",
       "background task started"},
      {"",
       {{"taskId", "t"}, {"sessionId", "s9"}},
       "t",
       "Background · t",
       "session · s9",
       "background",
       "background t · started"},
      {"  fix the parser\nand tests",
       {{"taskId", "t"}},
       "t",
       "fix the parser",
       "running in background",
       "background",
       "background t · started"},
      {"   ",
       {{"taskId", "t"}, {"kind", "monitor"}},
       "t",
       "Monitor · t",
       "monitor · streaming",
       "monitor",
       "background t · started"},
  };
  for (const auto& c : cases) {
    // A generated id is numbered from the row count, so a row left by the case before would turn
    // the expected bg-1 into bg-2.
    m.bg_tasks.clear();
    m.last_prompt_text = c.prompt;
    m.apply_a2p("background.task.started", c.payload);
    // Stops the test here on a miss, since the next line indexes the first row.
    ASSERT_EQ(m.bg_tasks.size(), 1u) << c.payload.dump();
    const BgTaskChrome& r = m.bg_tasks[0];
    EXPECT_EQ(r.task_id, c.id) << c.payload.dump();
    EXPECT_EQ(r.title, c.title) << c.payload.dump();
    EXPECT_EQ(r.detail, c.detail) << c.payload.dump();
    EXPECT_EQ(r.kind, c.kind) << c.payload.dump();
    EXPECT_EQ(r.state, "running");
    EXPECT_EQ(r.started_at, m.clock.now());
    // Tests whether an outcome is present, not its value: an outcome of false would fail here too.
    EXPECT_FALSE(r.ended_at || r.outcome || r.tokens || r.dismissed);
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
  }
}

TEST_F(BackgroundEvents, PromptTitlesAreCutByColumns) {
  m.last_prompt_text = std::string(80, 'a');
  // 80 letters exceed the limit of 72, so 71 are kept and the ellipsis takes the last place.
  m.apply_a2p("background.task.started", {{"taskId", "a"}});
  EXPECT_EQ(row("a")->title, std::string(71, 'a') + "…");

  // 40 wide characters stay whole: the cut applies past 72 characters only.
  std::string wide;
  // 40 of these take 120 bytes and 80 columns, both above 72, so the title stays whole only if
  // characters are counted.
  for (int i = 0; i < 40; ++i) wide += "字";
  m.last_prompt_text = wide;
  m.apply_a2p("background.task.started", {{"taskId", "b"}});
  EXPECT_EQ(row("b")->title, wide);
}

TEST_F(BackgroundEvents, DefaultIdsNeverLandOnAnotherTask) {
  m.apply_a2p("background.task.started", {{"taskId", "x"}});
  m.apply_a2p("background.task.started", {{"taskId", "y"}});
  // Two rows exist, so the generated number is 2 + 1 = 3.
  m.apply_a2p("background.task.started", json::object());
  EXPECT_NE(row("bg-3"), nullptr);
  EXPECT_EQ(m.status, "background task started");

  // With "x" gone, the next count would be 3 again, which is taken.
  m.apply_a2p("background.task.completed", {{"taskId", "bg-3"}, {"ok", true}});
  // This leaves "y" and the finished "bg-3". Reusing that id would hit the rule that a start
  // leaves a finished row as it is, and the new task would never show.
  m.bg_tasks.erase_if([](const BgTaskChrome& r) { return r.task_id == "x"; });
  m.apply_a2p("background.task.started", json::object());
  EXPECT_EQ(m.bg_tasks.size(), 3u);
  EXPECT_EQ(row("bg-3")->state, "completed");
  EXPECT_NE(row("bg-4"), nullptr);
  EXPECT_EQ(row("bg-4")->state, "running");
}

// Takes one row through three repeated starts: while running its fields are merged, once finished
// it is left alone apart from an empty title, and without a finished instant it runs again.
TEST_F(BackgroundEvents, RestartKeepsFinishedRowsAndRevivesOthers) {
  m.apply_a2p("background.task.started", {{"taskId", "t"}, {"progressDone", 1}, {"progressTotal", 4}});
  m.apply_a2p("background.task.progress", {{"taskId", "t"}, {"outputTokens", 50}});
  // The set of dismissed ids lives apart from the rows, and a start has to take the id out of it.
  m.dismissed_bg_task_ids.insert("t");
  m.apply_a2p("background.task.started",
              {{"taskId", "t"}, {"title", "Again"}, {"detail", "d"}, {"sessionId", "s2"}, {"done", 2}});
  const BgTaskChrome* r = row("t");
  EXPECT_EQ(r->title, "Again");
  EXPECT_EQ(r->detail, "d");
  EXPECT_EQ(r->session_id, "s2");
  // The second start sends the short key "done", which sets the same field as "progressDone". It
  // sends no total, so the 4 stays.
  EXPECT_EQ(r->progress_done, 2u);
  EXPECT_EQ(r->progress_total, 4u);
  EXPECT_EQ(r->tokens, 50u);  // kept
  EXPECT_FALSE(m.dismissed_bg_task_ids.contains("t"));

  m.apply_a2p("background.task.completed", {{"taskId", "t"}, {"ok", true}});
  // The reference stays usable because both starts below update this row and add none.
  BgTaskChrome& done = m.bg_tasks[0];
  done.title.clear();
  m.apply_a2p("background.task.started", {{"taskId", "t"}, {"title", "Third"}});
  EXPECT_EQ(done.state, "completed");
  EXPECT_TRUE(done.ended_at.has_value());
  EXPECT_EQ(done.title, "Third");  // only an empty title is filled
  EXPECT_EQ(m.status, "background t · already finished");

  // A settled row without a finished instant is revived.
  done.ended_at.reset();
  m.apply_a2p("background.task.started", {{"taskId", "t"}, {"title", "Fourth"}});
  // The state was still "completed" when the event came, so the missing ended_at alone decides.
  // The outcome has to go too, or a running row would carry an old result.
  EXPECT_EQ(done.state, "running");
  EXPECT_FALSE(done.outcome.has_value());
  EXPECT_EQ(m.status, "background t · started");
}

TEST_F(BackgroundEvents, ProgressUpdatesRows) {
  // An empty id gives nothing to file a row under, so the event is dropped.
  m.apply_a2p("background.task.progress", {{"taskId", ""}, {"detail", "x"}});
  EXPECT_TRUE(m.bg_tasks.empty());

  // An unknown id opens a row, taken to be a monitor. The status line stays empty, unlike after a
  // start.
  m.apply_a2p("background.task.progress", {{"taskId", "mon"}, {"total", 5}, {"totalTokens", 1500}});
  const BgTaskChrome* r = row("mon");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, "monitor");
  EXPECT_EQ(r->title, "Monitor · mon");
  EXPECT_EQ(r->detail, "streaming");
  EXPECT_EQ(r->progress_total, 5u);
  EXPECT_FALSE(r->progress_done.has_value());
  EXPECT_EQ(r->tokens, 1500u);
  EXPECT_EQ(m.status, "");

  // The steps share one row, so each expects what the earlier ones left. Tokens never fall: 1200
  // leaves 1500, then 1800 raises it. In the fourth step outputTokens is present but is a string,
  // so totalTokens is not consulted. 5000000000 does not fit in 32 bits and is held at 4294967295.
  const struct {
    json payload;
    std::optional<std::uint32_t> done;
    std::uint64_t tokens;
  } steps[] = {
      {{{"outputTokens", 1200}}, std::nullopt, 1500},
      {{{"progressDone", "3"}, {"done", 3}}, std::nullopt, 1500},  // the first key decides
      {{{"done", 3}, {"total_tokens", 1800}}, 3u, 1800},
      {{{"progressDone", 4}, {"outputTokens", "9"}, {"totalTokens", 9000}}, 4u, 1800},
      {{{"progressDone", 5000000000LL}}, 4294967295u, 1800},
  };
  for (const auto& s : steps) {
    json payload = s.payload;
    payload["taskId"] = "mon";
    m.apply_a2p("background.task.progress", payload);
    EXPECT_EQ(r->progress_done, s.done) << payload.dump();
    EXPECT_EQ(r->tokens, s.tokens) << payload.dump();
  }

  // A failed row takes new texts but stays failed; a waiting one runs again.
  m.apply_a2p("background.task.completed", {{"taskId", "mon"}});
  // The completion just before carries no ok, which counts as a failure.
  m.apply_a2p("background.task.progress", {{"taskId", "mon"}, {"detail", "late"}, {"title", "T"}, {"kind", "k"}});
  EXPECT_EQ(r->state, "failed");
  EXPECT_EQ(r->detail, "late");
  EXPECT_EQ(r->title, "T");
  EXPECT_EQ(r->kind, "k");

  m.apply_a2p("background.task.permission", {{"taskId", "p"}, {"tool", "Bash"}});
  // The new row was added at the end, so back() is "p".
  m.bg_tasks.back().dismissed = true;
  m.apply_a2p("background.task.progress", {{"taskId", "p"}});
  EXPECT_EQ(row("p")->state, "running");
  EXPECT_FALSE(row("p")->dismissed);
}

TEST_F(BackgroundEvents, PermissionRequests) {
  m.apply_a2p("background.task.permission", {{"taskId", "t1"}, {"tool", "Bash"}, {"summary", "rm -rf build"}});
  const BgTaskChrome* r = row("t1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->title, "Background · t1");
  EXPECT_EQ(r->detail, "permission · Bash");  // a new row leaves the summary out
  EXPECT_EQ(r->state, "permission");
  EXPECT_EQ(r->kind, "background");
  EXPECT_EQ(m.status, "background t1 · permission · Bash");

  // With no tool named, the word "tool" stands in. The row exists by now, so the summary joins its
  // detail, but the status line still leaves it out.
  m.apply_a2p("background.task.permission", {{"taskId", "t1"}, {"summary", "rm -rf build"}});
  EXPECT_EQ(r->detail, "permission · tool · rm -rf build");
  EXPECT_EQ(m.status, "background t1 · permission · tool");

  // Without an id there is no row to mark, yet the request is still reported in the status.
  m.apply_a2p("background.task.permission", json::object());
  EXPECT_EQ(m.bg_tasks.size(), 1u);
  EXPECT_EQ(m.status, "background task · permission · tool");
}

TEST_F(BackgroundEvents, CompletionSettlesTheRowAndReportsOnce) {
  m.apply_a2p("background.task.started", {{"taskId", "t"}, {"progressDone", 3}, {"progressTotal", 5}});
  // Switched off so the check below can tell that a success does not pull the view to the end.
  m.follow_tail = false;
  // Separates the two instants; an ended_at copied from the start would not match.
  m.clock.advance(std::chrono::seconds(4));
  m.apply_a2p("background.task.completed",
              {{"taskId", "t"}, {"ok", true}, {"result", "built\n2 warnings"}, {"sessionId", "s1"}});
  const BgTaskChrome* r = row("t");
  EXPECT_EQ(r->state, "completed");
  EXPECT_EQ(r->outcome, true);
  EXPECT_EQ(r->ended_at, m.clock.now());
  // The row takes the first line of the result, while the block keeps the whole text.
  EXPECT_EQ(r->detail, "built");
  EXPECT_EQ(r->session_id, "s1");
  // Success fills the progress from 3 up to the total of 5; a failure leaves it where it stood.
  EXPECT_EQ(r->progress_done, 5u);

  const Block* b = find("background-t");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->title, "◆ Background · t · ok");
  EXPECT_EQ(b->body, "built\n2 warnings");
  EXPECT_EQ(b->kind, BlockKind::System);
  EXPECT_TRUE(b->collapsed);
  EXPECT_EQ(b->state, 1);
  EXPECT_EQ(b->tier, 1);
  EXPECT_EQ(m.status, "background t · completed");
  EXPECT_FALSE(m.follow_tail);

  // A second completion updates the row, adds no block, and says so.
  m.apply_a2p("background.task.completed", {{"taskId", "t"}, {"ok", false}, {"error", "late crash"}});
  // A later completion may overturn the result, where a late start may not.
  EXPECT_EQ(r->state, "failed");
  EXPECT_EQ(r->detail, "late crash");
  EXPECT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.status, "background t · failed");
}

TEST_F(BackgroundEvents, FailedCompletionComesIntoView) {
  m.apply_a2p("background.task.started", {{"taskId", "t"}, {"progressDone", 3}, {"progressTotal", 5}});
  // Gives the journal a block to select, so that the move to the new last block can be seen.
  m.push_system("a");
  m.follow_tail = false;
  m.selected = 0;
  m.apply_a2p("background.task.completed", {{"taskId", "t"}});  // ok absent: a failure
  EXPECT_EQ(row("t")->state, "failed");
  EXPECT_EQ(row("t")->detail, "failed");
  EXPECT_EQ(row("t")->progress_done, 3u);
  const Block& b = m.blocks.back();
  EXPECT_EQ(b.title, "⚠ Background · t · FAILED");
  EXPECT_EQ(b.body, "Background task failed without an error message.");
  EXPECT_FALSE(b.collapsed);
  EXPECT_EQ(b.state, 0);
  EXPECT_EQ(b.tier, 0);
  EXPECT_EQ(m.selected, m.blocks.size() - 1);
  EXPECT_TRUE(m.follow_tail);
}

TEST_F(BackgroundEvents, CompletionOfUnknownAndIdlessTasks) {
  m.apply_a2p("background.task.completed", {{"taskId", "n"}, {"ok", true}, {"sessionId", "s"}});
  const BgTaskChrome* r = row("n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->title, "Background · n");
  EXPECT_EQ(r->detail, "completed");
  EXPECT_EQ(r->state, "completed");
  EXPECT_EQ(r->session_id, "s");
  EXPECT_EQ(r->ended_at, m.clock.now());
  EXPECT_EQ(find("background-n")->body, "Background task completed without a text result.");

  // Without an id: no row, a block numbered by the journal length, never a taken one.
  m.blocks.front().id = "background-1";
  // The one block in the journal was just renamed background-1, so that number is taken and the
  // new block gets 2.
  m.apply_a2p("background.task.completed", {{"ok", true}, {"result", "r"}});
  EXPECT_EQ(m.bg_tasks.size(), 1u);
  EXPECT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks.back().id, "background-2");
  EXPECT_EQ(m.blocks.back().title, "◆ Background · task · ok");
  EXPECT_EQ(m.status, "background task · completed");
}

TEST_F(BackgroundEvents, RestoredTasksLeaveTheStrip) {
  m.apply_a2p("background.task.started", {{"taskId", "t"}});
  m.apply_a2p("background.task.completed", {{"taskId", "t"}, {"restored", true}, {"ok", true}});
  EXPECT_EQ(row("t"), nullptr);
  // The id is remembered as dismissed although its row is gone; a later start would take it out
  // again.
  EXPECT_TRUE(m.dismissed_bg_task_ids.contains("t"));
  EXPECT_TRUE(m.blocks.empty());
  EXPECT_EQ(m.status, "restored background t to foreground");

  // Without an id it is an ordinary completion.
  m.apply_a2p("background.task.completed", {{"restored", true}, {"ok", true}});
  EXPECT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.status, "background task · completed");
}

}  // namespace
