// Journal rendering as every frame and the headless journal do it.
//
//   RenderSession1000    one streamed delta and the journal rows of a
//                        realistic session holding the most blocks a journal
//                        keeps (1,000) at width 200, as a frame asks for them
//                        (content build and kept rows)
//   RenderSession1000Cold the same rows painted from nothing
//   HeadlessTranscript   the release binary's headless run over the
//                        realistic transcript of N blocks (10,000 blocks are
//                        about 45 MB), as a process of its own: the time
//                        column is its CPU time (user + system), wall_s its
//                        wall time, maxrss_MB its peak resident memory.
//                        json_floor_s is the CPU time of python3 parsing
//                        every line of the same file with json.loads, run
//                        alternately with the pager; vs_floor is the pager's
//                        CPU time over that floor. Twice the blocks should
//                        cost at most about twice the time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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

struct ProcessCost {
  double cpu_s = 0;  // user + system
  double wall_s = 0;
  double maxrss_mb = 0;
};

// Runs `argv` (found on PATH) with `input` on its standard input and its
// output thrown away; none when it could not run or failed.
std::optional<ProcessCost> run_process(const std::vector<std::string>& argv, const std::filesystem::path& input) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage ru{};
  while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return ProcessCost{seconds(ru.ru_utime) + seconds(ru.ru_stime),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     static_cast<double>(ru.ru_maxrss) / 1024.0};
}

// The python3 interpreter itself: a launcher in between (a version
// manager's shim) would add its own start-up to the floor.
std::string python_interpreter() {
  std::string path;
  if (std::FILE* p = ::popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) path += buf;
    ::pclose(p);
  }
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path.empty() ? "python3" : path;
}

void HeadlessTranscript(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("quorle-bench-" + std::to_string(::getpid()) + ".jsonl");
  // Written by a child of its own: a process started from this one counts
  // this one's peak memory as its own.
  const pid_t writer = ::fork();
  if (writer == 0) {
    std::ofstream(path) << realistic_transcript::transcript(static_cast<int>(state.range(0)));
    ::_exit(0);
  }
  int status = 0;
  while (writer > 0 && ::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec || bytes == 0) {
    state.SkipWithError("could not write the transcript");
    return;
  }
  const std::vector<std::string> pager = {QUORLE_PAGER_BIN};
  const std::vector<std::string> floor = {python_interpreter(), "-c",
                                          "import json, sys\nfor line in sys.stdin.buffer: json.loads(line)"};
  ProcessCost total;
  double floor_cpu = 0;
  std::size_t floors = 0;
  for (auto _ : state) {
    const std::optional<ProcessCost> cost = run_process(pager, path);
    if (!cost) {
      state.SkipWithError("the headless pager did not run: " QUORLE_PAGER_BIN);
      break;
    }
    state.SetIterationTime(cost->cpu_s);
    total.cpu_s += cost->cpu_s;
    total.wall_s += cost->wall_s;
    total.maxrss_mb = std::max(total.maxrss_mb, cost->maxrss_mb);
    if (const std::optional<ProcessCost> json = run_process(floor, path)) {
      floor_cpu += json->cpu_s;
      ++floors;
    }
  }
  std::filesystem::remove(path);
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["wall_s"] = total.wall_s / runs;
  state.counters["maxrss_MB"] = total.maxrss_mb;
  if (floors == static_cast<std::size_t>(runs)) {
    state.counters["json_floor_s"] = floor_cpu / runs;
    state.counters["vs_floor"] = total.cpu_s / floor_cpu;
  }
}
BENCHMARK(HeadlessTranscript)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
