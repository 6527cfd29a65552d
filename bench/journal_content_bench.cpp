// The journal render list of a full 1,000-block session, rebuilt as every
// frame rebuilds it.

#include <benchmark/benchmark.h>

#include <string>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/journal_fixture.hpp"

namespace {

// One body that mixes a heading, bold, inline code, a table, a fenced block, a list and a link.
// Each turn pushes it once, so it occurs 50 times in the session. The minus in the table is a
// multi-byte character, so its byte count and its width differ.
const char* kAnswer =
    "## Summary\n\nThe parser now **rejects** empty frames and keeps `partial` lines.\n\n"
    "| file | change |\n|---|---|\n| src/a.rs | +12 |\n| src/b.rs | −3 |\n\n"
    "```bash\ncargo test\n```\n\n- first point\n- second point with a [link](https://example.com)\n";

// Turns of a prompt, a thinking block, explore reads, a todo update, an
// edit, a shell run, an answer and an outcome: 20 blocks a turn, 50 turns.
model::AppModel session() {
  // Declared before the model so that it is in place when the model is constructed. It ends when
  // this function returns, so the timed loops run without it.
  env::ScopedFake fake;
  model::AppModel m;
  m.clock.freeze();
  m.screen = Screen::Session;
  // The same 120 is written out in the label of BM_JournalContent and in the argument of
  // BM_JournalVisualLines; change all three together.
  m.width = 120;
  std::size_t n = 0;
  // One counter serves every prefix, so no two blocks share an id even though titles repeat from
  // turn to turn: turn 0 starts with "user:0" and "think-1", turn 1 with "user:20".
  auto id = [&n](const char* p) { return std::string(p) + std::to_string(n++); };
  using K = model::BlockKind;
  for (int turn = 0; turn < 50; ++turn) {
    m.push_block(journal_fixture::block(K::User, id("user:"), "fix the parser " + std::to_string(turn),
                                        "fix the parser\nand keep the tests green\nplease", 2, false, 0));
    m.push_block(journal_fixture::block(K::Thinking, id("think-"), "Thought for 3s",
                                        "I should read the parser first.\nThen edit.", 1, true, 2));
    // These four reads count towards the 20 blocks of a turn; a fifth would make the session 1,050
    // blocks.
    for (int r = 0; r < 4; ++r)
      m.push_block(journal_fixture::block(K::Tool, id("tool-"),
                                          "Read src/parser/file" + std::to_string(r) + ".rs · 120 lines",
                                          "fn main() {}\n", 1, true, 1));
    m.push_block(
        journal_fixture::block(K::Tool, id("tool-"), "Grep pattern in src · 4 matches", "a\nb\nc\nd", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Todos · 2/5", "", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Edit src/parser.rs +12 −3",
                                        "+ new line\n- old line\n  context", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Edit src/lib.rs +1 −1", "+ a\n- b", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Bash(cargo test)",
                                        "running 12 tests\nok\nok\nok\nok\ntest result: ok", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Bash(cargo build)", "error: no\nfailed", 0, true, 1));
    m.push_block(
        journal_fixture::block(K::Tool, id("tool-"), "Task started: explore repo · 3 tool uses · 12s", "", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "MCP fetch docs", "{}", 1, true, 1));
    m.push_block(journal_fixture::block(K::Tool, id("tool-"), "Run git status", "clean", 1, true, 1));
    m.push_block(journal_fixture::block(K::Assistant, id("asst-"), "answer", kAnswer, 1, false, 0));
    m.push_block(journal_fixture::block(K::Verify, id("verify-"), "Verify tests", "12 passed", 1, true, 1));
    m.push_block(journal_fixture::block(K::System, id("sys-"), "◆ Route · main", "", 1, false, 1));
    m.push_block(journal_fixture::block(K::Outcome, id("outcome-"), "◆ Delivered · 2 files",
                                        "changed 2 files\nverified", 1, true, 0));
    m.push_block(
        journal_fixture::block(K::System, id("recap-"), "◆ Recap", "Fixed the parser.\nTests pass.", 1, false, 1));
  }
  return m;
}

// The session is built before the loop, so its cost is not timed, and it is const, so each
// iteration asks the same blocks again. The label takes its count from the model, and so reports
// what push_block really kept.
void BM_JournalContent(benchmark::State& state) {
  const model::AppModel m = session();
  for (auto _ : state) benchmark::DoNotOptimize(m.journal_content());
  state.SetLabel(std::to_string(m.blocks.size()) + " blocks, width 120");
}
BENCHMARK(BM_JournalContent)->Unit(benchmark::kMicrosecond);

// Takes its width as an argument instead of from the model, here equal to the session's own.
void BM_JournalVisualLines(benchmark::State& state) {
  const model::AppModel m = session();
  for (auto _ : state) benchmark::DoNotOptimize(m.journal_visual_lines(120));
}
BENCHMARK(BM_JournalVisualLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
