#pragma once
// Per-block results of the render-list walk kept between walks: a block's
// prepared body and densified title are worked out again only when the text
// they come from changed. Each is found by block id and checked against the
// text it was made from, so a kept value always equals a fresh one. What a
// walk did not ask for is dropped at its end, so the memo is bounded by the
// journal.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace journal_memo {

// A body as the journal shows it.
struct PreparedBody {
  std::vector<std::string> lines;  // `render::prepare_body_lines` of the text
  std::size_t source_lines = 0;    // lines of the text itself
};

class JournalMemo {
 public:
  // The prepared body of `text` with `budget`, as block `id` last had it
  // when the text and budget are the same.
  const PreparedBody& prepared(std::string_view id, std::string_view text, std::size_t budget);
  // `journal_format::densify_tool_label` of block `id`'s title.
  const std::string& dense(std::string_view id, std::string_view title);
  // Drops what was not asked for since the last sweep.
  void sweep();
  // Values held.
  std::size_t size() const { return prepared_.size() + dense_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename Value>
  struct Slot {
    std::string text;
    std::size_t budget = 0;
    Value value;
    bool made = false;
    bool used = false;
  };
  template <typename Value>
  using Map = std::unordered_map<std::string, Slot<Value>, Hash, std::equal_to<>>;

  Map<PreparedBody> prepared_;
  Map<std::string> dense_;
};

}  // namespace journal_memo
