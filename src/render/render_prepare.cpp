// Body preparation for the journal's assistant and tool entries.

#include <optional>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "render/render.hpp"

namespace render {
namespace {

// Three or more backticks or tildes, then no further fence character.
bool is_fence_delimiter(std::string_view s) {
  const std::string_view t = utf8::trim(s);
  if (t.size() < 3 || (t[0] != '`' && t[0] != '~')) return false;
  const char c = t[0];
  std::size_t run = 0;
  while (run < t.size() && t[run] == c) ++run;
  return run >= 3 && t.substr(run).find(c) == std::string_view::npos;
}

// The markdown pre-passes over a whole body (shell-fence densification and
// table alignment) belong to the markdown module; until it exists the body
// passes through as its plain lines.
std::vector<std::string> markdown_body_lines(std::string_view text) {
  const std::vector<std::string_view> lines = strings::split_lines(text);
  return {lines.begin(), lines.end()};
}

}  // namespace

std::vector<std::string> prepare_body_lines(std::string_view text, std::size_t budget) {
  if (budget == 0) return {};
  std::vector<std::string> lines = markdown_body_lines(text);
  if (lines.size() > budget) lines.resize(budget);

  std::optional<char> open_fence;
  for (const std::string& line : lines) {
    if (!is_fence_delimiter(line)) continue;
    open_fence = open_fence ? std::nullopt : std::optional<char>(utf8::trim(line)[0]);
  }
  if (open_fence) lines.emplace_back(3, *open_fence);
  return lines;
}

}  // namespace render
