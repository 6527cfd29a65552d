#pragma once
// What a walk over the journal's blocks reads of the model besides the
// blocks and the selection, tail and turn around them: spans of the render
// list kept from a walk under other settings are walked again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace model {
struct AppModel;
}

namespace journal_walk_key {

struct WalkKey {
  bool tier_filter = false;
  bool density_verbose = false;
  bool focused = false;  // the focused density preset
  bool journal_focus = false;
  bool running = false;
  bool thinking = false;
  bool show_thinking = false;
  bool show_timestamps = false;
  bool compact_view = false;  // compact or minimal
  std::uint16_t width = 0;
  std::string locale;
  std::unordered_set<std::string> expanded_blocks;
  std::unordered_set<std::string> expanded_groups;

  static WalkKey of(const model::AppModel& m);
  friend bool operator==(const WalkKey&, const WalkKey&) = default;
};

// What a sub-agent's card reads of the task rows and the clock: each row's
// token count and the elapsed time as the card writes it.
struct TaskClock {
  struct Row {
    std::string id;
    std::optional<std::uint64_t> tokens;
    std::string elapsed;
    friend bool operator==(const Row&, const Row&) = default;
  };
  std::vector<Row> rows;

  static TaskClock of(const model::AppModel& m);
  // The ids whose row differs from, or is missing in, `other`, and the ids
  // of `other` missing here.
  std::unordered_set<std::string> moved_since(const TaskClock& other) const;
  friend bool operator==(const TaskClock&, const TaskClock&) = default;
};

// What the walk of the newest span reads around its blocks: the journal's
// length (the tail and the current turn end with it), the selection, the
// sticky prompt, the page-flip pin and the blocks' first-seen times.
struct AroundKey {
  std::size_t blocks = 0;
  std::size_t selected = 0;
  std::optional<std::size_t> sticky;
  std::optional<std::string> pin;
  std::size_t first_seen = 0;

  static AroundKey of(const model::AppModel& m);
  friend bool operator==(const AroundKey&, const AroundKey&) = default;
};

}  // namespace journal_walk_key
