#pragma once
// The prompt draft doubles as the dashboard's compose box: a text goes to the
// selected row's target (a new agent, a background task or hosted session, a
// worker, the goal or the loop) instead of the primary session.

#include <string_view>

namespace model {
struct AppModel;
}

namespace dashboard_compose {

// Sends `text` (already trimmed, may be empty) to the selected row; `attach`
// also switches to the target (Ctrl+S). False when the caller should treat
// the draft as an ordinary prompt of the primary session.
bool dashboard_submit_compose(model::AppModel& m, std::string_view text, bool attach);

// Whether a worker's name can stand as one word of a command line: no white
// space or control characters, no brackets, not an option or a command.
bool worker_name_is_plain(std::string_view name);

}  // namespace dashboard_compose
