#pragma once
// Closing panels from the keyboard or the mouse: the whole back stack goes,
// a previewed theme is undone, and the engine hears the close.

namespace model {
struct AppModel;
}

namespace panel_keys {

// Closes the open panel and every earlier one; sends "panel.action" with
// "act:close" naming the panel that was open ("settings" when none was).
void close_panel(model::AppModel& m);

}  // namespace panel_keys
