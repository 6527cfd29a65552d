#pragma once
// Reasoning text as an engine streams it, for the benchmarks that feed it.

#include <cstddef>
#include <string>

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

}  // namespace bench_support
