#pragma once
// Session and turn events: the engine connection, the current session and
// working directory, the running turn and its clock, conversation restores,
// interjections and journal wipes.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_session {

void apply_hello(model::AppModel& m, const Json& payload);
void apply_session_started(model::AppModel& m, const Json& payload);
void apply_session_focus(model::AppModel& m, const Json& payload);
void apply_session_ended(model::AppModel& m, const Json& payload);
void apply_session_hydrating(model::AppModel& m, const Json& payload);
void apply_agent_running(model::AppModel& m, const Json& payload);
void apply_agent_idle(model::AppModel& m, const Json& payload);
void apply_journal_clear(model::AppModel& m, const Json& payload);
// "ui.force_session" and "ui.enter_session".
void apply_force_session(model::AppModel& m, const Json& payload);
void apply_turn_interject_ack(model::AppModel& m, const Json& payload);
void apply_interject_boundary(model::AppModel& m, const Json& payload);

}  // namespace a2p_session
