/*
 * Applies one engine message to the model by looking its type up in a fixed table.
 * AppModel::apply_a2p asks find for the row and calls the row's function pointer with the model,
 * the type and the payload. Handlers that take fewer arguments, or take them in another order, go
 * through small adapters so that one pointer type fits the whole table. The table is built at
 * compile time and holds no mutable state; what a message changes lives in the model. The lookup
 * is a binary search, so it depends on the row order that the static_assert guards.
 */
#include "a2p/a2p_dispatch.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "a2p/a2p_notice.hpp"
#include "a2p/a2p_outcome.hpp"
#include "a2p/a2p_panels.hpp"
#include "a2p/a2p_parallel.hpp"
#include "a2p/a2p_plan.hpp"
#include "a2p/a2p_prefs.hpp"
#include "a2p/a2p_resume.hpp"
#include "a2p/a2p_route.hpp"
#include "a2p/a2p_session.hpp"
#include "a2p/a2p_tools.hpp"
#include "model/model.hpp"
#include "permission/permission.hpp"

namespace a2p_dispatch {
namespace {

using model::AppModel;

// Adapts a handler that needs only the payload.
template <void (*F)(AppModel&, const Json&)>
void payload_only(AppModel& m, std::string_view, const Json& payload) {
  // The handler is a template argument, so each one gets an adapter of its own whose plain address
  // fits Handler; a lambda with a capture would not convert to that pointer. The type is dropped
  // here, so a handler that must tell two types apart can't be wrapped this way.
  F(m, payload);
}

// Shared by the rows assistant.delta and assistant.final; the type is passed on because the
// routing keeps no other trace of which one arrived. apply_assistant takes the payload before the
// type, the reverse of Handler, so its address can't stand in the table directly.
void assistant(AppModel& m, std::string_view type, const Json& payload) {
  a2p_tools::apply_assistant(m, payload, type);
}

// A member function's address is not a plain function pointer, so the call is wrapped. The row's
// handler text names the member, not this wrapper.
void open_panel(AppModel& m, std::string_view, const Json& payload) { m.open_panel_from_payload(payload); }

// Sorted by type for the binary search; rows sharing a handler name share a function.
constexpr std::array kRoutes = std::to_array<Route>({
    {"agent.idle", "a2p_session::apply_agent_idle", payload_only<a2p_session::apply_agent_idle>},
    {"agent.running", "a2p_session::apply_agent_running", payload_only<a2p_session::apply_agent_running>},
    {"assistant.delta", "a2p_tools::apply_assistant", assistant},
    {"assistant.final", "a2p_tools::apply_assistant", assistant},
    {"background.task.completed", "a2p_tools::apply_background_completed",
     payload_only<a2p_tools::apply_background_completed>},
    {"background.task.permission", "a2p_tools::apply_background_permission",
     payload_only<a2p_tools::apply_background_permission>},
    {"background.task.progress", "a2p_tools::apply_background_progress",
     payload_only<a2p_tools::apply_background_progress>},
    {"background.task.started", "a2p_tools::apply_background_started",
     payload_only<a2p_tools::apply_background_started>},
    {"error", "a2p_notice::apply_notice", a2p_notice::apply_notice},
    {"hello", "a2p_session::apply_hello", payload_only<a2p_session::apply_hello>},
    {"home.meta", "a2p_prefs::apply_home_meta", payload_only<a2p_prefs::apply_home_meta>},
    {"host.attached", "a2p_host::apply_host_attached", payload_only<a2p_host::apply_host_attached>},
    {"host.error", "a2p_host::apply_host_error", payload_only<a2p_host::apply_host_error>},
    {"host.peek", "a2p_host::apply_host_peek", payload_only<a2p_host::apply_host_peek>},
    {"host.roster", "a2p_host::apply_host_roster", payload_only<a2p_host::apply_host_roster>},
    {"interject.boundary", "a2p_session::apply_interject_boundary",
     payload_only<a2p_session::apply_interject_boundary>},
    {"journal.clear", "a2p_session::apply_journal_clear", payload_only<a2p_session::apply_journal_clear>},
    {"outcome.turn", "a2p_outcome::apply_outcome_turn", payload_only<a2p_outcome::apply_outcome_turn>},
    {"overview.snapshot", "a2p_plan::apply_overview_snapshot", payload_only<a2p_plan::apply_overview_snapshot>},
    {"panel.close", "a2p_panels::apply_panel_close", payload_only<a2p_panels::apply_panel_close>},
    {"panel.open", "model::AppModel::open_panel_from_payload", open_panel},
    {"parallel.aggregate", "a2p_parallel::apply_aggregate", payload_only<a2p_parallel::apply_aggregate>},
    {"parallel.ledger", "a2p_parallel::apply_ledger", payload_only<a2p_parallel::apply_ledger>},
    {"parallel.merge", "a2p_parallel::apply_merge", payload_only<a2p_parallel::apply_merge>},
    {"parallel.needs_input", "a2p_parallel::apply_needs_input", payload_only<a2p_parallel::apply_needs_input>},
    {"parallel.roster", "a2p_parallel::apply_roster", payload_only<a2p_parallel::apply_roster>},
    {"permission.request", "permission::apply_request", payload_only<permission::apply_request>},
    {"permission.resolved", "permission::apply_resolved", payload_only<permission::apply_resolved>},
    {"plan.present", "a2p_plan::apply_plan_present", payload_only<a2p_plan::apply_plan_present>},
    {"plan.snapshot", "a2p_plan::apply_plan_snapshot", payload_only<a2p_plan::apply_plan_snapshot>},
    {"prompt.queue.snapshot", "a2p_panels::apply_prompt_queue_snapshot",
     payload_only<a2p_panels::apply_prompt_queue_snapshot>},
    {"resume.list", "a2p_resume::apply_resume_list", payload_only<a2p_resume::apply_resume_list>},
    {"route.changed", "a2p_route::apply_route_changed", payload_only<a2p_route::apply_route_changed>},
    {"route.status", "a2p_route::apply_route_status", payload_only<a2p_route::apply_route_status>},
    {"session.ended", "a2p_session::apply_session_ended", payload_only<a2p_session::apply_session_ended>},
    {"session.focus", "a2p_session::apply_session_focus", payload_only<a2p_session::apply_session_focus>},
    {"session.hydrating", "a2p_session::apply_session_hydrating", payload_only<a2p_session::apply_session_hydrating>},
    {"session.prefs", "a2p_prefs::apply_session_prefs", payload_only<a2p_prefs::apply_session_prefs>},
    {"session.rewind.open", "a2p_resume::apply_rewind_open", payload_only<a2p_resume::apply_rewind_open>},
    {"session.rewind.result", "a2p_resume::apply_rewind_result", payload_only<a2p_resume::apply_rewind_result>},
    {"session.side_question.result", "a2p_resume::apply_side_question_result",
     payload_only<a2p_resume::apply_side_question_result>},
    {"session.started", "a2p_session::apply_session_started", payload_only<a2p_session::apply_session_started>},
    {"side_question.result", "a2p_resume::apply_side_question_result",
     payload_only<a2p_resume::apply_side_question_result>},
    {"slash.catalog", "a2p_panels::apply_slash_catalog", payload_only<a2p_panels::apply_slash_catalog>},
    {"slash.result", "a2p_notice::apply_slash_result", payload_only<a2p_notice::apply_slash_result>},
    {"system.notice", "a2p_notice::apply_notice", a2p_notice::apply_notice},
    {"thinking.delta", "a2p_tools::apply_thinking_delta", payload_only<a2p_tools::apply_thinking_delta>},
    {"thinking.end", "a2p_tools::apply_thinking_end", payload_only<a2p_tools::apply_thinking_end>},
    {"todos.snapshot", "a2p_plan::apply_plan_snapshot", payload_only<a2p_plan::apply_plan_snapshot>},
    {"tool.end", "a2p_tools::apply_tool_end", payload_only<a2p_tools::apply_tool_end>},
    {"tool.progress", "a2p_tools::apply_tool_progress", payload_only<a2p_tools::apply_tool_progress>},
    {"tool.start", "a2p_tools::apply_tool_start", payload_only<a2p_tools::apply_tool_start>},
    {"turn.interject.ack", "a2p_session::apply_turn_interject_ack",
     payload_only<a2p_session::apply_turn_interject_ack>},
    {"ui.enter_session", "a2p_session::apply_force_session", payload_only<a2p_session::apply_force_session>},
    {"ui.force_session", "a2p_session::apply_force_session", payload_only<a2p_session::apply_force_session>},
    {"ui.locale", "a2p_prefs::apply_ui_locale", payload_only<a2p_prefs::apply_ui_locale>},
    {"ui.theme", "a2p_prefs::apply_ui_theme", payload_only<a2p_prefs::apply_ui_theme>},
    {"user.message", "a2p_notice::apply_user_message", payload_only<a2p_notice::apply_user_message>},
    {"verify.result", "a2p_tools::apply_verify_result", payload_only<a2p_tools::apply_verify_result>},
});

// Compares neighbours with a strict less-than, so a duplicate type fails just as a misplaced one
// does. The order is by character code: "session.started" precedes "side_question.result" because
// 'e' is less than 'i' at the second character.
constexpr bool sorted_and_unique() {
  for (std::size_t i = 1; i < kRoutes.size(); ++i)
    if (!(kRoutes[i - 1].type < kRoutes[i].type)) return false;
  return true;
}
// Stops the build on a misplaced row; at run time the binary search could miss that row, and its
// messages would be ignored like those of an unknown type.
static_assert(sorted_and_unique(), "the route table must stay sorted by type");
// Adding or removing a row means changing this number too, so a row lost by accident shows up at
// build time.
static_assert(kRoutes.size() == 59);

}  // namespace

// The pointer refers to the static table, so it stays valid for the life of the program and the
// caller doesn't own it.
const Route* find(std::string_view type) {
  // Finds the first row whose type is not less than the one asked for: the match if there is one,
  // otherwise the place where it would stand.
  const auto it = std::lower_bound(kRoutes.begin(), kRoutes.end(), type,
                                   [](const Route& r, std::string_view t) { return r.type < t; });
  // The end test must come first, since a type above "verify.result", such as "zoom", yields
  // end(), which can't be dereferenced. "tool.middle" lands on "tool.progress", the next row up,
  // and the equality test turns that into null.
  return it != kRoutes.end() && it->type == type ? &*it : nullptr;
}

std::span<const Route> routes() { return kRoutes; }

}  // namespace a2p_dispatch

namespace model {

void AppModel::apply_a2p(std::string_view type, const nlohmann::json& payload) {
  // Whatever it says, an engine that writes is there, greeted or not.
  engine_wait_since.reset();
  // The wait has been cleared by now, so a type without a row still ends it and changes nothing
  // else.
  const a2p_dispatch::Route* route = a2p_dispatch::find(type);
  // Route allows a row without a function, so the pointer is tested as well as the row; such a
  // message is treated like an unknown type.
  if (route && route->apply) route->apply(*this, type, payload);
}

}  // namespace model
