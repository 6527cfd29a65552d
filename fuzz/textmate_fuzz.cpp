// Random lines through a few bundled grammars: highlighting either fails
// cleanly or gives pieces that spell the line exactly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textmate/registry.hpp"

namespace {

struct Engine {
  std::unique_ptr<textmate::Registry> registry = textmate::Registry::load_defaults();
  textmate::ThemeSet themes = textmate::ThemeSet::load_defaults();
};

// An empty optional passes. Otherwise the texts joined in order must equal the line with its
// newline, and abort() turns a mismatch into a crash the fuzzer reports.
void check(const std::optional<std::vector<textmate::StyledPiece>>& pieces, std::string_view line) {
  if (!pieces) return;
  std::string joined;
  for (const auto& p : *pieces) joined += p.text;
  if (joined != line) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first call and reused by later inputs, so grammars and themes load once.
  static const Engine engine;
  static constexpr const char* kTokens[] = {"rs", "ts", "py", "cpp", "md", "sh", "html", "yaml"};
  if (size == 0) return 0;
  // 10 % 8 is 2, so a first byte of 10 picks "py".
  const char* token = kTokens[data[0] % (sizeof kTokens / sizeof kTokens[0])];
  const textmate::Syntax& syntax = *engine.registry->find_syntax_by_extension(token);
  const textmate::Theme& theme = *engine.themes.get("base16-ocean.dark");

  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Sees the lines in order, while `fresh` below starts anew for each, so every line runs both
  // after its predecessors and on its own.
  textmate::LineHighlighter carried(*engine.registry, syntax, theme);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    // A last line without a newline gets one too.
    line += '\n';
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    check(carried.highlight_line(line), line);
    textmate::LineHighlighter fresh(*engine.registry, syntax, theme);
    check(fresh.highlight_line(line), line);
  }
  return 0;
}
