#pragma once
// Keys, activation and the commit of the project picker.

#include <string_view>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace project_pick_keys {

void handle_project_pick_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods);
// Acts on the row at `project_pick.selected`.
void activate_project_pick(model::AppModel& m);
// Makes `path` the session's directory: remembered, sent as "open_project".
void commit_project_path(model::AppModel& m, std::string_view path);
// Turns what the user typed into the directory it names: "~" forms expanded,
// relative paths made absolute against our working directory, "." and ".."
// resolved lexically and trailing "/" dropped.
std::string resolve_typed_path(std::string_view typed);

}  // namespace project_pick_keys
