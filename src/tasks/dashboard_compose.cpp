/*
 * Routes the prompt draft to the target of the selected dashboard row and reports whether it was
 * dealt with. An empty text acts only when attaching; any other text is sent by the row's kind.
 * Once a text is taken it goes into the history, the draft is cleared, and the dashboard either
 * closes or stays in compose mode. False hands the draft back to the caller as an ordinary prompt.
 */
#include "tasks/dashboard_compose.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_send.hpp"

namespace dashboard_compose {
namespace {

using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;

// Takes the draft: into the history, then out of the prompt.
void take_text(model::AppModel& m, std::string_view text) {
  m.push_prompt_history(text);
  m.clear_input_draft();
}

void leave_dashboard(model::AppModel& m) {
  m.dashboard_open = false;
  m.clear_dashboard_ui_state();
}

void stay_composing(model::AppModel& m) {
  m.dashboard_arm.reset();
  m.dashboard_compose_active = true;
}

// "foreground_task" by the task's key, with its session when known.
void foreground(const DashboardNavEntry& row) {
  Json p{{"action", "foreground_task"}, {"taskId", row.key}};
  // The field is left out when the session is unknown, rather than sent empty.
  if (!row.session_id.empty()) p["sessionId"] = row.session_id;
  send_p2a("ui.action", std::move(p));
}

void send_prompt(std::string_view source, std::string text, Json target = Json::object()) {
  Json p{{"mode", "prompt"}, {"promptId", prompt_send::next_prompt_id()}, {"source", source}, {"text", std::move(text)}};
  // Merges the target's fields into the message; one with the same name as a field above would
  // replace it.
  p.update(target);
  send_p2a("session.prompt", std::move(p));
}

bool empty_text(model::AppModel& m, const DashboardNavEntry& row, bool attach) {
  // Without attach an empty text means nothing here, and false leaves it to the caller.
  if (!attach) return false;
  switch (row.kind) {
    case DashboardEntryKind::Dispatch:
    case DashboardEntryKind::Primary:
      leave_dashboard(m);
      m.status = "primary session";
      return true;
    case DashboardEntryKind::Background:
      foreground(row);
      leave_dashboard(m);
      m.status = "switching to " + row.key + "…";
      return true;
    case DashboardEntryKind::Worker:
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      break;
  }
  // These rows have no session to switch to, so the dashboard stays open and only shows their
  // state.
  m.status = row.title + " · " + row.state;
  return true;
}

bool to_worker(model::AppModel& m, const DashboardNavEntry& row, std::string_view text, bool attach) {
  // A name that is not one plain word would change the command it is put in.
  if (!worker_name_is_plain(row.key)) {
    m.status = "worker name is not one plain word · reply with /parallel · draft kept";
    return true;
  }
  // Either sign is enough: the bucket, or a state text containing "need" in any ASCII case, such
  // as "Needs input".
  const bool needs = row.status_bucket == model_tasks::DashboardStatusBucket::Need ||
                     utf8::ascii_lower(row.state).find("need") != std::string::npos;
  // Copied first, because the view may point into the draft that take_text clears.
  const std::string sent(text);
  take_text(m, text);
  if (attach)
    leave_dashboard(m);
  else
    stay_composing(m);
  if (needs) {
    // For worker "w1" and the text "yes" the raw line is "/parallel resolve w1 yes", which is why
    // the name has to be a single word.
    send_p2a("slash.command", Json{{"command", "parallel"},
                                   {"raw", "/parallel resolve " + row.key + " " + sent},
                                   {"source", "dashboard_peek_worker"},
                                   {"text", sent},
                                   {"worker", row.key}});
    m.begin_awaiting_slash("worker " + row.key + " · resolve sent");
  } else {
    // A worker that needs nothing gets an ordinary prompt with its name in the prefix, as in
    // "[dashboard → worker:w1] yes"; a bracket in the name would break that prefix.
    send_prompt("dashboard_peek_worker", "[dashboard → worker:" + row.key + "] " + sent, Json{{"worker", row.key}});
    m.status = "worker " + row.key + " · message queued";
  }
  return true;
}

}  // namespace

bool worker_name_is_plain(std::string_view name) {
  if (name.empty() || name.starts_with('/') || name.starts_with('-')) return false;
  // decode moves i past the character it reads, so the loop has no step of its own. "build-1"
  // passes; "-x", "a b" and "a]" do not.
  for (std::size_t i = 0; i < name.size();) {
    const char32_t c = utf8::decode(name, i);
    if (utf8::is_white_space(c) || c < 0x20 || (c >= 0x7f && c < 0xa0) || c == U'[' || c == U']') return false;
  }
  return true;
}

bool dashboard_submit_compose(model::AppModel& m, std::string_view text, bool attach) {
  const auto row = m.selected_dashboard_entry();
  if (!row) return false;
  if (text.empty()) return empty_text(m, *row, attach);
  // Nothing reaches a closed engine: the ordinary path keeps the draft and says so.
  if (m.agent_gone) return false;
  const std::string sent(text);
  switch (row->kind) {
    case DashboardEntryKind::Primary:
      // Closes the dashboard and then declines, so the caller sends the untouched draft the
      // ordinary way.
      leave_dashboard(m);
      return false;
    case DashboardEntryKind::Dispatch:
      take_text(m, text);
      if (attach)
        leave_dashboard(m);
      else
        stay_composing(m);
      send_p2a("ui.action",
               Json{{"action", "host_dispatch"}, {"attach", attach}, {"prompt", sent}, {"source", "dashboard_dispatch"}});
      m.status = attach ? "host dispatch · new agent + attach" : "host dispatch · peer (stay on current)";
      return true;
    case DashboardEntryKind::Background: {
      // The request to switch goes out before the prompt. `attach` is not consulted here: a text
      // for a background row always switches to it and closes the dashboard.
      if (!row->host_id.empty())
        send_p2a("ui.action", Json{{"action", "host_attach"},
                                   {"hostId", row->host_id},
                                   {"sessionId", row->session_id},
                                   {"taskId", row->key}});
      else
        foreground(*row);
      take_text(m, text);
      leave_dashboard(m);
      // The prompt names its target, so it cannot land in whichever session happens to be attached.
      Json target{{"taskId", row->key}};
      if (!row->host_id.empty()) target["hostId"] = row->host_id;
      if (!row->session_id.empty()) target["sessionId"] = row->session_id;
      send_prompt("dashboard_peek_bg", sent, std::move(target));
      m.status = "peek → bg " + row->key + " · sent";
      return true;
    }
    case DashboardEntryKind::Worker:
      return to_worker(m, *row, text, attach);
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      take_text(m, text);
      leave_dashboard(m);
      send_prompt("dashboard_peek",
                  "[dashboard → " + std::string(row->kind == DashboardEntryKind::Goal ? "goal" : "loop") + "] " + sent);
      m.status = row->title + " · follow-up sent";
      return true;
  }
  return false;
}

}  // namespace dashboard_compose
