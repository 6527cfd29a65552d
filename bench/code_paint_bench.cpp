// Painting file-read lines as the journal does on every frame.
//
//   Repaint200   a 200-line viewport painted again: every line's spans come
//                from the highlight cache (the goal: under 0.2 ms)
//   FirstPaint200/cold   a 200-line C++ body painted for the first time, every
//                line highlighted as the frame is painted
//   FirstPaint200/ahead  the same after the body was highlighted ahead on the
//                background thread, as when it arrives (the goal: under 8 ms)
//   FirstPaint200/background  the same with background highlighting on, as
//                the interface paints: the frame paints the lines plain and
//                hands them to the worker (the goal: within 1 ms of
//                Repaint200)
//   Ready200     from that first frame until the worker has highlighted the
//                whole body, the grammar compiled already (the goal: under
//                50 ms)
//   Fallback     a pathological line painted through the built-in tokenizer
//                (the goal: under 50 ms each)

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "scrollback/code_paint.hpp"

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

// A body no earlier iteration painted: each line carries the run number.
std::vector<std::string> fresh_body(int run) {
  auto lines = viewport();
  for (auto& l : lines) l += " // run " + std::to_string(run);
  return lines;
}

void FirstPaint200(benchmark::State& state, bool ahead) {
  const theme::Theme t = theme::theme();
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto lines = fresh_body(ahead ? -1 - run : run);
    ++run;
    if (ahead) {
      scrollback::code_paint::highlight_ahead(lines, scrollback::code_paint::BodyKind::Read, "cpp", t);
      scrollback::code_paint::wait_for_highlight_ahead();
    }
    state.ResumeTiming();
    for (const auto& l : lines) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(l, t, "cpp"));
  }
}
BENCHMARK_CAPTURE(FirstPaint200, cold, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(FirstPaint200, ahead, true)->Unit(benchmark::kMillisecond)->Iterations(20);

void FirstPaint200Background(benchmark::State& state) {
  const theme::Theme t = theme::theme();
  scrollback::code_paint::set_background_highlighting(true);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto lines = fresh_body(100'000 + run++);
    state.ResumeTiming();
    for (const auto& l : lines) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(l, t, "cpp"));
    state.PauseTiming();
    scrollback::code_paint::wait_for_highlight_ahead();
    state.ResumeTiming();
  }
  scrollback::code_paint::set_background_highlighting(false);
}
BENCHMARK(FirstPaint200Background)->Name("FirstPaint200/background")->Unit(benchmark::kMillisecond)->Iterations(20);

void Ready200(benchmark::State& state) {
  const theme::Theme t = theme::theme();
  scrollback::code_paint::set_background_highlighting(true);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto lines = fresh_body(200'000 + run++);
    state.ResumeTiming();
    for (const auto& l : lines) benchmark::DoNotOptimize(scrollback::code_paint::paint_read_line_lang(l, t, "cpp"));
    scrollback::code_paint::wait_for_highlight_ahead();
  }
  scrollback::code_paint::set_background_highlighting(false);
}
BENCHMARK(Ready200)->Unit(benchmark::kMillisecond)->Iterations(20);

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
