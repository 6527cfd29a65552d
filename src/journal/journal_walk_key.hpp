#pragma once
// What a walk over the journal's blocks reads of the model besides the
// blocks and the selection, tail and turn around them: spans of the render
// list kept from a walk under other settings are walked again.

#include <cstdint>
#include <string>
#include <unordered_set>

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

}  // namespace journal_walk_key
