// The hosted sessions the engine runs side by side.

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "model/model.hpp"

namespace model {

// Replaces the roster of hosted sessions with the one in a JSON payload. The old rows are cleared
// before the new list is checked, so a payload without a sessions array leaves the roster empty.
// Sessions keep the payload's order, which the Dashboard's position count relies on, and one
// without a host id is skipped.
void AppModel::apply_host_roster(const Json& payload) {
  using a2p_payload::text;
  attached_host_id = text(payload, "attachedId");
  host_rows.clear();
  const Json* sessions = a2p_payload::member(payload, "sessions");
  if (!sessions || !sessions->is_array()) return;
  for (const Json& s : *sessions) {
    HostRosterRow row;
    row.host_id = text(s, "hostId");
    if (row.host_id.empty()) continue;
    row.session_id = text(s, "sessionId");
    row.title = text(s, "title");
    row.kind = text(s, "kind");
    row.phase = text(s, "phase");
    row.peek = text(s, "peek");
    if (const Json* lines = a2p_payload::member(s, "peekLines"); lines && lines->is_array())
      for (const Json& l : *lines)
        if (l.is_string() && !l.get_ref<const std::string&>().empty()) row.peek_lines.push_back(l.get<std::string>());
    row.pinned = a2p_payload::flag(s, "pinned").value_or(false);
    row.killable = a2p_payload::flag(s, "killable").value_or(false);
    host_rows.push_back(std::move(row));
  }
}

}  // namespace model
