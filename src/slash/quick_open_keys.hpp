#pragma once
// The keys of the file quick-open picker; while it is open it takes every
// key that reaches it.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace quick_open_keys {

void handle_file_quick_open_key(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace quick_open_keys
