#pragma once
// What a bracketed paste becomes: a panel row's value or a provider form's
// configuration block, text in the draft, @path tokens and image chips for
// dropped files, or a long paste saved to a file and named by one token.

#include <string>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace prompt {

// Called by the main loop for every paste; the outcome is a change of the
// model with a status line (and "panel.action" for configuration blocks).
void handle_paste(model::AppModel& m, std::string text);

// A paste the terminal hands on in parts is larger than any prompt or
// field carries (and would be saved, part by part, into the project):
// every part is dropped, and the status line says how much. True when
// `paste` was such a part; the loop then hands it nowhere else.
bool drop_oversized_paste(model::AppModel& m, const termui::PasteEvent& paste);

}  // namespace prompt
