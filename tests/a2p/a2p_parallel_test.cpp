// Parallel-worker events and the merge and aggregate cards, through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/model_fixture.hpp"

using model::BlockKind;
using nlohmann::json;

namespace {

// GoogleTest builds a new fixture object for every test, so model state carries over between the
// events inside one test but not from one test to the next.
class ParallelEvents : public ::testing::Test {
 protected:
  void apply(std::string_view type, const json& payload) { m.apply_a2p(type, payload); }
  // An unset flight line is folded into the text "(none)", so a table row can expect absence and
  // text with the same string comparison.
  std::string flight() const { return m.parallel_flight_line.value_or("(none)"); }

  model::AppModel m = frozen_model();
};

// Builds the smallest worker list a roster can carry, with a name and no phase, for rows that need
// a number of workers but no counts.
json workers(std::initializer_list<const char*> names) {
  json a = json::array();
  for (const char* n : names) a.push_back({{"name", n}});
  return a;
}

}  // namespace

// Feeds one roster of five entries, two of them usable. The entry with an empty name, the one with
// no name and the bare string are dropped, while wrong-typed members inside a named entry cost
// that member and not the row.
TEST_F(ParallelEvents, RosterReadsWorkersLeniently) {
  apply("parallel.roster", {{"workers", json::array({{{"name", "api"},
                                                      {"phase", "running"},
                                                      {"outputBytes", 1234},
                                                      {"stalled", true},
                                                      {"linesAdded", 5000000000ull},
                                                      {"testsPassed", -3},
                                                      {"totalTokens", 10},
                                                      {"outputTokens", "many"}},
                                                     {{"name", ""}},
                                                     {{"phase", "done"}},
                                                     "not an object",
                                                     {{"name", "ui"}, {"total_tokens", 7}}})}});
  ASSERT_EQ(m.worker_rows.size(), 2u);
  const auto& api = m.worker_rows[0];
  EXPECT_EQ(api.name, "api");
  EXPECT_EQ(api.output_bytes, 1234u);
  EXPECT_TRUE(api.stalled);
  // 5000000000 does not fit in 32 bits, so it stops at 4294967295 instead of wrapping to
  // 705032704.
  EXPECT_EQ(api.lines_added, 4294967295u);  // saturates
  // A negative count cannot be held in an unsigned field and ends as 0, not as a huge wrapped
  // value.
  EXPECT_EQ(api.tests_passed, 0u);
  // The outputTokens member is present but holds text, and it is looked at before totalTokens, so
  // the valid 10 is not used as a fallback.
  EXPECT_FALSE(api.tokens.has_value());  // the first token key present decides
  // This row carries only the snake-case total_tokens, which shows that the spelling is accepted
  // as well.
  EXPECT_EQ(m.worker_rows[1].tokens, 7u);

  // A roster replaces the rows rather than merging into them, so a payload without workers empties
  // the list.
  apply("parallel.roster", json::object());
  EXPECT_TRUE(m.worker_rows.empty());
}

TEST_F(ParallelEvents, RosterCountsAndFlightLine) {
  // The before member seeds the flight line, and the last three are the texts expected after the
  // event.
  struct Case {
    std::optional<std::string> before;
    json payload;
    std::string flight, workers_line, status;
  };
  // Pending is the sum of the unfinished counts, not total minus done: working 1 and queued 2 give
  // 3 pending out of 4, and the workers line folds both into 3w. An engine line is taken verbatim
  // in place of the computed one. With total 0 and no rows the workers line stays empty, whereas
  // two uncounted rows give a total of 2 and so print zeros. The waiting-input line survives
  // because it is not a parallel line.
  const Case cases[] = {
      // No counts: the total falls back to the rows; nothing pending clears a parallel line.
      {"◆ parallel 2/5 done", {{"workers", workers({"a", "b"})}}, "(none)", "0ni/0w/0d", ""},
      {"⚠ 作业 · 待输入 · 1", {{"workers", workers({"a", "b"})}}, "⚠ 作业 · 待输入 · 1", "0ni/0w/0d", ""},
      {std::nullopt,
       {{"counts", {{"working", 1}, {"queued", 2}, {"total", 4}}}},
       "◆ parallel 0/4 done · 3 pending",
       "0ni/3w/0d",
       "◆ 作业 0/4 · 3 working"},
      {std::nullopt,
       {{"line", "engine says"}, {"counts", {{"working", 1}, {"total", 4}}}},
       "engine says",
       "0ni/1w/0d",
       "◆ 作业 0/4 · 1 working"},
      {std::nullopt,
       {{"counts", {{"done", 3}, {"failed", 2}, {"total", 5}}}},
       "◆ parallel 3/5 done · 2 failed",
       "0ni/0w/3d",
       ""},
      {std::nullopt, {{"counts", {{"total", 0}}}}, "(none)", "", ""},
  };
  for (const auto& c : cases) {
    // The model is rebuilt for each row because rows, status and route texts would otherwise leak
    // into the next one. The seed has to come after this, or the reset would wipe it.
    m = frozen_model();
    m.parallel_flight_line = c.before;
    apply("parallel.roster", c.payload);
    EXPECT_EQ(flight(), c.flight) << c.payload.dump();
    EXPECT_EQ(m.route.workers_line, c.workers_line) << c.payload.dump();
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
    EXPECT_EQ(m.route.workers_needs_input, 0u);
  }
}

