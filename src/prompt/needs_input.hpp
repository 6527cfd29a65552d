#pragma once
// Workers waiting for the user: the engine's Needs Input panel, asked for
// with "/parallel needs", optionally for the worker a selected block names.

#include <optional>
#include <string>

namespace model {
struct AppModel;
}

namespace needs_input {

// Sends "/parallel needs" (+ " " + worker) as "slash.command" and awaits it.
void open_needs_input_panel(model::AppModel& m, const std::optional<std::string>& worker);

// True (and the panel requested) when the selected journal block is a
// Needs Input block; false, with nothing changed, otherwise.
bool open_needs_input_panel_from_selection(model::AppModel& m);

}  // namespace needs_input
