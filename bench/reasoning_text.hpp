#pragma once
// Reasoning text as an engine streams it, for the benchmarks that feed it.

#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

namespace bench_support {

// One line of reasoning `bytes` long: words, no line feed.
inline std::string reasoning_line(std::size_t bytes, int salt) {
  static const char* const kWords[] = {"so", "the", "parser", "keeps", "its", "state", "between", "calls", "and",
                                       "then", "checks", "whether", "every", "token", "fits", "here"};
  std::string out;
  out.reserve(bytes + 16);
  for (std::size_t w = static_cast<std::size_t>(salt); out.size() < bytes; w = w * 7 + 3) {
    out += kWords[w % 16];
    out += ' ';
  }
  out.resize(bytes);
  return out;
}

// The reasoning spans the thinking benchmarks feed: how many, KiB each,
// live (never ended) or ended.
inline void reasoning_spans(benchmark::internal::Benchmark* b) {
  b->ArgNames({"spans", "KiB", "live"});
  for (const int live : {1, 0}) {
    b->Args({1, 7 << 10, live});
    b->Args({40, 1 << 10, live});
    b->Args({40, 7 << 10, live});
    b->Args({100, 300, live});
  }
}

}  // namespace bench_support
