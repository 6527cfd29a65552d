#pragma once
// What a click on the tasks strip does: its text and " ↗ " fold the strip
// and the tasks pane together; " × " closes the item on its row.

#include <string_view>

namespace model {
struct AppModel;
}

namespace tasks_strip {

// Opens the tasks pane with the strip expanded, or folds both.
void toggle_tasks_pane(model::AppModel& m);

// Closes the strip item `item_id` (the one the last frame drew the × chip
// on): a live background task is killed, the queue opens its panel, any
// other item is hidden for the rest of the run.
void close_tasks_strip_head(model::AppModel& m, std::string_view item_id);

}  // namespace tasks_strip
