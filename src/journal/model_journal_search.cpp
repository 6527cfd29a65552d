// Journal search: the blocks whose title or body hold the query (ASCII
// letters case-folded), stepped through with wrap-around.

#include <algorithm>

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Keeps the journal search's query, hits and cursor in the model and moves the selection to the
// current hit. Typing and backspacing recompute the hits from the whole journal, while accepting
// and stepping reuse them after resolving each one by id, since indices may have shifted in
// between. A hit's index and its id sit at the same position in two parallel lists, which must be
// changed together. Every outcome is reported through the status line.
std::string quoted(std::string_view query, std::size_t chars) {
  return "search «" + std::string(utf8::first_chars(query, chars)) + "»";
}

// The cursor counts from 0 and is shown from 1. Callers rule out an empty hit list first, which
// would read "1/0".
std::string position(const AppModel& m) {
  return std::to_string(m.search_cursor + 1) + "/" + std::to_string(m.search_hits.size());
}

// Pruning removes the oldest blocks and shifts every index: the hits are
// found again by id, and the ones that left the journal are dropped.
// Shows the current hit: a match inside folded output opens the block, and
// the next frame scrolls the matching row into view.
void reveal_hit(AppModel& m) {
  // Works on the selected block, so the caller must have moved the selection to the hit
  // beforehand.
  Block* b = m.block_at(m.selected);
  if (!b) return;
  const std::string needle = utf8::ascii_lower(utf8::trim(m.search_query));
  // A match in the title is visible as it is, so the block keeps its folding. Otherwise the match
  // lies in the body, which has to be opened.
  if (utf8::ascii_lower(b->title).find(needle) == std::string::npos && !b->body.empty()) {
    b->collapsed = false;
    m.expanded_blocks.insert(b->id);
  }
  m.search_reveal = true;
}

void resolve_search_hits(AppModel& m) {
  std::vector<std::size_t> hits;
  std::vector<std::string> ids;
  std::size_t cursor = 0;
  for (std::size_t k = 0; k < m.search_hits.size(); ++k) {
    const std::string_view id = k < m.search_hit_ids.size() ? std::string_view(m.search_hit_ids[k]) : "";
    // The old index serves as a hint, so a hit that has not moved is found without a scan.
    const auto at = m.resolve_block_id(id, m.search_hits[k]);
    if (!at) continue;
    // The new cursor is the number of surviving hits before the current one. With three hits, the
    // cursor at 2 and the first one pruned, it becomes 1 and stays on the same block.
    if (k < m.search_cursor) ++cursor;
    hits.push_back(*at);
    ids.emplace_back(id);
  }
  m.search_hits = std::move(hits);
  m.search_hit_ids = std::move(ids);
  // If the current hit was dropped and none follows it, the count equals the list's size, so it is
  // held at the last hit.
  m.search_cursor = m.search_hits.empty() ? 0 : std::min(cursor, m.search_hits.size() - 1);
}

}  // namespace

// Tries the hint first and scans all blocks only when the id is no longer there. An empty id
// cannot be searched for, so the hint is then trusted if it is in range.
std::optional<std::size_t> AppModel::resolve_block_id(std::string_view id, std::size_t hint) const {
  if (id.empty() || (hint < blocks.size() && blocks[hint].id == id))
    return hint < blocks.size() ? std::optional(hint) : std::nullopt;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].id == id) return i;
  return std::nullopt;
}

void AppModel::open_journal_search() {
  search_active = true;
  search_typing = true;
  search_query.clear();
  search_hits.clear();
  search_hit_ids.clear();
  search_cursor = 0;
  journal_focus = true;
  status = "journal search · type · Enter accept · n/N next · Esc close";
}

void AppModel::close_journal_search() {
  search_active = false;
  search_typing = false;
  search_query.clear();
  search_hits.clear();
  search_hit_ids.clear();
  search_cursor = 0;
  status = "search closed";
}

void AppModel::journal_search_type(char32_t ch) {
  if (!search_active) return;
  search_typing = true;
  utf8::append(search_query, ch);
  recompute_journal_search();
}

void AppModel::journal_search_backspace() {
  if (!search_active) return;
  search_typing = true;
  utf8::pop_back(search_query);
  recompute_journal_search();
}

void AppModel::recompute_journal_search() {
  const std::string needle = utf8::ascii_lower(utf8::trim(search_query));
  search_hits.clear();
  search_hit_ids.clear();
  search_cursor = 0;
  // An empty needle would be found in every block, so it ends the search with no hits and leaves
  // the selection alone.
  if (needle.empty()) {
    status = "journal search · type a needle…";
    return;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    // The newline between title and body keeps a needle from matching across the seam: "run" and
    // "tests" do not match "ntes".
    if (utf8::ascii_lower(b.title + "\n" + b.body).find(needle) == std::string::npos) continue;
    search_hits.push_back(i);
    search_hit_ids.push_back(b.id);
  }
  if (search_hits.empty()) {
    status = quoted(search_query, 28) + " · no match · ⌫ or Esc";
    return;
  }
  selected = search_hits.front();
  // Following the tail would pull the view away from the hit.
  follow_tail = false;
  scroll_selected_into_view();
  reveal_hit(*this);
  status = quoted(search_query, 24) + " · 1/" + std::to_string(search_hits.size()) + " · Enter · n/N · Esc";
}

void AppModel::journal_search_accept_compose() {
  if (!search_active) return;
  search_typing = false;
  // Blocks may have been pruned since the last keystroke, so the position shown is worked out from
  // the hits that remain.
  resolve_search_hits(*this);
  status = search_hits.empty() ? std::string("search · no match · / or Ctrl+F to retry")
                               : "search · " + position(*this) + " · n/N next · / re-edit · Esc";
}

void AppModel::journal_search_next(std::int32_t direction) {
  // Resolving comes before the empty test, because pruning can remove the last hit and the modulo
  // below needs at least one.
  if (search_active) resolve_search_hits(*this);
  if (!search_active || search_hits.empty()) {
    status = "search · no matches";
    return;
  }
  const std::size_t n = search_hits.size();
  // Stepping back from 0 is handled apart because the cursor is unsigned. With 3 hits, back from 0
  // gives 2 and forward from 2 gives 0; a direction of 0 steps forward.
  if (direction < 0) {
    search_cursor = search_cursor == 0 ? n - 1 : search_cursor - 1;
  } else {
    search_cursor = (search_cursor + 1) % n;
  }
  selected = search_hits[search_cursor];
  journal_focus = true;
  follow_tail = false;
  scroll_selected_into_view();
  reveal_hit(*this);
  status = "search · " + position(*this) + " · n/N · Esc";
}

}  // namespace model
