// Markdown styling as the journal does it on every frame.
//
//   Answer200      a 200-line answer body: shell fences densified, tables
//                  aligned, every line styled with the fence flag carried
//   Unmatched      one long line of markers that never close (or close into
//                  thousands of spans); the closing searches must stay linear:
//                  time grows with the line, never with its square

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/strings.hpp"
#include "render/markdown.hpp"

namespace {

std::string answer_body() {
  std::string body;
  for (int i = 0; body.size() < 12'000; ++i) {
    body += "## Step " + std::to_string(i) + "\n";
    body += "Run `cargo test` in **src/** and see [docs](guide.md) for *details* ~~old~~.\n";
    body += "- item with `src/main.rs` and snake_case names\n";
    body += "```bash\nnpm install\nnpm test\n```\n";
    body += "| name | value |\n|---|---|\n| 名前 | `x/y` |\n| b | **c** |\n";
    body += "```rust\nfn main() {}\n```\n";
    body += "> quoted text\n\n";
  }
  return body;
}

void Answer200(benchmark::State& state) {
  const std::string body = answer_body();
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::string dense = markdown::densify_shell_fences(body);
    const auto split = strings::split_lines(dense);
    const auto aligned = markdown::align_table_lines(std::span<const std::string_view>(split));
    bool fence = false;
    lines = 0;
    for (const auto& line : aligned) {
      if (++lines > 200) break;
      auto [styled, next] = markdown::style_markdown_line_state(line, fence);
      fence = next;
      benchmark::DoNotOptimize(styled);
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(Answer200)->Unit(benchmark::kMicrosecond);

void Unmatched(benchmark::State& state, const std::string& line) {
  const theme::Theme t = theme::theme();
  for (auto _ : state) benchmark::DoNotOptimize(markdown::style_inline(line, termui::Style{}, t));
}
BENCHMARK_CAPTURE(Unmatched, 100000_brackets_then_one, std::string(100'000, '[') + "]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unmatched, 100000_stars, std::string(100'000, '*'))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unmatched, 50000_star_words,
                  [] {
                    std::string s;
                    for (int i = 0; i < 50'000; ++i) s += "*a \\";
                    return s;
                  }())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unmatched, 50000_escaped_backticks,
                  [] {
                    std::string s = "`";
                    for (int i = 0; i < 50'000; ++i) s += "\\`";
                    return s;
                  }())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unmatched, 100000_tildes_and_underscores,
                  [] {
                    std::string s;
                    for (int i = 0; i < 50'000; ++i) s += "~~_a";
                    return s;
                  }())
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
