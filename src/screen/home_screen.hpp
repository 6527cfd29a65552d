#pragma once
// The home screen: brand, version and route state, the menu and the task
// prompt, in a wide, a medium and a small layout.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace home {

// Paints over the whole frame (the caller has filled the background) and
// records the rectangle of every visible menu row in `home_item_rects`.
void draw_home(termui::Frame& f, model::AppModel& m);

}  // namespace home
