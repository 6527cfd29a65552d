#pragma once
// Where each block id first occurs in a block list, so that finding a block
// by id is not a walk of the whole journal. The list reports what it does to
// its blocks. An access that could write a block only marks it: the ids of
// the last `kWatched` blocks marked are read again at every lookup, so an id
// changed through a reference taken before a lookup is still seen.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

struct Block;

class BlockIds {
 public:
  static constexpr std::size_t kWatched = 32;

  // A block with `id` was put before position `at` (at the end: `at` is
  // the old size).
  void inserted(const std::string& id, std::size_t at);
  // Blocks [from, to) went.
  void erased(std::size_t from, std::size_t to);
  // The blocks at these positions (ascending, as they were) went.
  void erased(const std::vector<std::size_t>& at);
  // Block `at` of `blocks` may have been written, its id too.
  void written(std::size_t at, const std::deque<Block>& blocks);
  // Any block may have changed: the next lookup reads every id.
  void reset() { stale_ = true; }

  // The position of the oldest block of `blocks` with `id`.
  std::optional<std::size_t> find(std::string_view id, const std::deque<Block>& blocks) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  void sync(const std::deque<Block>& blocks) const;
  void read_watched(const std::deque<Block>& blocks) const;
  void add(const std::string& id, std::uint64_t key) const;
  void remove(const std::string& id, std::uint64_t key) const;

  // Each block has a key that grows with its position, left alone when other
  // blocks come or go; an id maps to the keys of its blocks, oldest first.
  mutable std::deque<std::uint64_t> keys_;
  mutable std::deque<std::string> read_;  // each block's id as last read
  mutable std::unordered_map<std::string, std::vector<std::uint64_t>, Hash, std::equal_to<>> where_;
  mutable bool stale_ = true;         // the three above are rebuilt at the next lookup
  std::vector<std::size_t> watched_;  // blocks marked written
};

}  // namespace model
