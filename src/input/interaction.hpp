#pragma once
// The composer route chips as live controls: a click on the combo, effort
// or track chip opens that engine command, a click on the tempo or mode chip
// cycles it at once (as Alt+V does for the tempo). Also the header's combo
// click box and the small "open this slash command" request.

#include <optional>
#include <string>
#include <string_view>

#include "termui/events.hpp"
#include "termui/rect.hpp"

namespace model {
struct AppModel;
}

namespace interaction {

// A left press on a chip of the last frame; true when it acted.
bool handle_composer_chip_mouse(model::AppModel& m, const termui::MouseEvent& e);

// What a click on the route chip of this kind does, for the status line
// while the pointer rests on it.
std::string composer_chip_hint(const model::AppModel& m, std::string_view kind);

// Alt+V (either case) on the session screen, with no permission request
// and no completion list: the next tempo, predicted until the engine answers.
bool handle_tempo_key(model::AppModel& m, const termui::KeyCode& code, termui::KeyModifiers mods);

// The combo label's click box on the row below the header's first row;
// absent for a header one row high.
std::optional<termui::Rect> header_combo_hitbox(const model::AppModel& m, termui::Rect area);

// Asks the engine to open `command` and waits for its answer with `status`.
void open_slash(model::AppModel& m, std::string_view command, std::string_view source, std::string_view status);

}  // namespace interaction
