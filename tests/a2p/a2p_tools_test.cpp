// Tool runs through the model: starts, progress reports and receipts, with
// their task rows, todo counters and edit statistics.

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "a2p/a2p_tools.hpp"
#include "base/env.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::Block;
using model::BlockKind;
using nlohmann::json;

namespace {

class ToolEvents : public ::testing::Test {
 protected:
  ToolEvents() : m(frozen_model()) { m.headless = true; }

  const Block* find(std::string_view id) const {
    for (const Block& b : m.blocks)
      if (b.id == id) return &b;
    return nullptr;
  }

  // Points into m.bg_tasks, or is null when no row has the id. The row of a sub-agent run has the
  // same id as its block.
  const model_tasks::BgTaskChrome* row(std::string_view id) const {
    for (const auto& r : m.bg_tasks)
      if (r.task_id == id) return &r;
    return nullptr;
  }

  // Sets just these four fields, so folding, tier and body keep the defaults of Block. State 2 is
  // a live run.
  void push(std::string id, std::string title, BlockKind kind = BlockKind::Tool, std::uint8_t state = 2) {
    Block b;
    b.id = std::move(id);
    b.title = std::move(title);
    b.kind = kind;
    b.state = state;
    m.push_block(std::move(b));
  }

  void push_progress_card() { push(std::string(model::TURN_PROGRESS_ID), "◇ working", BlockKind::System); }

  // Starts a run and ends it; returns the settled block.
  const Block& run(const json& start, const json& end) {
    m.apply_a2p("tool.start", start);
    m.apply_a2p("tool.end", end);
    const Block* b = find(start.value("blockId", ""));
    EXPECT_NE(b, nullptr) << start.dump();
    // Stands in for a missing block, so a failed lookup is reported without reading through null.
    // Otherwise the reference points into the journal and is good until that changes.
    static const Block none;
    return b ? *b : none;
  }