TEST_F(ParallelEvents, RosterWithWaitingWorkersFlashes) {
  // Waiting workers count as pending too: needs_input 1 plus working 1 gives 2 pending, and the
  // waiting one is then named again with the hint to open the panel.
  apply("parallel.roster", {{"counts", {{"needs_input", 1}, {"working", 1}, {"done", 2}, {"total", 5}}}});
  EXPECT_EQ(flight(), "◆ parallel 2/5 done · 2 pending · 1 needs input · /parallel");
  EXPECT_EQ(m.flash_kind, "mode");
  // The number at the end of the toast is the needs_input count, not the total of 5.
  EXPECT_EQ(m.toast, "作业 · 待输入 · 1");
}

TEST_F(ParallelEvents, LedgerSetsOrClearsOnlyStaleLines) {
  struct Case {
    std::optional<std::string> before;
    json payload;
    std::string after;
  };
  // A non-empty line is shown as it is, and an empty one clears the old line even with 3 pending.
  // The last three rows have empty braces as payload, which make a JSON null: the plain parallel
  // line is cleared, but the one ending in /parallel and the one without the parallel prefix stay.
  const Case cases[] = {
      {std::nullopt, {{"pending", 2}, {"line", "2 in flight"}}, "2 in flight"},
      {"◆ parallel 1 in flight", {{"pending", 3}, {"line", ""}}, "(none)"},
      {"◆ parallel 1/3 · 2 pending", {}, "(none)"},
      {"◆ parallel 1/3 · 2 pending · /parallel", {}, "◆ parallel 1/3 · 2 pending · /parallel"},
      {"3 working in flight", {}, "3 working in flight"},
  };
  for (const auto& c : cases) {
    // The model is shared by the rows here, which works because each row overwrites the flight
    // line, the one value checked.
    m.parallel_flight_line = c.before;
    apply("parallel.ledger", c.payload);
    EXPECT_EQ(flight(), c.after) << c.payload.dump();
  }
}

TEST_F(ParallelEvents, NeedsInputBlockIsReusedAndRemoved) {
  json items = json::array({{{"name", "api"}, {"question", "which schema?"}}, {{"worker", "ui"}}});
  // Adds six entries to the first two, making eight: the number 7, then w1 to w5. The body lists
  // six, so w4 and w5 are left out.
  for (int i = 0; i < 6; ++i) items.push_back(i == 0 ? json(7) : json{{"id", "w" + std::to_string(i)}});
  m.push_system("before");
  apply("parallel.needs_input", {{"total", 2}, {"items", items}});
  ASSERT_EQ(m.blocks.size(), 2u);
  const auto& b = m.blocks[1];
  // The id and the title follow the payload's total of 2, not the eight items sent.
  EXPECT_EQ(b.id, "needs-input-2");
  EXPECT_EQ(b.title, "⚠ 作业 · 待输入 · 2 · 回车 → 面板");
  // The label comes from name, worker or id, whichever the item has, and falls back to "worker"
  // for the bare number. A missing question reads as "needs input".
  EXPECT_EQ(
      b.body,
      "1. api: which schema?\n2. ui: needs input\n3. worker: needs input\n4. w1: needs input\n"
      "5. w2: needs input\n6. w3: needs input\n\nreason   作业等待你的决策\naction   回车 · 打开面板回答第一个 worker");
  EXPECT_EQ(flight(), "⚠ 作业 · 待输入 · 2");
  EXPECT_EQ(m.selected, 1u);

  m.push_system("after");
  // The block is updated where it stands, between "before" and "after", instead of being appended
  // again. Its id changes with the total, and without items the body falls back to a general text.
  apply("parallel.needs_input", {{"total", 1}, {"line", "⚠ build blocked"}});
  ASSERT_EQ(m.blocks.size(), 3u);
  EXPECT_EQ(m.blocks[1].id, "needs-input-1");
  EXPECT_EQ(
      m.blocks[1].body,
      "作业被阻塞 · 回车打开 /parallel 面板\n\nreason   作业等待你的决策\naction   回车 · 打开面板回答第一个 worker");
  EXPECT_EQ(flight(), "⚠ build blocked");
  EXPECT_EQ(m.selected, 1u);
  EXPECT_EQ(m.route.workers_needs_input, 1u);

  // A line that lacks the warning sign gets the standard prefix, while the one above that already
  // had it was kept unchanged.
  apply("parallel.needs_input", {{"total", 1}, {"line", "ok"}});
  EXPECT_EQ(flight(), "⚠ 作业 · ok");

  // A total of 0 withdraws the block, so three blocks become two. The selection pointed into that
  // list and must still be a valid index afterwards.
  apply("parallel.needs_input", {{"total", 0}});
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.route.workers_needs_input, 0u);
  EXPECT_LT(m.selected, m.blocks.size());
}

