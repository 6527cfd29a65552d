#pragma once
// Pending tool permissions, questions and elicitation forms.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}
namespace termui {
struct KeyEvent;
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

// Replies to a tool permission (permission_reply.cpp). Each takes the active
// request out and returns its encoded "permission.respond" line, or nothing
// without an active request; the caller writes the line.
std::optional<std::string> deny_active(model::AppModel& m);
std::optional<std::string> allow_tool_permission(model::AppModel& m, bool always);
// "always", "once" or "deny"; the choice is remembered for the next tool
// permission when the request offers always-allow.
std::optional<std::string> commit_tool_decision(model::AppModel& m, std::string_view decision);
// Allows the active request and every queued tool permission; the replies
// after the first wait in `permission_outbox`, in order.
std::string allow_all_pending(model::AppModel& m, bool always);

// One key on the surface of the active request (permission_keys.cpp); the
// surface takes every key. Returns the reply line a decision produced.
std::optional<std::string> handle_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace permission
