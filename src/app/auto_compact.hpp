#pragma once
// The auto-compact rule: denser chrome switched on by itself when the
// terminal is small or nested, and off again once it has room.

namespace model {
struct AppModel;
}

namespace app {

// Runs after the model's `width` and `height` hold the new size; the caller
// rebuilds the chrome afterwards.
void apply_auto_compact_for_width(model::AppModel& m);

}  // namespace app
