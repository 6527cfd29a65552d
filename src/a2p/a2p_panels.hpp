#pragma once
// Panels, the engine's prompt queue and its command catalog.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_panels {

void apply_panel_close(model::AppModel& m, const Json& payload);
void apply_prompt_queue_snapshot(model::AppModel& m, const Json& payload);
void apply_slash_catalog(model::AppModel& m, const Json& payload);

}  // namespace a2p_panels
