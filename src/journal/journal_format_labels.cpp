// Label tests behind the grouping rules; each works on the densified label.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {

using strings::contains_any;
using strings::starts_with_any;

namespace dense {

bool is_todos(std::string_view d) { return d.starts_with("Todos") || utf8::ascii_lower(d) == "todos"; }

bool is_task(std::string_view d) { return starts_with_any(d, {"Task ", "Agent"}); }

// With arguments the prefix must match exactly, including its space or bracket, which keeps
// "Running" out. A bare "bash" or "run" passes in any casing.
bool is_run(std::string_view d) {
  if (starts_with_any(d, {"Run ", "Bash ", "Bash("})) return true;
  const std::string lower = utf8::ascii_lower(d);
  return lower == "bash" || lower == "run";
}

bool is_edit(std::string_view d) { return starts_with_any(d, {"Edit ", "Write ", "Write(", "Update(", "Create("}); }

}  // namespace dense

// These wrappers take a raw title and densify it first. Code that already holds a dense label
// calls the dense:: test directly and saves that work.
bool is_todos_tool_label(std::string_view label) { return dense::is_todos(densify_tool_label(label)); }

bool is_task_tool_label(std::string_view label) { return dense::is_task(densify_tool_label(label)); }

bool is_run_tool_label(std::string_view label) { return dense::is_run(densify_tool_label(label)); }

bool is_edit_tool_label(std::string_view label) { return dense::is_edit(densify_tool_label(label)); }

bool dense::is_soft_fail(std::string_view d) {
  // Lowered once, so the words below match in any ASCII casing. "not found" must open the label,
  // while "command not found" and the error codes may stand anywhere.
  const std::string lower = utf8::ascii_lower(d);
  return lower.starts_with("soft ·") || lower.starts_with("not found") ||
         contains_any(lower, {"permission denied", "has been denied", "interrupted", "enoent", "no such file",
                              "command not found", "exit code", "eacces", "eperm", "hard_reject"});
}

bool is_soft_fail_label(std::string_view label) { return dense::is_soft_fail(densify_tool_label(label)); }

}  // namespace journal_format
