// Body preparation for the journal's assistant and tool entries.

#include <optional>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "render/markdown.hpp"
#include "render/render.hpp"

namespace render {

std::vector<std::string> prepare_body_lines(std::string_view text, std::size_t budget) {
  if (budget == 0) return {};
  const std::string dense = markdown::densify_shell_fences(text);
  // Aligning comes before the cut because boxes add lines and take their widths from all rows; a
  // table cut by the budget can lose its bottom border.
  std::vector<std::string> lines = markdown::align_table_lines(strings::split_lines(dense));
  if (lines.size() > budget) lines.resize(budget);

  std::optional<char> open_fence;
  for (const std::string& line : lines) {
    const std::string_view t = utf8::trim(line);
    if (!markdown::is_fence_delimiter(t)) continue;
    // Delimiters alternate between opening and closing; the opener's first character is kept so
    // the added line uses the same marker.
    open_fence = open_fence ? std::nullopt : std::optional<char>(t[0]);
  }
  if (open_fence) lines.emplace_back(3, *open_fence);
  return lines;
}

}  // namespace render
