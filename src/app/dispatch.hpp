#pragma once
// Hands one incoming message to the model. Serves the main loop's short
// wait on the bus and the headless journal.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace model {
struct AppModel;
}
namespace protocol {
struct Envelope;
}

namespace app::dispatch {

// Applies an a2p message of `type` with its payload (JSON null when the
// envelope had none). Nothing is answered; the caller redraws.
void dispatch(model::AppModel& m, std::string_view type, const nlohmann::json& payload);
// Applies an envelope whose direction is "a2p"; any other is dropped.
void dispatch(model::AppModel& m, const protocol::Envelope& envelope);

}  // namespace app::dispatch
