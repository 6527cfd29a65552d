#pragma once
// Planned and concurrent work: the todo board's lines and counters, the
// earlier notice lines of the responding strip, and the hosted sessions.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_plan {

// "plan.present": opens the plan review workbench and notes it in the journal.
void apply_plan_present(model::AppModel& m, const Json& payload);
// "plan.snapshot" and "todos.snapshot".
void apply_plan_snapshot(model::AppModel& m, const Json& payload);
void apply_overview_snapshot(model::AppModel& m, const Json& payload);

}  // namespace a2p_plan

namespace a2p_host {

void apply_host_roster(model::AppModel& m, const Json& payload);
void apply_host_attached(model::AppModel& m, const Json& payload);
void apply_host_peek(model::AppModel& m, const Json& payload);
void apply_host_error(model::AppModel& m, const Json& payload);

}  // namespace a2p_host
