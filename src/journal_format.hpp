#pragma once
// Text rules of the journal: label densification, explore and grouping tests,
// group labels, notice cleaning, visibility, status lines and small
// formatting utilities. Everything here is pure.

#include <string>
#include <string_view>

namespace journal_format {

// ---- Tool labels ----------------------------------------------------------

// One canonical, compact label ("Read src/a.rs", "Run make") from any tool
// label the engine or a resumed foreign session writes; secrets in shell
// commands are masked and zero timings dropped.
std::string densify_tool_label(std::string_view label);

// Tests on the densified label.
bool is_todos_tool_label(std::string_view label);
bool is_task_tool_label(std::string_view label);
bool is_run_tool_label(std::string_view label);
bool is_edit_tool_label(std::string_view label);
bool is_soft_fail_label(std::string_view label);

}  // namespace journal_format