  // Comes before the model so that it outlives it.
  env::ScopedFake fake;
  model::AppModel m;
};

// ---- tool.start -------------------------------------------------------------

TEST_F(ToolEvents, StartComposesTheLabelAndTitle) {
  // The name is displayName, or else tool, or toolName when tool is empty or not a string. A lead
  // goes in parentheses, which are not doubled, and a summary replaces the result only if it
  // begins with it: "Bash(npm test) · 2s" does, "Run it" does not. Without a display name the
  // summary is the label. Leading marks are stripped along with the spaces around the text, but a
  // text without marks keeps its spaces.
  const struct {
    json payload;
    const char* title;
  } cases[] = {
      {{{"tool", ""}, {"toolName", "Bash"}}, "│ Bash"},
      {{{"tool", 7}, {"toolName", "Grep"}}, "│ Grep"},
      {{{"displayName", "Read"}, {"lead", "src/main"}}, "│ Read(src/main)"},
      {{{"displayName", "Bash"}, {"lead", "(npm test)"}}, "│ Bash(npm test)"},
      {{{"displayName", "Bash"}, {"lead", "npm test"}, {"summary", "Bash(npm test) · 2s"}}, "│ Bash(npm test) · 2s"},
      {{{"displayName", "Bash"}, {"lead", "npm test"}, {"summary", "Run it"}}, "│ Bash(npm test)"},
      {{{"displayName", "Glob"}, {"summary", "Glob **/*.rs"}}, "│ Glob **/*.rs"},
      {{{"displayName", "Glob"}}, "│ Glob"},
      {{{"displayName", "mcp__x()"}, {"lead", "a"}}, "│ mcp__x()a"},
      {{{"summary", "Read a"}, {"lead", "ignored"}}, "│ Read a"},
      {{{"summary", "⠋ Reading files"}}, "│ Reading files"},
      {{{"summary", "◆●│ done "}}, "│ done"},
      {{{"summary", " Reading files "}}, "│  Reading files "},
      {{{"summary", "Read a"}, {"historical", true}}, "◆ Read a"},
  };
  int n = 0;
  for (const auto& c : cases) {
    json payload = c.payload;
    // A fresh id for each case, as a repeated one would restart the earlier run instead of adding
    // a block.
    payload["blockId"] = "b" + std::to_string(n++);
    m.apply_a2p("tool.start", payload);
    const Block& b = m.blocks.back();
    EXPECT_EQ(b.title, c.title) << payload.dump();
    EXPECT_EQ(b.kind, BlockKind::Tool);
  }
}

TEST_F(ToolEvents, StartTierAndExpansion) {
  // A tier above 3 is held at 3; a negative, fractional or string value gives the default 1, while
  // 0 is valid. An edit, known by the tool name or by the summary, starts unfolded so that its
  // change is visible; other runs start folded.
  const struct {
    json payload;
    std::uint8_t tier;
    bool collapsed;
  } cases[] = {
      {{{"tool", "Read"}, {"summary", "Read a.rs"}}, 1, true},
      {{{"tool", "Read"}, {"tier", 7}}, 3, true},
      {{{"tool", "Read"}, {"tier", -1}}, 1, true},
      {{{"tool", "Read"}, {"tier", 2.5}}, 1, true},
      {{{"tool", "Read"}, {"tier", "2"}}, 1, true},
      {{{"tool", "Read"}, {"tier", 0}}, 0, true},
      {{{"tool", "Edit"}, {"summary", "a.rs"}}, 1, false},
      {{{"tool", "x"}, {"summary", "Write(a.rs)"}}, 1, false},
      {{{"tool", "x"}, {"summary", "pending edit a.rs"}}, 1, false},
      {{{"tool", "x"}, {"summary", "Write(a.rs)"}, {"expandDefault", true}}, 1, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    json payload = c.payload;
    payload["blockId"] = "b" + std::to_string(n++);
    m.apply_a2p("tool.start", payload);
    EXPECT_EQ(m.blocks.back().tier, c.tier) << payload.dump();
    EXPECT_EQ(m.blocks.back().collapsed, c.collapsed) << payload.dump();
    EXPECT_EQ(m.blocks.back().state, 2);
  }
}

TEST_F(ToolEvents, LiveStartDropsTheProgressCardAndStartsTheTurn) {
  push("a", "│ a");
  push_progress_card();
  // Replayed history: it gets the settled mark and must not touch the turn's clocks or its running
  // flag.
  m.apply_a2p("tool.start", {{"blockId", "h"}, {"summary", "Read x"}, {"historical", true}});
  EXPECT_NE(find(model::TURN_PROGRESS_ID), nullptr);  // replayed history leaves the live turn alone
  EXPECT_EQ(m.blocks.back().title, "◆ Read x");
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.turn_started_at.has_value());
  EXPECT_FALSE(m.last_activity_at.has_value());

  // The card goes and the selection stays inside the shorter journal.
  push_progress_card();
  // The journal was a, card, h, card. Removing the older card leaves the other one last, at index
  // 2.
  m.blocks.erase(m.blocks.begin() + 1);
  m.follow_tail = false;
  m.selected = 2;  // the card, now last
  m.apply_a2p("tool.start", {{"blockId", "t"}, {"summary", "Read y"}});
  EXPECT_EQ(find(model::TURN_PROGRESS_ID), nullptr);
  // Without the card the journal is a, h, so index 2 is pulled back to 1. The new run is then
  // added as the third block, and with follow_tail off the selection does not go to it.
  EXPECT_EQ(m.selected, 1u);
  EXPECT_EQ(m.blocks.size(), 3u);
  EXPECT_TRUE(m.running);
  EXPECT_EQ(m.turn_started_at, m.clock.now());
  EXPECT_EQ(m.last_activity_at, m.clock.now());

  // A repeated start of a known run does not stamp the activity clock again.
  m.clock.advance(std::chrono::seconds(3));
  m.apply_a2p("tool.start", {{"blockId", "t"}, {"summary", "Read y"}});
  // The stamp is still that of the first start, three seconds back.
  EXPECT_EQ(m.last_activity_at, m.clock.now() - std::chrono::seconds(3));
}

TEST_F(ToolEvents, RepeatedStartRestartsTheRun) {
  // Tier 2 is given here and not repeated below, to show that a restart goes back to the default 1
  // instead of keeping it.
  m.apply_a2p("tool.start", {{"blockId", "t"}, {"summary", "Read a"}, {"detail", "first"}, {"tier", 2}});
  m.apply_a2p("tool.end", {{"blockId", "t"}, {"summary", "ok"}});
  ASSERT_EQ(find("t")->state, 1);

  m.apply_a2p("tool.start", {{"blockId", "t"}, {"summary", "Read b"}});
  const Block* b = find("t");
  EXPECT_EQ(b->title, "│ Read b");
  EXPECT_EQ(b->state, 2);
  EXPECT_EQ(b->tier, 1);
  EXPECT_EQ(b->body, "first");  // no detail: the body stays

  m.apply_a2p("tool.start", {{"blockId", "t"}, {"summary", "Read b"}, {"pending", true}});
  EXPECT_EQ(find("t")->body, "");  // pending replaces it even with nothing

  // The kind of a block under the same id is kept.
  push("s", "note", BlockKind::System);
  // The id belongs to a system block. The start reuses it and adds none, so the count stays at
  // two.
  m.apply_a2p("tool.start", {{"blockId", "s"}, {"summary", "Read c"}});
  EXPECT_EQ(find("s")->kind, BlockKind::System);
  EXPECT_EQ(m.blocks.size(), 2u);
}

TEST_F(ToolEvents, RunsWithoutAnIdStayApart) {
  // A Task run would normally get a row in bg_tasks, but without an id from the sender no later
  // event could name it.
  m.apply_a2p("tool.start", {{"summary", "Read a"}, {"tool", "Task"}});
  // An empty id counts as absent; each run gets an id of its own.
  m.apply_a2p("tool.start", {{"blockId", ""}, {"summary", "Read b"}});
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].title, "│ Read a");
  EXPECT_EQ(m.blocks[1].title, "│ Read b");
  EXPECT_FALSE(m.blocks[0].id.empty());
  EXPECT_NE(m.blocks[0].id, m.blocks[1].id);
  EXPECT_TRUE(m.bg_tasks.empty());  // nothing could ever settle such a row

  // An end without an id names no run: neither block, nor any other id-less block, settles.
  push("", "Thinking…", BlockKind::Thinking);
  m.apply_a2p("tool.end", {{"summary", "done"}, {"ok", false}});
  for (const Block& b : m.blocks) EXPECT_EQ(b.state, 2) << b.title;
  EXPECT_EQ(m.blocks[2].title, "Thinking…");
}

