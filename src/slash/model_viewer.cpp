// The full-screen block viewer: opening it on the selected block, finding
// the search text in it, and closing it.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// The lines of `text` that hold `needle` (ASCII lower-case), in order: one
// pass over the whole text, however many lines it has.
std::vector<std::size_t> matching_lines(std::string_view text, std::string_view needle) {
  const std::string lower = utf8::ascii_lower(text);
  const std::string_view all(lower);
  std::vector<std::size_t> out;
  std::size_t line = 0;
  std::size_t counted = 0;  // line feeds before this offset are in `line`
  for (std::size_t at = all.find(needle); at != std::string_view::npos;) {
    line += static_cast<std::size_t>(std::count(all.begin() + counted, all.begin() + at, '\n'));
    out.push_back(line);
    const std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) break;
    counted = end;
    at = all.find(needle, end + 1);
  }
  return out;
}

bool viewer_find(AppModel& m, bool forward) {
  const Block* b = m.viewer_shown_block();
  const std::string needle = utf8::ascii_lower(utf8::trim(m.viewer_search));
  if (!b || needle.empty()) return false;
  const std::string_view text = AppModel::viewer_text(*b);
  const std::vector<std::size_t> hits = matching_lines(text, needle);
  if (hits.empty()) {
    m.viewer_found = ViewerFind{m.viewer_scroll, 0, 0, text.size()};
    return false;
  }
  // After (or before) the top line, else round the end.
  auto it = forward ? std::upper_bound(hits.begin(), hits.end(), m.viewer_scroll) : hits.end();
  if (!forward) {
    const auto below = std::lower_bound(hits.begin(), hits.end(), m.viewer_scroll);
    it = below == hits.begin() ? hits.end() - 1 : below - 1;
  } else if (it == hits.end()) {
    it = hits.begin();
  }
  m.viewer_scroll = *it;
  m.viewer_found = ViewerFind{*it, static_cast<std::size_t>(it - hits.begin()) + 1, hits.size(), text.size()};
  return true;
}

}  // namespace

bool AppModel::open_selected_viewer() {
  const Block* b = block_at(selected);
  if (!b) return false;
  viewer_block = selected;
  viewer_block_id = b->id;
  viewer_scroll = 0;
  viewer_search.clear();
  viewer_search_active = false;
  viewer_found.reset();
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

bool AppModel::viewer_find_next() { return viewer_find(*this, true); }

bool AppModel::viewer_find_previous() { return viewer_find(*this, false); }

void AppModel::close_viewer() {
  viewer_block.reset();
  viewer_block_id.clear();
  viewer_scroll = 0;
  viewer_search.clear();
  viewer_search_active = false;
  viewer_found.reset();
  screen = Screen::Session;
  journal_focus = true;
}

}  // namespace model
