// What a tool permission is about: the command, path or query of the call
// and one line of the summary that says why, with the engine's own stock
// sentences filtered out.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

constexpr std::size_t kIntentColumns = 96;

// The input's text under `key`, trimmed; empty when it is not a string.
std::string_view trimmed_input(const PendingPermission& p, std::string_view key) {
  const Json* v = a2p_payload::member(*p.input, key);
  return v && v->is_string() ? utf8::trim(v->get_ref<const std::string&>()) : std::string_view();
}

// The summary's lines that say something: trimmed, non-empty, not boilerplate.
std::vector<std::string_view> summary_candidates(const PendingPermission& p) {
  std::vector<std::string_view> out;
  for (const std::string_view line : strings::split_lines(p.summary)) {
    const std::string_view t = utf8::trim(line);
    if (!t.empty() && !is_permission_boilerplate(t)) out.push_back(t);
  }
  return out;
}

}  // namespace

bool is_permission_boilerplate(std::string_view line) {
  const std::string lower = utf8::ascii_lower(utf8::trim(line));
  return strings::contains_any(lower, {"requested permissions to use", "haven't granted it yet",
                                       "have not granted it yet", "requires approval for this"});
}

std::string tool_command_text(const PendingPermission& p) {
  for (const std::string_view key : {"command", "cmd", "script", "file_path", "path", "filePath", "notebook_path"}) {
    if (const std::string_view t = trimmed_input(p, key); !t.empty()) return std::string(t);
  }
  for (const std::string_view key : {"url", "query", "pattern", "prompt", "description"}) {
    if (const std::string_view t = trimmed_input(p, key); !t.empty() && !is_permission_boilerplate(t))
      return std::string(t);
  }
  const std::vector<std::string_view> lines = summary_candidates(p);
  return lines.empty() ? std::string() : std::string(lines.front());
}

std::optional<std::string> tool_intent_line(const PendingPermission& p) {
  if (utf8::trim(p.summary).empty()) return std::nullopt;
  const std::vector<std::string_view> candidates = summary_candidates(p);
  if (candidates.empty()) return std::nullopt;
  const std::string command = tool_command_text(p);
  const std::string_view head = utf8::first_chars(command, 24);
  for (const std::string_view line : candidates) {
    // A line that only repeats the command says nothing new.
    if (!command.empty() && (line == command || command.starts_with(line) || line.starts_with(head))) continue;
    return selection::truncate_to_display_width(line, kIntentColumns);
  }
  return std::nullopt;
}

}  // namespace permission
