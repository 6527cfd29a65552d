#include "screen/layout_metrics.hpp"

#include <string>

#include "base/utf8.hpp"

namespace layout_metrics {

std::optional<ShellLayout> parse_shell_layout(std::string_view word) {
  const std::string w = utf8::ascii_lower(utf8::trim(word));
  for (std::string_view v : {"a", "min", "dense", "denser", "minimal"})
    if (w == v) return ShellLayout::Minimal;
  for (std::string_view v : {"b", "std", "default", "journal", "standard", "调度"})
    if (w == v) return ShellLayout::Standard;
  for (std::string_view v : {"c", "jobs", "console", "console_mode", "作业台"})
    if (w == v) return ShellLayout::Console;
  return std::nullopt;
}

}  // namespace layout_metrics