TEST_F(ToolEvents, TodoLabelsMoveTheCounters) {
  const struct {
    std::uint32_t done, total;
    const char* tool;
    const char* summary;
    std::uint32_t want_done, want_total;
    bool block;
  } cases[] = {
      {0, 0, "TodoWrite", "Todos 2/5", 2, 5, false},
      {3, 5, "todo_write", "Todos: 4", 0, 4, false},
      {3, 5, "TodoWrite", "Todos 5", 3, 5, false},
      {0, 0, "TodoWrite", "Todos · 6 items", 0, 6, false},
      {3, 5, "TodoWrite", "Todos 0", 3, 5, false},
      {3, 5, "TodoWrite", "Todos 99999999999", 3, 5, false},
      {3, 5, "TodoWrite", "todos 2/4", 3, 5, false},  // the word is case-sensitive
      {0, 0, "Read", "Todos 1/4 read", 1, 4, true},
      {0, 0, "todowrite", "Todos 1/4", 1, 4, true},  // only the exact names skip the block
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case starts from its own counters, since the model is shared.
    m.todo_done = c.done;
    m.todo_total = c.total;
    const std::size_t before = m.blocks.size();
    m.apply_a2p("tool.start", {{"blockId", "b" + std::to_string(n++)}, {"tool", c.tool}, {"summary", c.summary}});
    EXPECT_EQ(m.todo_done, c.want_done) << c.summary;
    EXPECT_EQ(m.todo_total, c.want_total) << c.summary;
    EXPECT_EQ(m.blocks.size() - before, c.block ? 1u : 0u) << c.summary;
  }
  // A todo update is not a run of the turn.
  m.blocks.clear();
  m.running = false;
  m.apply_a2p("tool.start", {{"blockId", "t"}, {"tool", "TodoWrite"}, {"summary", "Todos 1/2"}});
  EXPECT_FALSE(m.running);
}

// ---- tool.progress ----------------------------------------------------------

