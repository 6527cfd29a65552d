#include "journal/journal_memo.hpp"

#include "base/strings.hpp"
#include "journal/journal_format.hpp"
#include "render/render.hpp"

namespace journal_memo {
namespace {

// The slot of `id`, made fresh by `make` unless it was made from `text` and `budget`.
template <typename Map, typename Make>
const auto& lookup(Map& map, std::string_view id, std::string_view text, std::size_t budget, Make make) {
  auto it = map.find(id);
  if (it == map.end()) it = map.try_emplace(std::string(id)).first;
  auto& slot = it->second;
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

const std::string& JournalMemo::dense(std::string_view id, std::string_view title) {
  return lookup(dense_, id, title, 0, [&] { return journal_format::densify_tool_label(title); });
}

void JournalMemo::sweep() {
  auto drop_unused = [](auto& map) {
    std::erase_if(map, [](const auto& kv) { return !kv.second.used; });
    for (auto& kv : map) kv.second.used = false;
  };
  drop_unused(prepared_);
  drop_unused(dense_);
}

}  // namespace journal_memo
