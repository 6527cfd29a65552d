#pragma once
// Minimal painters for the parts of the frame whose own painters land later
// (header, strips, pickers, prompt dock, footer, overlays and the screens
// other than the session screen). Each is the one place its painter replaces.

#include <cstdint>
#include <string>
#include <vector>

#include "termui/frame.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace chrome_minimal {

// Header: product, directory and branch, then the toast or the status.
termui::Line session_header_line(const model::AppModel& m, std::uint16_t width);
// The dashboard chip's text.
std::string header_dashboard_chip_label(const model::AppModel& m);
// The context chip's text, empty without context figures.
std::string header_context_cluster(const model::AppModel& m);

// Items of the tasks strip: live background tasks, then workers.
std::vector<std::string> task_strip_items(const model::AppModel& m);
void paint_tasks_strip(termui::Frame& f, model::AppModel& m, termui::Rect area);
void paint_todo_board(termui::Frame& f, const model::AppModel& m, termui::Rect area);
// The in-dock picker rows: Esc-rewind turns, quick-open hits or completions.
void paint_in_dock_picker(termui::Frame& f, const model::AppModel& m, termui::Rect area);
void paint_history_popup(termui::Frame& f, const model::AppModel& m, termui::Rect area);

// Responding strip: one row while a turn runs.
std::uint16_t responding_strip_rows(const model::AppModel& m);
// Paints it and records its [↓], [bg] and [stop] targets.
void paint_responding_strip(termui::Frame& f, model::AppModel& m, termui::Rect area);

void paint_queue_strip(termui::Frame& f, model::AppModel& m, termui::Rect area);
// The draft in a bordered box; the caret shows while the dock has the focus.
void paint_prompt_dock(termui::Frame& f, model::AppModel& m, termui::Rect area);
// Display rows of the draft wrapped at `wrap` columns (at least 1).
std::size_t draft_rows(const model::AppModel& m, std::size_t wrap);
// The route line and the key hints.
termui::Line footer_line(const model::AppModel& m, std::uint16_t width);

void paint_permission_surface(termui::Frame& f, const model::AppModel& m, termui::Rect journal_area);
void paint_panel_overlay(termui::Frame& f, model::AppModel& m);
void paint_plan_workbench(termui::Frame& f, const model::AppModel& m, termui::Rect area);

// Screens other than the session screen: a title and their rows.
void draw_other_screen(termui::Frame& f, model::AppModel& m);

}  // namespace chrome_minimal