TEST_F(ToolEvents, ProgressUpdatesLiveRunsOnly) {
  // A title that starts with the bar keeps it in front of the new summary, even one with its own
  // mark. Otherwise a marked summary is taken as it is and a plain one gets the bar. An empty
  // summary leaves the title alone, though the output still changes.
  const struct {
    const char* title;
    std::uint8_t state;
    const char* summary;
    const char* want;
  } cases[] = {
      {"│ Edit(a.rs)", 2, "◆ 3 files", "│ ◆ 3 files"},
      {"Edit(a.rs)", 2, "◆ 3 files", "◆ 3 files"},
      {"⠋ Read", 2, "│ 2 files", "│ 2 files"},
      {"⠋ Read", 2, "2 files", "│ 2 files"},
      {"Read", 2, "│ x", "│ x"},
      {"│ Read", 2, "", "│ Read"},
      {"◆ Read", 1, "new", "◆ Read"},  // settled: ignored
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "p" + std::to_string(n++);
    push(id, c.title, BlockKind::Tool, c.state);
    m.blocks.back().body = "old";
    // Cleared so that the last check of the loop shows whether this event set it.
    m.running = false;
    m.apply_a2p("tool.progress", {{"blockId", id}, {"summary", c.summary}, {"detail", "new output"}});
    const Block* b = find(id);
    EXPECT_EQ(b->title, c.want) << c.title << " + " << c.summary;
    EXPECT_EQ(b->body, c.state == 2 ? "new output" : "old");
    // The pushed block starts unfolded, so being folded is the work of the event; the settled one
    // stays as it was.
    EXPECT_EQ(b->collapsed, c.state == 2);
    EXPECT_EQ(b->state, c.state);
    EXPECT_EQ(m.running, c.state == 2);
  }
}

TEST_F(ToolEvents, ProgressForAnUnknownRunOpensIt) {
  // With neither tool nor summary, the word "Run" becomes the title.
  const struct {
    json payload;
    const char* title;
  } cases[] = {
      {json::object(), "│ Run"},
      {{{"tool", "Grep"}}, "│ Grep"},
      {{{"toolName", "Grep"}}, "│ Run"},  // only `tool` is read here
      {{{"tool", "Grep"}, {"summary", "Grep foo"}}, "│ Grep foo"},
  };
  int n = 0;
  for (const auto& c : cases) {
    json payload = c.payload;
    payload["blockId"] = "u" + std::to_string(n++);
    payload["detail"] = "out";
    m.apply_a2p("tool.progress", payload);
    const Block& b = m.blocks.back();
    EXPECT_EQ(b.title, c.title) << payload.dump();
    EXPECT_EQ(b.body, "out");
    EXPECT_TRUE(b.collapsed);
    EXPECT_EQ(b.state, 2);
    EXPECT_EQ(b.kind, BlockKind::Tool);
    EXPECT_EQ(b.tier, 1);
  }

  push_progress_card();
  const std::size_t before = m.blocks.size();
  m.apply_a2p("tool.progress", {{"blockId", ""}, {"summary", "x"}});
  // A number is not accepted as an id and counts as none.
  m.apply_a2p("tool.progress", {{"blockId", 5}, {"summary", "x"}});
  EXPECT_EQ(m.blocks.size(), before);  // no id: nothing happens, the card stays
}

// ---- Sub-agent task rows ----------------------------------------------------