TEST_F(ParallelEvents, MergeCards) {
  // Seven earlier blocks make the number in the card id visible: it is the block count before the
  // card is added, hence merge-7.
  for (int i = 0; i < 7; ++i) m.push_system("x");
  // An empty payload still produces a card, with zero counts, the word "empty" in the title and
  // state 0, since nothing says the plan is ok.
  apply("parallel.merge", json::object());
  const auto& empty = m.blocks.back();
  EXPECT_EQ(empty.id, "merge-7");
  EXPECT_EQ(empty.title, "── Merge · empty · 0 ready · 0 failed · 0 pending ──");
  EXPECT_EQ(empty.state, 0);
  EXPECT_EQ(empty.kind, BlockKind::Outcome);
  EXPECT_EQ(
      empty.body,
      "workers  0 ready · 0 failed · 0 pending\n\nnext     /parallel merge apply · or panel → Execute merge via agent");
  EXPECT_EQ(flight(), "⚡ merge plan · 0 ready · 0 failed · 0 pending");
  EXPECT_EQ(m.toast, "Merge · partial plan");
  // With no draft in the input, a new card takes the keys, stops tail following and becomes the
  // selected block.
  EXPECT_TRUE(m.journal_focus);
  EXPECT_FALSE(m.follow_tail);
  EXPECT_EQ(m.selected, m.blocks.size() - 1);

  // Here ready is an array and its length, 2, is the count shown. The summary replaces the
  // computed title, and the body text goes between the workers line and the next step.
  apply("parallel.merge",
        {{"ok", true}, {"ready", json::array({1, 2})}, {"summary", "all good"}, {"body", "a\nb"}, {"goal", "g"}});
  const auto& ready = m.blocks.back();
  EXPECT_EQ(ready.title, "── all good ──");
  EXPECT_EQ(ready.state, 1);
  EXPECT_EQ(ready.body,
            "goal     g\nworkers  2 ready · 0 failed · 0 pending\n\na\nb\n\nnext     /parallel merge apply · or panel "
            "→ Execute merge via agent");
  EXPECT_EQ(flight(), "⚡ merge ready · 2 workers · apply via agent");
}

TEST_F(ParallelEvents, AggregateCards) {
  apply("parallel.aggregate",
        {{"ok", true}, {"goal", "ship the release"}, {"done", 3}, {"total", 3}, {"wallClockLabel", "4m 10s"}});
  const auto& card = m.blocks.back();
  EXPECT_EQ(card.title, "── Aggregate · READY · 3/3 done ──");
  EXPECT_EQ(card.body,
            "goal     ship the release\nwall     4m 10s\nworkers  3/3 done · 0 failed · 0 pending\n\n"
            "next     /parallel aggregate apply · /parallel apply · panel → Integrate");
  // The failed and pending part is left out of the flight line when both are zero, and the wall
  // time takes its place at the end.
  EXPECT_EQ(flight(), "⚡ aggregate READY · 3/3 · wall 4m 10s");
  EXPECT_EQ(m.toast, "Aggregate · READY");

  // The verdictLine wins over the summary in the title, while the flight line uses the short
  // verdict. Missing done and total read as 0/0, and one failure is enough to bring back the
  // failed and pending part.
  apply("parallel.aggregate", {{"verdictLine", "v"}, {"summary", "s"}, {"verdict", "HOLD"}, {"failed", 1}});
  EXPECT_EQ(m.blocks.back().title, "── Aggregate · v ──");
  EXPECT_EQ(flight(), "⚡ aggregate HOLD · 0/0 · 1 failed · 0 pending");
}

// Text in the input keeps the keyboard focus where it was, so the user can go on typing, but the
// new card is still selected.
TEST_F(ParallelEvents, CardsLeaveTheKeysWithADraft) {
  m.input = "half-typed";
  apply("parallel.aggregate", {{"ok", true}});
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.selected, m.blocks.size() - 1);
}
