// Opening the full-screen block viewer on the selected block.

#include "model/model.hpp"

namespace model {

void AppModel::open_selected_viewer() {
  viewer_block = selected;
  viewer_scroll = 0;
  viewer_search.clear();
  raw_markdown = false;
  screen = Screen::Viewer;
  status = "viewer · ↑↓ scroll · / search · r raw · y copy · Esc close";
}

}  // namespace model
