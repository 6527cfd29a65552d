#pragma once
// One journal block and the few names that files handling blocks need
// without the whole model.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/block_ids.hpp"

namespace model {

// Id of the progress card, never pruned.
inline constexpr std::string_view TURN_PROGRESS_ID = "__turn_progress__";

enum class BlockKind : std::uint8_t {
  User = 0,
  Assistant = 1,
  Thinking = 2,
  Tool = 3,
  Verify = 4,
  Outcome = 5,  // turn outcomes, parallel merge and aggregate cards
  System = 6,   // notices, route markers, the pruning notice
  Permission = 7,
};

// The most text one block keeps: a runaway engine text would otherwise take
// the memory and every frame's time. Past it the oldest text goes (whole
// lines where one ends near the cut) behind kTrimmedMarker.
inline constexpr std::size_t kMaxBlockBytes = std::size_t{256} << 10;
inline constexpr std::string_view kTrimmedMarker = "… earlier output trimmed\n";
// Keeps `body` within kMaxBlockBytes.
void bound_block_text(std::string& body);
// Appends `more` to `body`, then bounds it; of a huge `more` only the part
// that can stay is copied. True when older text went.
bool append_bounded(std::string& body, std::string_view more);
// `body` becomes `text`, bounded the same way.
void assign_bounded(std::string& body, std::string_view text);

// One journal block.
struct Block {
  std::string id;
  std::string title;  // one-line head: tool label, notice first line, user prompt
  std::string body;
  bool collapsed = false;
  std::uint8_t state = 2;  // 2 live, 1 finished ok, 0 failed
  BlockKind kind = BlockKind::System;
  std::uint8_t tier = 0;  // 0..3; tier 3 shows only when every tier is shown

  friend bool operator==(const Block&, const Block&) = default;
};

// A prompt sent while a turn ran, shown until the engine takes it.
inline bool is_queued_prompt(const Block& b) {
  return b.kind == BlockKind::User && std::string_view(b.title).starts_with("◇ queued ·");
}

// What a block's rows are cached under: the slot it was put in (`uid`, kept
// by copies) and the version of its content (`version`). Two stamps are equal
// only when their blocks hold the same content.
struct BlockStamp {
  std::uint64_t uid = 0;
  std::uint64_t version = 0;

  friend bool operator==(const BlockStamp&, const BlockStamp&) = default;
};

// A fresh number for stamps, unique in the process.
std::uint64_t next_block_stamp();

// The journal's blocks, oldest first. A deque, so pruning the oldest never
// moves the rest. Whatever can write a block takes it a new version: the
// non-const element access for that block, the non-const iterators for every
// block (in one step, by an epoch). So a cache keyed by stamps sees every
// change without comparing text; read through a const list to keep stamps,
// and write through `write_if` to stamp only the blocks written. A body that
// only grows at its end (`append_body`) keeps its `grown_since` version, so a
// scan of it can go on from where it stopped. Lookups by id go through an
// index kept with the list.
class BlockList {
  using Items = std::deque<Block>;

 public:
  using value_type = Block;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Block&;
  using const_reference = const Block&;
  using iterator = Items::iterator;
  using const_iterator = Items::const_iterator;
  using reverse_iterator = Items::reverse_iterator;
  using const_reverse_iterator = Items::const_reverse_iterator;

