// The full-screen block viewer: opening it on the selected block, finding
// the search text in it, and closing it.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {

bool AppModel::open_selected_viewer() {
  const Block* b = block_at(selected);
  if (!b) return false;
  viewer_block = selected;
  viewer_block_id = b->id;
  viewer_scroll = 0;
  viewer_search.clear();
  viewer_search_active = false;
  screen = Screen::Viewer;
  status = "viewer · ↑↓ scroll · / search · r raw · y copy · Esc close";
  return true;
}

// Found again by id: pruning or a rewind moves blocks to other indexes.
const Block* AppModel::viewer_shown_block() const {
  if (!viewer_block) return nullptr;
  const Block* at = block_at(viewer_block);
  if (at && at->id == viewer_block_id) return at;
  if (viewer_block_id.empty()) return nullptr;
  const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == viewer_block_id; });
  return it == blocks.end() ? nullptr : &*it;
}

std::string_view AppModel::viewer_text(const Block& b) {
  return utf8::trim(b.body).empty() ? std::string_view(b.title) : std::string_view(b.body);
}

bool AppModel::viewer_find_next() {
  const Block* b = viewer_shown_block();
  const std::string needle = utf8::ascii_lower(utf8::trim(viewer_search));
  if (!b || needle.empty()) return false;
  const std::vector<std::string_view> lines = strings::split_lines(viewer_text(*b));
  const std::size_t n = lines.size();
  if (n == 0) return false;
  // From the line after the top one round to the top one itself.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = (viewer_scroll + k) % n;
    if (strings::contains(utf8::ascii_lower(lines[i]), needle)) {
      viewer_scroll = static_cast<std::uint16_t>(std::min<std::size_t>(i, 0xffff));
      return true;
    }
  }
  return false;
}

void AppModel::close_viewer() {
  viewer_block.reset();
  viewer_block_id.clear();
  viewer_scroll = 0;
  viewer_search.clear();
  viewer_search_active = false;
  screen = Screen::Session;
  journal_focus = true;
}

}  // namespace model
