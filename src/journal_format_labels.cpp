// Label tests behind the grouping rules; each works on the densified label.

#include "journal_format.hpp"
#include "journal_format_text.hpp"
#include "utf8.hpp"

namespace journal_format {

using text::contains_any;
using text::starts_with_any;

bool is_todos_tool_label(std::string_view label) {
  const std::string d = densify_tool_label(label);
  return d.starts_with("Todos") || utf8::ascii_lower(d) == "todos";
}

bool is_task_tool_label(std::string_view label) {
  const std::string d = densify_tool_label(label);
  return starts_with_any(d, {"Task ", "Agent"});
}

// The prefixes include their space or parenthesis, so "Runner x" is not taken for "Run x". Bare
// names have nothing after them and get their own comparison, in any case.
bool is_run_tool_label(std::string_view label) {
  const std::string d = densify_tool_label(label);
  if (starts_with_any(d, {"Run ", "Bash ", "Bash("})) return true;
  const std::string lower = utf8::ascii_lower(d);
  return lower == "bash" || lower == "run";
}

bool is_edit_tool_label(std::string_view label) {
  return starts_with_any(densify_tool_label(label), {"Edit ", "Write ", "Write(", "Update(", "Create("});
}

// Matching runs on the lowered label, so each phrase added here must be lower case. The phrases in
// the second group match anywhere in it.
bool is_soft_fail_label(std::string_view label) {
  const std::string lower = utf8::ascii_lower(densify_tool_label(label));
  return lower.starts_with("soft ·") || lower.starts_with("not found") ||
         contains_any(lower, {"permission denied", "has been denied", "interrupted", "enoent", "no such file",
                              "command not found", "exit code", "eacces", "eperm", "hard_reject"});
}

}  // namespace journal_format