TEST_F(ToolEvents, SubAgentRunKeepsATaskRow) {
  // A start must undo an earlier dismissal, or the row of the new run would stay hidden.
  m.dismissed_bg_task_ids.insert("a1");
  m.apply_a2p("tool.start", {{"blockId", "a1"}, {"tool", "Task"}, {"summary", "◆ Explore repo · 3 tools"}});
  const auto* r = row("a1");
  ASSERT_NE(r, nullptr);
  // The mark is stripped and the text is cut at the first separator, which drops "3 tools".
  EXPECT_EQ(r->title, "Explore repo");
  EXPECT_EQ(r->kind, "worker");
  EXPECT_EQ(r->state, "running");
  EXPECT_EQ(r->started_at, m.clock.now());
  EXPECT_FALSE(m.dismissed_bg_task_ids.contains("a1"));

  m.apply_a2p("tool.progress",
              {{"blockId", "a1"}, {"tool", "Task"}, {"summary", "Reading · 2 tools"}, {"totalTokens", 900}});
  EXPECT_EQ(r->title, "Reading");
  EXPECT_EQ(r->detail, "Reading · 2 tools");
  EXPECT_EQ(r->tokens, 900u);
  // Has no summary, so the title falls back to the tool name with "running", while the detail
  // keeps its last text. 400 is below the 900 already counted.
  m.apply_a2p("tool.progress", {{"blockId", "a1"}, {"tool", "Task"}, {"total_tokens", 400}});
  EXPECT_EQ(r->tokens, 900u);  // the largest count stays
  EXPECT_EQ(r->title, "Task · running");
  EXPECT_EQ(r->detail, "Reading · 2 tools");

  // Moves time on, so that ended_at cannot pass by being equal to started_at.
  m.clock.advance(std::chrono::seconds(5));
  m.apply_a2p("tool.end",
              {{"blockId", "a1"}, {"summary", "Task completed: found it · 4 tools"}, {"outputTokens", 1500}});
  EXPECT_EQ(r->state, "completed");
  EXPECT_EQ(r->outcome, true);
  EXPECT_EQ(r->ended_at, m.clock.now());
  EXPECT_EQ(r->tokens, 1500u);
  // The receipt is cut before "4 tools", whereas a progress detail is kept whole.
  EXPECT_EQ(r->detail, "Task completed: found it");

  // Late progress of the settled run is ignored whole, its row included.
  m.apply_a2p("tool.progress", {{"blockId", "a1"}, {"tool", "Task"}, {"summary", "late"}, {"totalTokens", 2000}});
  EXPECT_EQ(r->state, "completed");
  EXPECT_EQ(r->title, "Task · running");
  EXPECT_EQ(r->tokens, 1500u);

  // A new start revives it.
  m.apply_a2p("tool.start", {{"blockId", "a1"}, {"tool", "Agent"}, {"summary", "◆"}});
  EXPECT_EQ(r->state, "running");
  EXPECT_FALSE(r->ended_at.has_value());
  EXPECT_FALSE(r->outcome.has_value());
  // The summary is nothing but a mark, so no text is left for a title and the fallback is used.
  EXPECT_EQ(r->title, "Agent · running");
  // A revived row keeps its token count, while the end instant and the outcome are cleared.
  EXPECT_EQ(r->tokens, 1500u);
  EXPECT_EQ(m.bg_tasks.size(), 1u);
}

TEST_F(ToolEvents, ToolEndSettlesWorkerRowsOnly) {
  // Makes a row of kind "background", to be compared with the worker row that the next event
  // opens.
  m.apply_a2p("background.task.started", {{"taskId", "bg"}});
  // The count is a string and is not read, so the row has no tokens.
  m.apply_a2p("tool.progress", {{"blockId", "w"}, {"tool", "Task"}, {"summary", "Sub · x"}, {"totalTokens", "7"}});
  ASSERT_EQ(m.bg_tasks.size(), 2u);
  EXPECT_FALSE(row("w")->tokens.has_value());

  // The id names a row, but not one of a worker, so the row goes on running; it is settled by its
  // own completion event.
  m.apply_a2p("tool.end", {{"blockId", "bg"}, {"ok", false}});
  m.apply_a2p("tool.end", {{"blockId", "w"}, {"ok", "yes"}});
  EXPECT_EQ(row("bg")->state, "running");
  EXPECT_EQ(row("w")->state, "completed");  // a non-bool ok is a success
  EXPECT_EQ(row("w")->outcome, true);
  EXPECT_EQ(row("w")->detail, "Sub · x");  // no summary keeps the detail

  // No block with the id: the row is settled all the same.
  m.blocks.clear();

  // The row was already completed, and this second end still turns it to failed. The negative
  // totalTokens is present and so rules out outputTokens, which leaves the count unset.
  m.apply_a2p("tool.end",
              {{"blockId", "w"}, {"ok", false}, {"summary", "boom"}, {"totalTokens", -1}, {"outputTokens", 5}});
  EXPECT_EQ(row("w")->state, "failed");
  EXPECT_EQ(row("w")->outcome, false);
  EXPECT_FALSE(row("w")->tokens.has_value());  // the first key present decides
  EXPECT_EQ(row("w")->detail, "boom");

  // Progress that opens a new block finds the failed row: only its count rises.
  m.blocks.clear();
  // The block is gone, so this opens a new one instead of being ignored as late. The row takes the
  // 30 but keeps its state and its detail.
  m.apply_a2p("tool.progress", {{"blockId", "w"}, {"tool", "Task"}, {"summary", "again"}, {"totalTokens", 30}});
  m.apply_a2p("tool.end", {{"blockId", "w"}, {"ok", false}});
  m.blocks.clear();
  // Opens a block once more, now with 20, which is below 30 and changes nothing.
  m.apply_a2p("tool.progress", {{"blockId", "w"}, {"tool", "Task"}, {"summary", "late"}, {"totalTokens", 20}});
  EXPECT_EQ(row("w")->state, "failed");
  EXPECT_EQ(row("w")->tokens, 30u);
  EXPECT_EQ(row("w")->detail, "boom");
}

