// Settling a rewind the pager asked the engine for.

#include <unordered_set>

#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {

void AppModel::close_esc_rewind() {
  esc_rewind_open = false;
  esc_rewind_items.clear();
  esc_rewind_cursor = 0;
  esc_rewind_confirm.reset();
  esc_pressed_at.reset();
}

void AppModel::apply_esc_rewind_result(bool ok, std::optional<std::string> restored_prompt, bool truncated,
                                       std::optional<std::string> error) {
  rewind_request_id.reset();
  if (ok) {
    rewind_snapshot.reset();
    if (truncated) {
      last_outcome.reset();
      running = false;
      route.thinking = false;
      follow_tail = true;
    }
    if (restored_prompt && !utf8::trim(*restored_prompt).empty()) {
      std::string text = journal_format::strip_system_reminders(*restored_prompt);
      if (!utf8::trim(text).empty()) {
        set_input_full(std::move(text));
        journal_focus = false;
      }
    }
    close_esc_rewind();
    status = truncated ? "已回滚会话 · 编辑草稿后 Enter 从这里继续" : "代码已恢复 · 会话日记未改动";
    if (error && !error->empty()) status += " · note: " + *error;
    return;
  }
  if (rewind_snapshot) {
    // Undo the local cut, keeping whatever arrived after it.
    std::vector<Block> restored = std::move(*rewind_snapshot);
    rewind_snapshot.reset();
    std::unordered_set<std::string> known;
    for (const Block& b : restored) known.insert(b.id);
    for (Block& b : blocks)
      if (!known.contains(b.id)) restored.push_back(std::move(b));
    blocks = std::move(restored);
    selected = blocks.empty() ? 0 : blocks.size() - 1;
    follow_tail = true;
    journal_scroll = 0;
  }
  status = "rewind failed · " + (error && !error->empty() ? *error : std::string("unknown error"));
}

}  // namespace model
