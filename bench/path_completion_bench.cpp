// One keystroke of @path completion in a large home folder: 100,000 files
// spread over 1,000 folders. Each refresh must stay within its own bound
// (about 20 ms) whatever the folder holds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "slash/complete.hpp"

namespace {

namespace fs = std::filesystem;

fs::path g_home;

void BM_CompleteAtInALargeHome(benchmark::State& state) {
  const char* tokens[] = {"@", "@a", "@fo", "@folder9/a"};
  const std::string token = tokens[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(complete::complete_at(token, g_home.string()));
  state.SetLabel(token);
}
BENCHMARK(BM_CompleteAtInALargeHome)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::string tmpl = (fs::temp_directory_path() / "quorle-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  g_home = tmpl;
  for (int f = 0; f < 1000; ++f) {
    const fs::path folder = g_home / ("folder" + std::to_string(f));
    fs::create_directories(folder);
    for (int i = 0; i < 100; ++i) std::ofstream(folder / ("a" + std::to_string(i) + ".txt"));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_home, ec);
  return 0;
}
