#pragma once
// What a bracketed paste becomes: a panel row's value or a provider form's
// configuration block, text in the draft, @path tokens and image chips for
// dropped files, or a long paste saved to a file and named by one token.

#include <string>

namespace model {
struct AppModel;
}

namespace prompt {

// Called by the main loop for every paste; the outcome is a change of the
// model with a status line (and "panel.action" for configuration blocks).
void handle_paste(model::AppModel& m, std::string text);

}  // namespace prompt
