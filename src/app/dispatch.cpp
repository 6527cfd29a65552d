#include "app/dispatch.hpp"

#include <nlohmann/json.hpp>

#include "model.hpp"

namespace app::dispatch {

void dispatch(model::AppModel& m, std::string_view type, const nlohmann::json& payload) { m.apply_a2p(type, payload); }

}  // namespace app::dispatch