  BlockList() = default;
  BlockList(std::initializer_list<Block> blocks) {
    for (const Block& b : blocks) push_back(b);
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  const Block& operator[](std::size_t i) const { return items_[i]; }
  Block& operator[](std::size_t i) {
    touch(i);
    return items_[i];
  }
  const Block& front() const { return items_.front(); }
  Block& front() { return (*this)[0]; }
  const Block& back() const { return items_.back(); }
  Block& back() { return (*this)[size() - 1]; }

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const_iterator cbegin() const { return items_.cbegin(); }
  const_iterator cend() const { return items_.cend(); }
  const_reverse_iterator rbegin() const { return items_.rbegin(); }
  const_reverse_iterator rend() const { return items_.rend(); }
  iterator begin() { return touch_all(), items_.begin(); }
  iterator end() { return touch_all(), items_.end(); }
  reverse_iterator rbegin() { return touch_all(), items_.rbegin(); }
  reverse_iterator rend() { return touch_all(), items_.rend(); }

  // The index of the oldest block with `id`.
  std::optional<std::size_t> find(std::string_view id) const { return ids_.find(id, items_); }

  // Appends `more` to block i's body, bounded as every write: a new version,
  // and unless older text went, the same `grown_since`.
  void append_body(std::size_t i, std::string_view more) {
    Stamp& s = stamps_[i];
    s.version = next_block_stamp();
    if (append_bounded(items_[i].body, more)) s.grown = s.version;
  }

  // Calls `write` on the blocks passing `pred` (which reads them): only
  // those take new versions.
  template <typename Pred, typename Write>
  void write_if(Pred pred, Write write) {
    for (std::size_t i = 0; i < size(); ++i) {
      if (pred(std::as_const(items_[i]))) write((*this)[i]);
    }
  }

  // Every block comes in bounded; one changed in place is bounded by its writer.
  void push_back(Block b) {
    bound_block_text(b.body);
    ids_.inserted(b.id, size());
    items_.push_back(std::move(b));
    stamps_.push_back(fresh());
  }
  template <typename... Args>
  Block& emplace_back(Args&&... args) {
    Block& b = items_.emplace_back(std::forward<Args>(args)...);
    bound_block_text(b.body);
    stamps_.push_back(fresh());
    ids_.inserted(b.id, size() - 1);
    ids_.written(size() - 1, items_);
    return b;
  }
  void pop_back() {
    ids_.erased(size() - 1, size());
    items_.pop_back();
    stamps_.pop_back();
  }
  void clear() {
    ids_.erased(0, size());
    items_.clear();
    stamps_.clear();
  }
  void resize(std::size_t n) {
    while (size() > n) pop_back();
    while (size() < n) push_back(Block{});
  }
  iterator insert(const_iterator at, Block b) {
    bound_block_text(b.body);
    const auto k = at - items_.cbegin();
    ids_.inserted(b.id, static_cast<std::size_t>(k));
    stamps_.insert(stamps_.cbegin() + k, fresh());
    return items_.insert(at, std::move(b));
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator from, const_iterator to) {
    const auto a = from - items_.cbegin();
    const auto b = to - items_.cbegin();
    ids_.erased(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    stamps_.erase(stamps_.cbegin() + a, stamps_.cbegin() + b);
    return items_.erase(from, to);
  }
  // Drops the blocks passing `pred`; how many went.
  template <typename Pred>
  std::size_t erase_if(Pred pred) {
    std::vector<std::size_t> gone;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size(); ++i) {
      if (pred(std::as_const(items_[i]))) {
        gone.push_back(i);
        continue;
      }
      if (kept != i) {
        items_[kept] = std::move(items_[i]);
        stamps_[kept] = stamps_[i];
      }
      ++kept;
    }
    if (gone.empty()) return 0;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
    stamps_.erase(stamps_.begin() + static_cast<std::ptrdiff_t>(kept), stamps_.end());
    ids_.erased(gone);
    return gone.size();
  }

  // The stamp of block i as it is now.
  BlockStamp stamp(std::size_t i) const { return {stamps_[i].uid, std::max(stamps_[i].version, epoch_)}; }
  // The version since which block i's body has only grown at its end: the
  // body as it was then is still the start of it.
  std::uint64_t grown_since(std::size_t i) const { return std::max(stamps_[i].grown, epoch_); }

  friend bool operator==(const BlockList& a, const BlockList& b) { return a.items_ == b.items_; }

 private:
  struct Stamp {
    std::uint64_t uid = 0;
    std::uint64_t version = 0;
    std::uint64_t grown = 0;  // the body has only grown at its end since this version
  };
  static Stamp fresh() {
    const std::uint64_t n = next_block_stamp();
    return {n, n, n};
  }
  void touch(std::size_t i) {
    stamps_[i].version = stamps_[i].grown = next_block_stamp();
    ids_.written(i, items_);
  }
  void touch_all() {
    epoch_ = next_block_stamp();
    ids_.reset();
  }

  Items items_;
  std::deque<Stamp> stamps_;
  std::uint64_t epoch_ = 0;  // every block's version is at least this
  BlockIds ids_;
};

// Braille spinner frames, in drawing order.
inline constexpr std::string_view SPINNER_FRAMES[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
// Braille spinner frame for a frame counter.
std::string_view spinner_glyph(std::uint64_t frame);

}  // namespace model
