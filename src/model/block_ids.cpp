/*
 * Turns an id into a block position in two steps: a hash map gives the id's smallest key, and a
 * binary search of the ascending keys gives the position. Insertions and erasures update both at
 * once, while marked writes are settled by rereading those blocks later. While the index is stale,
 * edits adjust only the marked positions, and the next lookup numbers every block afresh.
 */
#include "model/block_ids.hpp"

#include <algorithm>

#include "model/block.hpp"

namespace model {
namespace {

// Room between two neighbours' keys for blocks put between them.
constexpr std::uint64_t kKeyStep = std::uint64_t{1} << 24;

}  // namespace

void BlockIds::inserted(const std::string& id, std::size_t at) {
  // Done even when stale, since the marks outlive a rebuild and must follow their blocks.
  for (std::size_t& w : watched_) w += w >= at ? 1 : 0;
  if (stale_) return;
  const std::uint64_t before = at == 0 ? 0 : keys_[at - 1];
  std::uint64_t key = before + kKeyStep;
  if (at < keys_.size()) {
    if (keys_[at] - before < 2) {
      stale_ = true;  // no room left: numbered afresh
      return;
    }
    // The midpoint keeps keys strictly ascending: between 100 and 200 it is 150. Inserting at one
    // spot halves the gap each time, so a fresh gap takes 24 blocks.
    key = before + (keys_[at] - before) / 2;
  }
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), key);
  read_.insert(read_.begin() + static_cast<std::ptrdiff_t>(at), id);
  add(id, key);
}

void BlockIds::erased(std::size_t from, std::size_t to) {
  std::erase_if(watched_, [&](std::size_t w) { return w >= from && w < to; });
  for (std::size_t& w : watched_) w -= w >= to ? to - from : 0;
  if (stale_) return;
  // Uses the id as last read, because the map files the key under that one even if the block's id
  // has changed since.
  for (std::size_t i = from; i < to; ++i) remove(read_[i], keys_[i]);
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(from), keys_.begin() + static_cast<std::ptrdiff_t>(to));
  read_.erase(read_.begin() + static_cast<std::ptrdiff_t>(from), read_.begin() + static_cast<std::ptrdiff_t>(to));
}

void BlockIds::erased(const std::vector<std::size_t>& at) {
  // Back to front, so positions still to go stay right: of 2 and 5, erasing 5 first leaves 2 in
  // place.
  for (std::size_t k = at.size(); k-- > 0;) erased(at[k], at[k] + 1);
}

void BlockIds::written(std::size_t at, const std::deque<Block>& blocks) {
  if (std::find(watched_.begin(), watched_.end(), at) != watched_.end()) return;
  if (watched_.size() == kWatched) {
    // Too many to read at every lookup: read them now, once.
    read_watched(blocks);
    watched_.clear();
  }
  watched_.push_back(at);
}

std::optional<std::size_t> BlockIds::find(std::string_view id, const std::deque<Block>& blocks) const {
  sync(blocks);
  const auto it = where_.find(id);
  if (it == where_.end()) return std::nullopt;
  return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), it->second.front()) - keys_.begin());
}

void BlockIds::sync(const std::deque<Block>& blocks) const {
  if (!stale_) {
    read_watched(blocks);
    return;
  }
  keys_.clear();
  read_.clear();
  where_.clear();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    keys_.push_back((i + 1) * kKeyStep);
    read_.push_back(blocks[i].id);
    add(blocks[i].id, keys_.back());
  }
  // The marks are kept, as a reference handed out earlier can still change an id.
  stale_ = false;
}

void BlockIds::read_watched(const std::deque<Block>& blocks) const {
  if (stale_) return;
  for (const std::size_t at : watched_) {
    if (at >= blocks.size()) continue;
    const std::string& now = blocks[at].id;
    if (now == read_[at]) continue;
    remove(read_[at], keys_[at]);
    add(now, keys_[at]);
    read_[at] = now;
  }
}

void BlockIds::add(const std::string& id, std::uint64_t key) const {
  auto it = where_.find(std::string_view(id));
  if (it == where_.end()) it = where_.emplace(id, std::vector<std::uint64_t>{}).first;
  std::vector<std::uint64_t>& keys = it->second;
  keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
}

void BlockIds::remove(const std::string& id, std::uint64_t key) const {
  const auto it = where_.find(std::string_view(id));
  if (it == where_.end()) return;
  std::vector<std::uint64_t>& keys = it->second;
  if (const auto k = std::lower_bound(keys.begin(), keys.end(), key); k != keys.end() && *k == key) keys.erase(k);
  // No empty list stays behind, so a lookup can take the first key of any entry it finds.
  if (keys.empty()) where_.erase(it);
}

}  // namespace model
