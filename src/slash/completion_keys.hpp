#pragma once
// The keys of the completion popup, while it has rows: moving, accepting,
// dismissing, and typing on with the rows recomputed.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace completion_keys {

// False when the popup does not use the key: the arrows across the line,
// paging, Delete, function keys, control characters and chords go on to
// the rest of the session keys.
bool handle_completion_popup_key(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace completion_keys
