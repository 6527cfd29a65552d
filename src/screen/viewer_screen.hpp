#pragma once
// The block viewer over the whole frame: the block's title, its text raw or
// styled (fences kept whole) and scrolled, and the key legend.

#include "termui/frame.hpp"

namespace model {
struct AppModel;
}

namespace viewer_screen {

void draw(termui::Frame& f, const model::AppModel& m);

}  // namespace viewer_screen
