/*
 * Hands out values computed from block text and recomputes one only when its key no longer
 * matches. Text-keyed calls go through lookup, which compares the kept text itself, while
 * stamp-keyed calls compare a uid and a version. Each call marks its slot used and sweep clears
 * the marks, so a returned reference holds until its slot is refreshed or a sweep drops it.
 */
#include "journal/journal_memo.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "render/render.hpp"

namespace journal_memo {
namespace {

// The slot of `id`, made fresh by `make` unless it was made from `text` and `budget`.
template <typename Map, typename Make>
const auto& lookup(Map& map, std::string_view id, std::string_view text, std::size_t budget, Make make) {
  // The map's transparent hash lets a string_view be searched for directly; a string is built only
  // for a new id.
  auto it = map.find(id);
  if (it == map.end()) it = map.try_emplace(std::string(id)).first;
  auto& slot = it->second;
  // `made` tells a fresh slot from one computed for an empty text with budget 0, which would
  // otherwise match.
  if (!slot.made || slot.budget != budget || slot.text != text) {
    slot.text.assign(text);
    slot.budget = budget;
    slot.value = make();
    slot.made = true;
  }
  slot.used = true;
  return slot.value;
}

}  // namespace

const PreparedBody& JournalMemo::prepared(std::string_view id, std::string_view text, std::size_t budget) {
  return lookup(prepared_, id, text, budget, [&] {
    return PreparedBody{render::prepare_body_lines(text, budget), strings::line_count(text)};
  });
}

BodyFacts& JournalMemo::body_facts(model::BlockStamp stamp, std::string_view body) {
  BodySlot& slot = bodies_[stamp.uid];
  if (!slot.made || slot.version != stamp.version) {
    slot.version = stamp.version;
    slot.made = true;
    // Resetting the whole struct also clears the optionals that callers filled in for the older
    // version.
    slot.facts = BodyFacts{};
    slot.facts.lines = strings::line_count(body);
  }
  slot.used = true;
  return slot.facts;
}

const PreparedBody& JournalMemo::prepared(model::BlockStamp stamp, std::string_view body, std::size_t budget) {
  BodyFacts& f = body_facts(stamp, body);
  // A new budget redoes only the prepared lines; the other facts of this version stay.
  if (!f.prepared || f.prepared_budget != budget) {
    f.prepared = PreparedBody{render::prepare_body_lines(body, budget), f.lines};
    f.prepared_budget = budget;
  }
  return *f.prepared;
}

const std::string& JournalMemo::dense(std::string_view id, std::string_view title) {
  return lookup(dense_, id, title, 0, [&] { return journal_format::densify_tool_label(title); });
}

std::vector<std::string_view> JournalMemo::thinking_peek(std::uint64_t uid, std::uint64_t grown_since,
                                                         std::string_view text, std::size_t n) {
  PeekSlot& slot = peeks_[uid];
  if (slot.grown_since != grown_since || text.size() < slot.scan.size()) {
    slot.scan = thinking_peek::Scan();
    slot.grown_since = grown_since;
  }
  slot.scan.advance(text);
  slot.used = true;
  return slot.scan.last(text, n);
}

std::size_t JournalMemo::char_count(std::uint64_t uid, std::uint64_t grown_since, std::string_view text) {
  CountSlot& slot = counts_[uid];
  if (slot.grown_since != grown_since || text.size() < slot.counted) slot = CountSlot{grown_since, 0, 0, false};
  slot.used = true;
  // A character is decoded from at most four bytes: one that starts four
  // bytes or more before the end decodes the same whatever is appended, so
  // the count goes on from there next time; the rest is counted afresh.
  std::size_t i = slot.counted;
  while (i + 4 <= text.size()) {
    utf8::decode(text, i);
    ++slot.chars;
  }
  slot.counted = i;
  // With ten ASCII bytes the loop stops at byte 7 with seven characters kept, and the last three
  // are added here without being stored.
  return slot.chars + utf8::char_count(text.substr(i));
}

void JournalMemo::sweep() {
  auto drop_unused = [](auto& map) {
    std::erase_if(map, [](const auto& kv) { return !kv.second.used; });
    for (auto& kv : map) kv.second.used = false;
  };
  drop_unused(prepared_);
  drop_unused(dense_);
  drop_unused(peeks_);
  drop_unused(counts_);
  drop_unused(bodies_);
}

}  // namespace journal_memo
