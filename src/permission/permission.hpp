#pragma once
// Pending tool permissions, questions and elicitation forms.

#include <string>

#include "base/json_value.hpp"

namespace permission {

// One request of "permission.request". The tool name tells the kind:
// "AskUserQuestion" is a question set, "McpElicitation" a form or a URL,
// anything else a tool permission.
struct PendingPermission {
  std::string request_id;
  std::string tool;
  std::string summary;
  json_value::JsonValue input;  // as sent; null when absent
  bool always_allow_hint = true;

  friend bool operator==(const PendingPermission&, const PendingPermission&) = default;
};

}  // namespace permission
