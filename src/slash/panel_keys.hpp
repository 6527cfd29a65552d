#pragma once
// The keyboard of an open panel: moving the selection, the filter, going
// back and closing, activating rows (local rows act in the pager, the rest
// go to the engine as "panel.action"), and the theme preview.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace panel_keys {

// One key on the open panel; the modifiers are not looked at.
void handle_panel_key(model::AppModel& m, const termui::KeyCode& code);

// Acts on the target row for Enter, Right, Space or l, or Left (also for h)
// on step and cycle rows.
void activate_panel_row(model::AppModel& m, const termui::KeyCode& code);

// Closes the open panel and every earlier one; sends "panel.action" with
// "act:close" naming the panel that was open ("settings" when none was).
void close_panel(model::AppModel& m);

// Ctrl+. on the full-screen panel: undoes a theme preview, then goes back
// to the earlier panel, or closes this one and tells the engine its id.
void step_out_of_panel(model::AppModel& m);

// Saves the open in-row edit: "prompt.queue.edit" for a queued follow-up,
// else "panel.action" "set" with the buffer as typed. `advance` (Enter or a
// click) in a form panel edits the next field once the engine refreshes it.
void commit_panel_edit(model::AppModel& m, bool advance);

// Shows the theme of the selected row of the "theme" or "settings" panel
// until it is applied or the panel restores the one before.
void preview_selected_theme(model::AppModel& m);

}  // namespace panel_keys
