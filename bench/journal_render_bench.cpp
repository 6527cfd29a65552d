// Journal rendering as every frame and the headless journal do it.
//
//   RenderSession1000    render_scrollback_typed of a 1,000-block mixed
//                        session at width 200 (runs on every frame)
//   HeadlessTranscript   the whole headless run over a generated transcript
//                        of N blocks (read, apply, render, print); twice the
//                        blocks should cost at most about twice the time.
//                        maxrss_MB is the process's peak resident memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/headless_journal.hpp"
#include "model/model.hpp"
#include "scrollback/entry_renderer.hpp"

namespace {

std::string envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// About `blocks` journal blocks of every kind: prompts, thinking, reads,
// edits with diffs, runs, verifications, answers with code and tables.
std::string transcript(int blocks) {
  std::string out = envelope("ui.locale", {{"locale", "en-US"}});
  for (int i = 0, made = 0; made < blocks; ++i) {
    const std::string n = std::to_string(i);
    out += envelope("user.message", {{"promptId", "p" + n}, {"text", "fix issue " + n + " in the parser please"}});
    out += envelope("thinking.delta", {{"blockId", "t" + n}, {"text", "Look at the parser first, then the tests."}});
    out += envelope("thinking.end", {{"blockId", "t" + n}, {"ms", 1200}});
    out += envelope("tool.start",
                    {{"blockId", "r" + n}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/parser.rs"}});
    out +=
        envelope("tool.end", {{"blockId", "r" + n},
                              {"ok", true},
                              {"summary", "Read src/parser.rs · 40 lines"},
                              {"detail", "fn parse(s: &str) -> Result<Ast> {\n    let t = lex(s)?;\n    Ok(t)\n}\n"}});
    out += envelope("tool.start",
                    {{"blockId", "e" + n}, {"tool", "Edit"}, {"displayName", "Edit"}, {"lead", "src/parser.rs"}});
    out += envelope("tool.end",
                    {{"blockId", "e" + n},
                     {"ok", true},
                     {"summary", "Edit src/parser.rs · +1 −1"},
                     {"detail", "@@ -1,3 +1,3 @@\n-    let t = lex(s)?;\n+    let t = lex(s.trim())?;\n     Ok(t)\n"}});
    out += envelope("tool.start",
                    {{"blockId", "b" + n}, {"tool", "Bash"}, {"displayName", "Bash"}, {"lead", "(cargo test)"}});
    out += envelope("tool.end", {{"blockId", "b" + n},
                                 {"ok", true},
                                 {"summary", "cargo test · 12 passed · 3.1s"},
                                 {"detail", "running 12 tests\ntest result: ok. 12 passed"}});
    out += envelope("verify.result", {{"blockId", "v" + n}, {"ok", true}, {"summary", "verify ok · 12 passed"}});
    out += envelope("assistant.final",
                    {{"blockId", "a" + n},
                     {"text", "Fixed **issue " + n +
                                  "**: the lexer now gets `s.trim()`.\n\n```rust\nlet t = lex(s.trim())?;\n```\n\n"
                                  "| file | change |\n|---|---|\n| src/parser.rs | trim input |\n\nAll tests pass."}});
    made += 8;
  }
  return out;
}

void RenderSession1000(benchmark::State& state) {
  model::AppModel m;
  m.headless = true;
  const std::string text = transcript(1000);
  for (const std::string_view line : [&] {
         std::vector<std::string_view> v;
         for (std::size_t at = 0; at < text.size();) {
           const std::size_t nl = text.find('\n', at);
           v.push_back(std::string_view(text).substr(at, nl - at));
           at = nl + 1;
         }
         return v;
       }()) {
    const auto j = nlohmann::json::parse(line);
    m.apply_a2p(j["type"].get<std::string>(), j["payload"]);
  }
  m.density_verbose = true;  // every body shown: the heaviest journal
  const std::vector<scrollback::content::JournalContent> entries = m.journal_content();
  scrollback::types::RenderCtx ctx = scrollback::types::journal_render_ctx(200, 200, false);
  std::size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<scrollback::content::JournalContent> copy = entries;
    state.ResumeTiming();
    rows = scrollback::entry_renderer::render_scrollback_typed(std::move(copy), ctx).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["blocks"] = static_cast<double>(m.blocks.size());
  state.counters["entries"] = static_cast<double>(entries.size());
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(RenderSession1000)->Unit(benchmark::kMillisecond);

void HeadlessTranscript(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("quorle-bench-" + std::to_string(::getpid()) + ".jsonl");
  std::ofstream(path) << transcript(static_cast<int>(state.range(0)));
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(app::headless_journal::run_headless_journal(::fileno(in), sink, sink));
    std::fclose(in);
  }
  std::fclose(sink);
  std::filesystem::remove(path);
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  state.counters["maxrss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(HeadlessTranscript)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
