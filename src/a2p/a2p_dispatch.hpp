#pragma once
// The table of a2p message types: each of the 59 names the engine sends and
// the handler that applies it. Matching is exact and case-sensitive; a type
// that is not in the table is ignored.

#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace model {
struct AppModel;
}

namespace a2p_dispatch {

// Every handler gets the type, so that one handler can serve several.
using Handler = void (*)(model::AppModel& m, std::string_view type, const nlohmann::json& payload);

struct Route {
  std::string_view type;
  std::string_view handler;  // qualified name of the function that serves it
  Handler apply;             // null while the module that handles the type is not built
};

// The route of a type, or null for a type the pager does not know.
const Route* find(std::string_view type);
std::span<const Route> routes();

}  // namespace a2p_dispatch
