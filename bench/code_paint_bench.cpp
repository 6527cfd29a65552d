// Painting file-read lines as the journal does on every frame.
//
//   Repaint200   a 200-line viewport painted again: every line's spans come
//                from the highlight cache (the goal: under 0.2 ms)
//   Fallback     a pathological line painted through the built-in tokenizer
//                (the goal: under 50 ms each)

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scrollback/code_paint.hpp"
#include "config/theme.hpp"

namespace {

std::vector<std::string> viewport() {
  // A real source file when there is one, else generated lines.
  std::ifstream in("/usr/include/c++/12/bits/stl_algo.h");
  std::vector<std::string> lines;
  std::string line;
  int n = 0;
  while (std::getline(in, line) && lines.size() < 200) {
    if (++n > 1000) lines.push_back(std::to_string(n) + "| " + line);
  }
  for (int i = static_cast<int>(lines.size()); i < 200; ++i) {
    lines.push_back(std::to_string(i) + "| for (auto& x : items) { total += x.size(); } // " + std::to_string(i));
  }
  return lines;
}

void Repaint200(benchmark::State& state) {
  const auto lines = viewport();
  const theme::Theme t = theme::theme();
  for (const auto& l : lines) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(l, t, "cpp"));
  for (auto _ : state) {
    for (const auto& l : lines) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(l, t, "cpp"));
  }
  state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(Repaint200)->Unit(benchmark::kMicrosecond);

void Fallback(benchmark::State& state, const std::string& line) {
  const theme::Theme t = theme::theme();
  for (auto _ : state) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(line, t, "ts"));
}
BENCHMARK_CAPTURE(Fallback, 1MB_line, std::string(1 << 20, 'x'))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fallback, 100000_brackets, std::string(100'000, '['))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fallback, 4096_nested_parens, std::string(4096, '(') + std::string(4096, ')'))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
