#pragma once
// Settings and interface texts from the engine: interface preferences (most
// written back to the preferences file), the colour theme, the interface
// language and the home screen's texts and state.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_prefs {

// "session.prefs": applies each preference present, in a fixed order.
void apply_session_prefs(model::AppModel& m, const Json& payload);
void apply_ui_theme(model::AppModel& m, const Json& payload);
void apply_ui_locale(model::AppModel& m, const Json& payload);
void apply_home_meta(model::AppModel& m, const Json& payload);

}  // namespace a2p_prefs
