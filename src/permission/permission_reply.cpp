// Replies to tool permissions: deny, allow once or always, the remembered
// choice, and allow-all over the queue.

#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/protocol.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"

namespace permission {
namespace {

std::string allow_line(const PendingPermission& p, bool always) {
  return protocol::Envelope::encode_p2a("permission.respond",
                                        Json{{"requestId", p.request_id}, {"allow", true}, {"always", always}});
}

// "Always" covers the tool for this session (the box and the journal block
// say the same); the session's permission mode does not change.
void report_always(model::AppModel& m, const std::string& label) {
  const std::string text = "Always allow · " + label + " · this session";
  m.flash_route("mode", text);
  m.status = text;
}

}  // namespace

std::optional<PendingPermission> take_active(model::AppModel& m) {
  std::optional<PendingPermission> p = std::move(m.pending_permission);
  // Moving out of an optional leaves it holding an emptied request, so without this reset the slot
  // would still test as filled.
  m.pending_permission.reset();
  return p;
}

// Returns the encoded reply for the caller and sends nothing itself. With no active request it
// returns nullopt and changes nothing.
std::optional<std::string> deny_active(model::AppModel& m) {
  const auto taken = take_active(m);
  if (!taken) return std::nullopt;
  // `p` refers to the local copy, so it stays valid while promote_next_permission works on the
  // emptied slot.
  const PendingPermission& p = *taken;
  std::string line =
      protocol::Envelope::encode_p2a("permission.respond", Json{{"requestId", p.request_id}, {"allow", false}});
  m.reset_permission_question_state();
  settle_request_block(m, p.request_id, "denied");
  m.status = "denied · " + p.tool;
  m.promote_next_permission();
  return line;
}

// Works like deny_active, taking the request out first and promoting last, but the outcome and
// status depend on `always`.
std::optional<std::string> allow_tool_permission(model::AppModel& m, bool always) {
  const auto taken = take_active(m);
  if (!taken) return std::nullopt;
  const PendingPermission& p = *taken;
  std::string line = allow_line(p, always);
  settle_request_block(m, p.request_id, always ? "allowed always" : "allowed once");
  if (always) {
    report_always(m, p.tool);
  } else {
    m.status = "allowed · " + p.tool;
  }
  m.promote_next_permission();
  return line;
}

std::optional<std::string> commit_tool_decision(model::AppModel& m, std::string_view decision) {
  // The row to remember: a known word fixes it, and any other word falls back to the cursor.
  const std::size_t row = decision == "always" ? 0
                          : decision == "once" ? 1
                          : decision == "deny" ? 2
                                               : m.permission_cursor;
  // Must run before the reply, which takes away the request whose hint is tested here. Rows are
  // capped at 2, so an unknown decision with the cursor on 5 stores 2, then returns nullopt and
  // leaves the request pending.
  if (m.pending_permission && m.pending_permission->always_allow_hint)
    m.sticky_permission_choice(true, static_cast<std::uint8_t>(std::min<std::size_t>(row, 2)));
  if (decision == "always") return allow_tool_permission(m, true);
  if (decision == "once") return allow_tool_permission(m, false);
  if (decision == "deny") return deny_active(m);
  return std::nullopt;
}

// Returns the first reply and puts the others in the outbox in order. With tool A active and B, a
// question and C queued, A's line is returned, B's and C's go to the outbox and the question stays
// queued.
std::string allow_all_pending(model::AppModel& m, bool always) {
  std::vector<std::string> lines;
  std::vector<std::string> tools;
  const std::string_view outcome = always ? "allowed always" : "allowed once";
  if (m.pending_permission) {
    lines.push_back(allow_line(*m.pending_permission, always));
    settle_request_block(m, m.pending_permission->request_id, outcome);
    tools.push_back(m.pending_permission->tool);
    m.pending_permission.reset();
  }
  // Questions and forms need their own answers: they stay queued, in order.
  std::deque<PendingPermission> kept;
  for (PendingPermission& q : m.permission_queue) {
    if (q.is_question() || q.is_elicitation()) {
      kept.push_back(std::move(q));
    } else {
      lines.push_back(allow_line(q, always));
      settle_request_block(m, q.request_id, outcome);
      tools.push_back(q.tool);
    }
  }
  // Swapping in the kept list drops the answered requests. It has to precede the promotion below,
  // which must see only what is left.
  m.permission_queue = std::move(kept);
  m.reset_permission_question_state();
  // With nothing to allow this is an empty string, not nullopt. The loop starts at 1 because the
  // first line is moved out here.
  std::string first = lines.empty() ? std::string() : std::move(lines.front());
  for (std::size_t i = 1; i < lines.size(); ++i) m.permission_outbox.push_back(std::move(lines[i]));
  const std::string count = std::to_string(tools.size());
  // One request shows its tool name and three show "3 tools". The empty case takes the second
  // branch, so front() is never called on an empty list.
  const std::string label = tools.size() == 1 ? tools.front() : count + " tools";
  if (always) {
    report_always(m, label);
  } else {
    m.status = "allowed all · " + count + " · " + label;
  }
  m.promote_next_permission();
  return first;
}

}  // namespace permission
