#pragma once
// Route status events: the engine's provider, models, modes, context usage,
// goal, loop, checkpoint, route health and worker counts, usually sent as
// partial updates, and announcements of a provider or model switch.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_route {

// "route.status": folds the keys present into the route status; absent keys
// keep their fields.
void apply_route_status(model::AppModel& m, const Json& payload);
// "route.changed": one route notice per distinct text, and the new provider and model.
void apply_route_changed(model::AppModel& m, const Json& payload);

}  // namespace a2p_route
