/*
 * Passes incoming messages on to the model, either given as type and payload or still in their
 * envelope.
 */
#include "app/dispatch.hpp"

#include <nlohmann/json.hpp>

#include "link/protocol.hpp"
#include "model/model.hpp"

namespace app::dispatch {

void dispatch(model::AppModel& m, std::string_view type, const nlohmann::json& payload) { m.apply_a2p(type, payload); }

void dispatch(model::AppModel& m, const protocol::Envelope& envelope) {
  // The direction is tested first, so the payload of a dropped envelope is not read.
  if (envelope.dir == "a2p") m.apply_a2p(envelope.type, *envelope.payload);
}

}  // namespace app::dispatch
