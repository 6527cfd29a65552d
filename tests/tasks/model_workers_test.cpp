// The parallel flight line at the end of a turn, worker labels and figures.

#include <gtest/gtest.h>

#include "support/model_fixture.hpp"
#include "tasks/model_workers.hpp"

using model_tasks::WorkerPaneRow;

namespace {

WorkerPaneRow worker(std::string phase, std::string status = "", std::string activity = "", bool stalled = false) {
  WorkerPaneRow r;
  r.name = "w";
  r.phase = std::move(phase);
  r.status = std::move(status);
  r.last_activity = std::move(activity);
  r.stalled = stalled;
  return r;
}

}  // namespace

TEST(ParallelFlightLine, TurnLocalLinesGo) {
  // The first two cases differ only in the worker row, which is enough to keep the line. The
  // pending texts show how exact the match is: Edit goes but edit stays, and a trailing /parallel
  // keeps a line that would go without it.
  struct Case {
    const char* line;
    bool with_worker;
    bool kept;
  } cases[] = {
      {"◆ parallel 1 in flight", false, false},
      {"◆ parallel 1 in flight", true, true},
      {"2 pending · Edit", false, false},
      {"2 pending · edit", false, true},
      {"2 pending · agent/task · /parallel", false, true},
      {"2 pending · agent/task", false, false},
      {"3 working in flight", false, true},
  };
  for (const auto& c : cases) {
    auto m = frozen_model();
    m.parallel_flight_line = c.line;
    if (c.with_worker) m.worker_rows.push_back(worker("running"));
    m.clear_turn_local_parallel_flight();
    EXPECT_EQ(m.parallel_flight_line.has_value(), c.kept) << c.line;
  }
}

TEST(ParallelFlightLine, RebuiltFromWorkerPhases) {
  auto m = frozen_model();
  // One worker per phase: running, queued and needs_input make 3 pending, and needs_input is also
  // shown by itself. The route line splits the same three into 1ni and 2w, and the failed worker
  // is in none of its figures.
  for (const char* p : {"done", "failed", "running", "queued", "needs_input"}) m.worker_rows.push_back(worker(p));
  m.sync_parallel_line_from_workers();
  EXPECT_EQ(m.parallel_flight_line, "◆ parallel 1/5 done · 1 failed · 3 pending · 1 needs input · /parallel");
  EXPECT_EQ(m.route.workers_line, "1ni/2w/1d");

  // Old text and counts are planted first, so the sync has to overwrite them rather than merely
  // leave them empty.
  auto idle = frozen_model();
  idle.parallel_flight_line = "◆ parallel 4/5 done";
  idle.route.workers_line = "1ni/2w/2d";
  idle.route.workers_needs_input = 1;
  idle.route.workers_working = 2;
  for (int i = 0; i < 5; ++i) idle.worker_rows.push_back(worker("done"));
  idle.worker_rows.back().phase = "Done";  // phases match exactly, but nothing is pending either
  idle.sync_parallel_line_from_workers();
  EXPECT_FALSE(idle.parallel_flight_line.has_value());
  // Counts that are over are over: no worker is left working or waiting.
  EXPECT_EQ(idle.route.workers_line, "0ni/0w/4d");
  EXPECT_EQ(idle.route.workers_needs_input, 0u);
  EXPECT_EQ(idle.route.workers_working, 0u);
  EXPECT_EQ(idle.route.workers_done, 4u);
}

TEST(WorkerLabels, PhaseLabels) {
  // Order matters: a stalled worker reads Stalled when running but Queued when queued. An unknown
  // phase such as x falls through to the status and then the last activity; with neither to go on,
  // the label is Working, as for the capitalised Done.
  struct Case {
    WorkerPaneRow row;
    const char* label;
  } cases[] = {
      {worker("running", "", "", true), "Stalled"},
      {worker("queued", "", "", true), "Queued"},
      {worker("Done"), "Working"},
      {worker("completed"), "Done"},
      {worker("x", "waiting", "needs user input"), "Needs input"},
      {worker("x", "streaming"), "Responding"},
      {worker("x", "thinking"), "Thinking"},
      {worker("x", "", "bash ls"), "Running"},
      {worker("running", "", "booting"), "Thinking"},
      {worker("running"), "Responding"},
  };
  for (const auto& c : cases) EXPECT_EQ(model_tasks::worker_phase_label(c.row), c.label) << c.row.phase;
}

TEST(WorkerLabels, FirstWorkerOfANeedsInputBody) {
  // The first numbered entry is labelled with the literal word worker and is passed over; the
  // second gives its text before the colon, with the blanks trimmed.
  EXPECT_EQ(model_tasks::first_worker_from_needs_body("intro\n1. worker: x\r\n2.  api : which schema?\n"), "api");
  EXPECT_EQ(model_tasks::first_worker_from_needs_body("no numbers here"), std::nullopt);
}

TEST(WorkerLabels, CompactFigures) {
  // Exact multiples of the unit drop the decimal. The unit is settled after rounding: 999949 gives
  // 999.9k, but 999950 would round to 1000.0k and so becomes 1.0M.
  const std::pair<std::uint64_t, const char*> tokens[] = {
      {999, "999"},        {1000, "1k"},        {1500, "1.5k"},      {12000, "12k"},  {12345, "12.3k"},
      {999949, "999.9k"},  {999950, "1.0M"},    {999999, "1.0M"},    {1000000, "1M"}, {2000000, "2M"},
      {2500000, "2.5M"},   {2549999, "2.5M"},   {2550000, "2.6M"}};
  for (const auto& [n, text] : tokens) EXPECT_EQ(model_tasks::compact_tokens_u64(n), text);
  // Units step by 1000, not 1024, and the decimal stays even on exact values: 1000 is 1.0kB.
  // 999999 rounds up into the next unit.
  const std::pair<std::uint64_t, const char*> bytes[] = {
      {0, "0B"}, {999, "999B"}, {1000, "1.0kB"}, {1536, "1.5kB"}, {999999, "1.0MB"}, {1000000, "1.0MB"}};
  for (const auto& [n, text] : bytes) EXPECT_EQ(model_tasks::format_bytes_short(n), text);
}
