#pragma once
// The keys of the full-screen block viewer: scrolling, the line search,
// raw or styled text, copying the block and closing.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace viewer_keys {

// Modifiers play no part: a capital letter is another key and does nothing.
void handle_viewer_key(model::AppModel& m, const termui::KeyCode& code);

}  // namespace viewer_keys
