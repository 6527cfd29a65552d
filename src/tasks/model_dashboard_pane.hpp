#pragma once
// Plain text lines of the Dashboard pane: a card per dispatch, primary and
// worker row, and the one or two lines of a background task. The pane styles
// them only when it paints them (tasks/tasks_pane_style.hpp).

#include <string>
#include <string_view>
#include <vector>

#include "tasks/model_tasks.hpp"

namespace model_tasks {

// "› ● title  state", then an indented "ctx … · model · age · peek" line when
// there is anything to say.
std::vector<std::string> format_dashboard_nav_card(const DashboardNavEntry& entry, bool selected, bool zh);

}  // namespace model_tasks

namespace model {

// Appends the row of one background task ("› ◇ bg · name — running · 2s …")
// and, for a long detail, a second line. `selected_key` is the selected
// background row's key; an empty key marks nothing.
void push_bg_task_pane_lines(std::vector<std::string>& out, const model_tasks::BgTaskChrome& task,
                             std::string_view selected_key, bool zh, time_source::Instant now);

}  // namespace model
