#pragma once
// Pending tool permissions, questions and elicitation forms.

#include <cstddef>
#include <string>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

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

  bool is_question() const { return tool == "AskUserQuestion"; }
  bool is_elicitation() const { return tool == "McpElicitation"; }
  // An elicitation that only shows a URL to visit.
  bool is_url_elicitation() const;
  std::size_t question_count() const;
  // Selectable rows of the surface for the question at `question_index`.
  std::size_t choice_count(std::size_t question_index) const;

  friend bool operator==(const PendingPermission&, const PendingPermission&) = default;
};

// "permission.request": journal block, then active or queued.
void apply_request(model::AppModel& m, const Json& payload);
// "permission.resolved": the block rewritten, the next request promoted.
void apply_resolved(model::AppModel& m, const Json& payload);

}  // namespace permission
