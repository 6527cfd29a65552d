#include "a2p/a2p_plan.hpp"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_plan {

// The old lines go even when the payload has no "lines" array, but a counter that is missing or
// unusable keeps its earlier value.
void apply_plan_snapshot(model::AppModel& m, const Json& payload) {
  m.todo_lines.clear();
  if (const Json* lines = a2p_payload::member(payload, "lines"); lines && lines->is_array())
    for (const Json& l : *lines)
      if (l.is_string()) m.todo_lines.push_back(l.get<std::string>());

  if (const auto done = a2p_payload::count_u32(a2p_payload::member(payload, "completed"))) m.todo_done = *done;
  // `todoCount` decides whenever it is present, even with an unusable value.
  const std::string_view total_key = a2p_payload::present(payload, "todoCount") ? "todoCount" : "total";
  if (const auto total = a2p_payload::count_u32(a2p_payload::member(payload, total_key))) m.todo_total = *total;

  // Without a total, the first line that parses as a fraction supplies both numbers, so a parsed
  // pair of 2 and 5 also overwrites a "completed" count taken above. A nonzero total left by an
  // earlier snapshot keeps this fallback from running.
  if (m.todo_total == 0) {
    for (const std::string& line : m.todo_lines) {
      if (const auto pair = journal_format::parse_todo_fraction(line)) {
        m.todo_done = pair->first;
        m.todo_total = pair->second;
        break;
      }
    }
  }
  if (std::string notice = a2p_payload::text(payload, "notice"); !notice.empty()) m.status = std::move(notice);
  // Comes last so that the rebuild starts from the new lines and counters.
  m.rebuild_battlefield_chrome();
}

void apply_plan_present(model::AppModel& m, const Json& payload) {
  m.plan_workbench = plan_workbench::PlanWorkbenchState::open_from_present(payload);
  m.status = m.plan_workbench.status_label;
  // A plan that reports zero steps is announced as having 1.
  if (m.plan_workbench.has_plan)
    m.push_system("◆ Plan ready · " + std::to_string(std::max<std::uint32_t>(m.plan_workbench.step_count, 1)) +
                  " steps · a/s/q");
  else
    m.push_system("◇ Plan empty · approve / revise / quit");
}

void apply_overview_snapshot(model::AppModel& m, const Json& payload) {
  m.overview_lines.clear();
  if (const Json* lines = a2p_payload::member(payload, "lines"); lines && lines->is_array()) {
    for (const Json& l : *lines) {
      // The limit counts accepted lines, so blank or non-string entries do not use up one of the
      // three places. Lines are stored untrimmed.
      if (m.overview_lines.size() == 3) break;
      if (l.is_string() && !utf8::trim(l.get_ref<const std::string&>()).empty())
        m.overview_lines.push_back(l.get<std::string>());
    }
  }
  m.rebuild_battlefield_chrome();
}

}  // namespace a2p_plan

namespace a2p_host {

using a2p_payload::text;

void apply_host_roster(model::AppModel& m, const Json& payload) {
  // A new roster reorders the rows: the selection stays on its row, by id.
  const auto before = m.selected_dashboard_entry();
  m.apply_host_roster(payload);
  // If the old row is missing from the new roster, the selection stays wherever loading the roster
  // left it.
  if (before)
    if (const auto at = m.find_dashboard_row([&](const auto& r) { return r.id == before->id; }))
      m.dashboard_selected = *at;
  m.select_dashboard_host(m.attached_host_id);
}

void apply_host_attached(model::AppModel& m, const Json& payload) {
  const std::string host_id = text(payload, "hostId");
  const std::string session_id = text(payload, "sessionId");
  if (!host_id.empty()) {
    m.attached_host_id = host_id;
    m.select_dashboard_host(host_id);
  }
  // Shows the first 8 characters of the session id, so "abcdef123456" reads "abcdef12"; without a
  // session it shows the whole host id, and without either "ok".
  const std::string shown = !session_id.empty() ? std::string(utf8::first_chars(session_id, 8))
                            : !host_id.empty()  ? host_id
                                                : std::string("ok");
  m.status = "host attach · " + shown;
}

void apply_host_peek(model::AppModel& m, const Json& payload) {
  const std::string host_id = text(payload, "hostId");
  if (host_id.empty()) return;
  const auto row = std::find_if(m.host_rows.begin(), m.host_rows.end(),
                                [&](const model::HostRosterRow& r) { return r.host_id == host_id; });
  // A peek for an unknown host is dropped rather than creating a row.
  if (row == m.host_rows.end()) return;

  std::vector<std::string> lines;
  if (const Json* l = a2p_payload::member(payload, "lines"); l && l->is_array())
    for (const Json& e : *l)
      if (e.is_string() && !e.get_ref<const std::string&>().empty()) lines.push_back(e.get<std::string>());
  // A peek without usable lines keeps the previous ones. The last line is copied before the move
  // empties the vector.
  if (!lines.empty()) {
    row->peek = lines.back();
    row->peek_lines = std::move(lines);
  }
  // An empty phase or title means no news, so it cannot blank the row.
  if (std::string phase = text(payload, "phase"); !phase.empty()) row->phase = std::move(phase);
  if (std::string title = text(payload, "title"); !title.empty()) row->title = std::move(title);
}

void apply_host_error(model::AppModel& m, const Json& payload) {
  const std::string message = text(payload, "message");
  m.status = message.empty() ? std::string("host error") : "host · " + message;
}

}  // namespace a2p_host
