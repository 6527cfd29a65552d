// Journal rendering as every frame and the headless journal do it.
//
//   RenderSession1000    one streamed delta and the journal rows of a
//                        realistic session holding the most blocks a journal
//                        keeps (1,000) at width 200, as a frame asks for them
//                        (content build and kept rows)
//   RenderSession1000Cold the same rows painted from nothing
//   HeadlessTranscript   the whole headless run over the realistic
//                        transcript of N blocks (read, apply, render, print);
//                        twice the blocks should cost at most about twice
//                        the time.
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
#include "realistic_transcript.hpp"

namespace {

model::AppModel session_of(int blocks) {
  model::AppModel m;
  m.headless = true;
  m.width = 200;
  const std::string text = realistic_transcript::transcript(blocks);
  for (const std::string_view line : realistic_transcript::lines_of(text)) {
    const auto j = nlohmann::json::parse(line);
    m.apply_a2p(j["type"].get<std::string>(), j["payload"]);
  }
  return m;
}

// One streamed delta, then the rows at width 200 as a frame asks for them:
// the content build and the rows of the entries that changed.
void RenderSession1000(benchmark::State& state) {
  // More blocks than the journal keeps, so pruning leaves it full.
  model::AppModel m = session_of(1200);
  m.density_verbose = true;  // every body shown: the heaviest journal
  std::size_t delta = 0;
  for (auto _ : state) {
    m.apply_a2p("assistant.delta", {{"blockId", "live"}, {"text", "word" + std::to_string(++delta) + " "}});
    benchmark::DoNotOptimize(m.journal_rows_at(200).size());
  }
  state.counters["blocks"] = static_cast<double>(m.blocks.size());
  state.counters["rows"] = static_cast<double>(m.journal_rows_at(200).size());
}
BENCHMARK(RenderSession1000)->Unit(benchmark::kMillisecond);

// The same journal painted from nothing each time (no kept rows).
void RenderSession1000Cold(benchmark::State& state) {
  model::AppModel m = session_of(1200);
  m.density_verbose = true;
  for (auto _ : state) {
    m.journal_rows_cache = {};
    m.journal_memo = {};
    benchmark::DoNotOptimize(m.journal_rows_at(200).size());
  }
  state.counters["blocks"] = static_cast<double>(m.blocks.size());
}
BENCHMARK(RenderSession1000Cold)->Unit(benchmark::kMillisecond);

void HeadlessTranscript(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("quorle-bench-" + std::to_string(::getpid()) + ".jsonl");
  std::ofstream(path) << realistic_transcript::transcript(static_cast<int>(state.range(0)));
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