// ---- tool.end receipts ------------------------------------------------------

TEST_F(ToolEvents, ReceiptTitles) {
  // A command is shown as "Run" and its text, followed by what the summary adds. Exit code 0,
  // durations close to zero and parts already in the label are dropped, as is the live "6/9". At
  // most three parts remain, so "make · a · b · c · d" loses both the command and the d. Edit and
  // Task summaries that speak for themselves become the whole title.
  const struct {
    const char* start;
    const char* summary;
    const char* title;
  } cases[] = {
      {"Bash(npm test)", "exit 0 · 2.3s", "◆ Run npm test · 2.3s"},
      {"Bash(npm test)", "0.0s", "◆ Run npm test"},
      {"Bash(npm test)", "<1s", "◆ Run npm test"},
      {"Bash(npm test)", "12 tests · 45ms", "◆ Run npm test · 12 tests · 45ms"},
      {"Bash(npm test)", "1m 30s", "◆ Run npm test · 1m 30s"},
      {"Bash(npm test)", "↓ 3s · 1h2m", "◆ Run npm test · 1h2m"},
      {"Bash(npm test)", "3 lines · 4s", "◆ Run npm test · 3 lines · 4s"},
      {"Bash(sleep 2s)", "2s", "◆ Run sleep 2s"},  // already in the label
      {"Bash(npm test)", "verify ok · 3 passed", "◆ Run npm test · verify ok · 3 passed"},
      {"Bash(npm test)", "verify ok: 3 passed · 2 files", "◆ Run npm test · verify ok: 3 passed · 2 files"},
      {"Bash(verify.sh)", "verify ok · 3 passed", "◆ Run verify.sh · verify ok · 3 passed"},
      // The result, not the command again, and never the live progress.
      {"Bash(pytest -q) · 6/9", "pytest -q · 9 passed · 2.4s", "◆ Run pytest -q · 9 passed · 2.4s"},
      {"Bash(make)", "make · a · b · c · d", "◆ Run make · a · b · c"},
      {"Read src/a.rs", "120 lines", "◆ Read src/a.rs · 120 lines"},
      {"Read src/a.rs", "ok", "◆ Read src/a.rs"},
      {"Read src/a.rs", "src/a.rs read", "◆ Read src/a.rs"},
      {"Read src/a.rs", "", "◆ Read src/a.rs"},
      {"Read a.txt", "Read a.txt · 12 lines", "◆ Read a.txt · 12 lines"},  // said once, not twice
      {"Grep foo", "foo", "◆ Grep foo"},
      {"Edit(a.rs)", "Edit a.rs +3 −1", "◆ Edit a.rs +3 −1"},
      {"Task(sub)", "Task completed: done · 2 tools", "◆ Task completed: done · 2 tools"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "e" + std::to_string(n++);
    const Block& b = run({{"blockId", id}, {"summary", c.start}}, {{"blockId", id}, {"summary", c.summary}});
    EXPECT_EQ(b.title, c.title) << c.start << " / " << c.summary;
    EXPECT_EQ(b.state, 1);
  }
}

TEST_F(ToolEvents, NoiseDurations) {
  // Surrounding spaces, a missing unit and a trailing "elapsed" do not matter.
  for (const char* t : {"0.00s", "<0.1s", "<1s", "0ms", "0.0", " 0s ", "0s elapsed", "0.0s"})
    EXPECT_TRUE(a2p_tools::is_noise_duration_token(t)) << t;
  // 0.1s is a real time though "<0.1s" is noise, and 10s shows that ending in "0s" is not enough.
  // An empty text is not a duration.
  for (const char* t : {"0.1s", "1s", "10s", "0.05s", ""}) EXPECT_FALSE(a2p_tools::is_noise_duration_token(t)) << t;
}

TEST_F(ToolEvents, FailuresAreNeverShownAsSuccess) {
  // A soft failure wins over the rule that opens edits: "Permission denied" on an edit stays
  // folded, while "conflict" opens it. A plain "boom" from a command is a hard failure and still
  // stays folded.
  const struct {
    const char* start;
    json end;
    bool collapsed;
  } cases[] = {
      // Soft failures: folded away, output kept.
      {"Bash(npm test)", {{"summary", "Exit code 1"}}, true},
      {"Edit a.rs", {{"summary", "Permission denied"}}, true},
      {"Edit a.rs", {{"summary", "EXIT CODE 2"}}, true},  // in any case
      {"Read a.rs", {{"summary", "ENOENT: a.rs"}}, true},
      {"Bash(x)", {{"summary", "x: command not found"}}, true},
      {"Bash(x)", {{"summary", "Interrupted"}}, true},
      {"Bash(x)", {{"summary", "Permission denied"}}, true},
      {"Bash(x)", {{"summary", "DENIED"}}, true},
      {"Task(a)", {{"summary", "Task failed: boom"}}, true},
      {"Fetch x", {{"summary", "Fetch failed: 404"}}, true},
      {"mcp x", {{"summary", "MCP server gone"}}, true},
      {"Bash(x)", {{"summary", ""}, {"soft", true}}, true},
      {"Bash(x)", {{"summary", "soft · flaky"}}, true},
      // Hard failures: open when the user must act or an edit failed.
      {"Bash(x)", {{"summary", "boom"}}, true},
      {"Write(a.rs)", {{"summary", "Permission needed for Write"}}, false},
      {"Edit a.rs", {{"summary", "conflict"}}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "f" + std::to_string(n++);
    json end = c.end;
    end["blockId"] = id;
    // Shared by all cases: whatever the summary says, ok alone makes the run a failure.
    end["ok"] = false;
    end["detail"] = "line 1\nline 2";
    // Starts at tier 2, so the 0 checked below has to come from the failure.
    const Block& b = run({{"blockId", id}, {"summary", c.start}, {"tier", 2}}, end);
    EXPECT_TRUE(b.title.starts_with("● ")) << b.title;
    EXPECT_EQ(b.state, 0) << b.title;
    EXPECT_EQ(b.tier, 0) << b.title;
    EXPECT_EQ(b.collapsed, c.collapsed) << b.title << " " << end.dump();
    EXPECT_EQ(b.body, "line 1\nline 2") << b.title;
    EXPECT_EQ(b.kind, BlockKind::Tool);
  }
}

TEST_F(ToolEvents, FailedRunsSayFailedInWords) {
  // For a command the word goes before a bare exit code, or stands alone without a summary; a text
  // that already tells of the failure, such as "1 failed, 1 passed" or "command not found", gets
  // no extra word. Other tools get it at the end. The live "compiling" is dropped here too.
  const struct {
    const char* start;
    const char* summary;
    const char* title;
  } cases[] = {
      {"Bash(make) · compiling", "Exit code 2", "● Run make · failed · Exit code 2"},
      {"Bash(make)", "", "● Run make · failed"},
      {"Bash(pytest -q)", "Exit code 1 · 1 failed, 1 passed · 1.8s",
       "● Run pytest -q · Exit code 1 · 1 failed, 1 passed · 1.8s"},
      {"Bash(x)", "x: command not found", "● Run x · x: command not found"},
      {"Fetch x", "boom", "● Fetch x · boom · failed"},
      {"Fetch x", "", "● Fetch x · failed"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "ff" + std::to_string(n++);
    const Block& b =
        run({{"blockId", id}, {"summary", c.start}}, {{"blockId", id}, {"ok", false}, {"summary", c.summary}});
    EXPECT_EQ(b.title, c.title) << c.start << " / " << c.summary;
  }
}

TEST_F(ToolEvents, SoftFailuresJoinTheSoftFailureGroupRules) {
  const Block& b =
      run({{"blockId", "s"}, {"summary", "Read a.rs"}}, {{"blockId", "s"}, {"ok", false}, {"summary", "Exit code 1"}});
  EXPECT_EQ(b.title, "● Read a.rs · Exit code 1 · failed");
  // The grouping check reads the title as well as the block, so a change to the wording of failed
  // receipts can break grouping in the journal.
  EXPECT_TRUE(journal_format::dense::groupable_soft_fail(b, journal_format::densify_tool_label(b.title)));
}

// A finished command keeps its whole output, folded under its row, at every
// density: it is unfolded, viewed or copied from there.
TEST_F(ToolEvents, SuccessfulRunOutputIsKeptFoldedAtEveryPreset) {
  std::string thirty;
  // Many short lines here, and a single line of 5000 letters in the last case, so that neither a
  // limit on lines nor one on length goes unnoticed.
  for (int i = 1; i <= 30; ++i) thirty += std::to_string(i) + "\n";
  const struct {
    const char* preset;
    std::string body;
  } cases[] = {
      {"balanced", thirty},
      {"focused", thirty},
      {"", thirty},
      {"verbose", thirty},
      {"balanced", std::string(5000, 'x')},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Applied before the run, as the preset must be in force when the end decides what to keep. It
    // replaces the preset of the case before.
    m.apply_density_preset(c.preset);
    const std::string id = "r" + std::to_string(n++);
    const Block& b = run({{"blockId", id}, {"summary", "Bash(seq 1 30)"}},
                         {{"blockId", id}, {"detail", c.body}, {"summary", "exit 0"}});
    EXPECT_EQ(b.body, c.body) << c.preset << " " << c.body.size();
    EXPECT_TRUE(b.collapsed) << c.preset;
    EXPECT_EQ(b.state, 1);
  }
}

TEST_F(ToolEvents, TodoReceiptsAndEdits) {
  const Block& todo = run({{"blockId", "t"}, {"summary", "Update todos"}},
                          {{"blockId", "t"},
                           {"summary", "Todos 2/5"},
                           {"detail", "Todos have been modified successfully. Ensure that you continue"}});
  EXPECT_TRUE(todo.collapsed);
  // The stock confirmation tells the reader nothing and is not kept as output.
  EXPECT_EQ(todo.body, "");

  const Block& edit = run({{"blockId", "e"}, {"tool", "Edit"}, {"summary", "Edit(a.rs)"}},
                          {{"blockId", "e"}, {"summary", "Edit a.rs +2 −1"}, {"detail", "diff"}});
  EXPECT_FALSE(edit.collapsed);  // an edit shows its change
  EXPECT_EQ(edit.body, "diff");
}

TEST_F(ToolEvents, EditEndsRefreshTheLastOutcomeCounts) {
  // The user block opens the turn to which both edits belong.
  push("u", "❯ fix", BlockKind::User);
  m.apply_a2p("tool.start", {{"blockId", "e1"}, {"summary", "Edit(a.rs)"}});
  m.apply_a2p("tool.end", {{"blockId", "e1"}, {"summary", "Edit a.rs +3 −1"}});
  EXPECT_FALSE(m.last_outcome.has_value());  // nothing to refresh

  m.last_outcome.emplace();
  // A marker value: if it is gone afterwards, the lines were built anew along with the counts.
  m.chrome_lines = {"stale"};
  m.apply_a2p("tool.start", {{"blockId", "e2"}, {"summary", "Write(b.rs)"}});
  m.apply_a2p("tool.end", {{"blockId", "e2"}, {"summary", "Write b.rs +10"}});
  // 3 lines from the first edit and 10 from the second. The first ended before the outcome
  // existed, so the end has to count the turn's edits afresh and not just add its own.
  EXPECT_EQ(m.last_outcome->lines_added, 13u);
  EXPECT_EQ(m.last_outcome->lines_deleted, 1u);
  EXPECT_EQ(m.last_outcome->files_changed, 2u);
  EXPECT_NE(m.chrome_lines, std::vector<std::string>{"stale"});

  // A non-edit end leaves the counters as they are.
  m.last_outcome->files_changed = 9;
  // Two files were edited, so a recount could not give 9; seeing it again proves that none took
  // place.
  m.apply_a2p("tool.end", {{"blockId", "e2"}, {"summary", "done"}});
  EXPECT_EQ(m.last_outcome->files_changed, 9u);
}

}  // namespace
