#pragma once
// Pickers in the band above the prompt dock: the Esc-rewind turn list with
// its confirm step, the file quick-open list and the completion popup. Each
// is a top rule carrying the title over rows that are clipped, not wrapped.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace in_dock_picker {

// The turns to rewind to, newest first, centred on the highlighted one; or,
// while confirming, that turn and the five rewind choices.
void paint_esc_rewind(termui::Frame& f, const model::AppModel& m, termui::Rect area);

// The file quick-open: the filter, then a window of hits around the
// selected one, under a top rule whose title counts them.
void paint_quick_open(termui::Frame& f, const model::AppModel& m, termui::Rect area);

// The completion rows, scrolled so the selected row is the last one shown.
void paint_completion_popup(termui::Frame& f, const model::AppModel& m, termui::Rect area);

}  // namespace in_dock_picker
