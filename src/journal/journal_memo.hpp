#pragma once
// Per-block results worked out from block text, kept between frames: a
// block's prepared body and densified title are worked out again only when
// the text they come from changed. Each is found by block id and checked
// against the text it was made from, so a kept value always equals a fresh
// one. What is worked out from a block's whole body (its line count, its
// lines as a tool shows them) is found by the block's stamp instead, so a
// frame asking again pays nothing for the body's length. The scan of a
// reasoning span for its peek and the character count of a streaming text
// are found by the block's stamp and go on from where they stopped while the
// block's text only grew. What was not asked for between two sweeps is
// dropped at the second, so the memo is bounded by the journal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "journal/thinking_peek.hpp"
#include "model/block.hpp"

namespace journal_memo {

// A body as the journal shows it.
struct PreparedBody {
  std::vector<std::string> lines;  // `render::prepare_body_lines` of the text
  std::size_t source_lines = 0;    // lines of the text itself
};

// What is worked out from a block's whole body, once per version of it.
struct BodyFacts {
  std::size_t lines = 0;  // `strings::line_count` of the body
  // Left to the caller to work out, once per version:
  std::optional<std::size_t> trimmed_lines;               // of the body trimmed of white space
  std::optional<bool> worth_chip;                         // `AppModel::body_worth_expand_chip`
  std::optional<bool> diff_like;                          // `journal_format::has_diff_like_line`
  std::optional<std::vector<std::string>> head_and_tail;  // a command's first and last lines
  std::optional<bool> polluted_goal;                      // `AppModel::user_block_is_polluted_goal`
  std::optional<std::string> intent;                      // `AppModel::intent_scan_text` of a prompt
  std::size_t prepared_budget = 0;
  std::optional<PreparedBody> prepared;
};

class JournalMemo {
 public:
  // The facts of `body`, the body of the block stamped `stamp`.
  BodyFacts& body_facts(model::BlockStamp stamp, std::string_view body);
  // The prepared `body` of the block stamped `stamp`, with `budget`.
  const PreparedBody& prepared(model::BlockStamp stamp, std::string_view body, std::size_t budget);
  // The prepared body of `text` with `budget`, as block `id` last had it
  // when the text and budget are the same.
  const PreparedBody& prepared(std::string_view id, std::string_view text, std::size_t budget);
  // `journal_format::densify_tool_label` of block `id`'s title.
  const std::string& dense(std::string_view id, std::string_view title);
  // The newest `n` kept lines of the reasoning `text` of the block with
  // stamp uid `uid`, whose text has only grown at its end since version
  // `grown_since` (`model::BlockList::grown_since`).
  std::vector<std::string_view> thinking_peek(std::uint64_t uid, std::uint64_t grown_since, std::string_view text,
                                              std::size_t n);
  // `utf8::char_count` of `text`, the body of the block with stamp uid `uid`,
  // whose text has only grown at its end since version `grown_since`.
  std::size_t char_count(std::uint64_t uid, std::uint64_t grown_since, std::string_view text);
  // Drops what was not asked for since the last sweep.
  void sweep();
  // Values held.
  std::size_t size() const {
    return prepared_.size() + dense_.size() + peeks_.size() + counts_.size() + bodies_.size();
  }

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

  struct PeekSlot {
    std::uint64_t grown_since = 0;
    thinking_peek::Scan scan;
    bool used = false;
  };

  struct CountSlot {
    std::uint64_t grown_since = 0;
    std::size_t counted = 0;  // bytes whose characters are in `chars`: a character boundary
    std::size_t chars = 0;
    bool used = false;
  };

  struct BodySlot {
    std::uint64_t version = 0;
    BodyFacts facts;
    bool made = false;
    bool used = false;
  };

  Map<PreparedBody> prepared_;
  Map<std::string> dense_;
  std::unordered_map<std::uint64_t, PeekSlot> peeks_;
  std::unordered_map<std::uint64_t, CountSlot> counts_;
  std::unordered_map<std::uint64_t, BodySlot> bodies_;
};

}  // namespace journal_memo
