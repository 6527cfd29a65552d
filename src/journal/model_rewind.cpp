// Carrying out a rewind: a prompt back into the draft, the local cut of the
// journal while the engine works, and the engine's result.

#include <algorithm>
#include <unordered_set>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

constexpr std::string_view kPromptOnlyStatus = "只重填输入框 · 日记未回滚 · Enter 重新发送";

bool blank(std::string_view s) { return utf8::trim(s).empty(); }

}  // namespace

// Returns false, with the draft, selection and status unchanged, when the index holds no user
// block or nothing is left after cleaning. With select off, the selection and tail following stay
// as they are.
bool AppModel::restore_user_block_to_prompt_ex(std::size_t index, bool select) {
  const Block* b = block_at(index);
  if (!b || b->kind != BlockKind::User) return false;
  std::string text = journal_format::strip_system_reminders(
      !blank(b->body) ? b->body : model_esc_rewind::strip_user_prompt_glyph(b->title));
  if (model_esc_rewind::is_esc_rewind_pollution(b->title, text)) {
    std::string kept;
    // Drops empty lines, lines starting with a bracket and lines naming the auto-continue marker
    // in any ASCII case. "[note]", "fix it", "" and "then test" become two lines, "fix it" and
    // "then test".
    for (std::string_view line : strings::split_lines(text)) {
      if (line.empty() || strings::contains(utf8::ascii_lower(line), "delivery-auto-continue") ||
          line.starts_with('['))
        continue;
      if (!kept.empty()) kept += '\n';
      kept += line;
    }
    text = std::move(kept);
  }
  const std::string_view trimmed = utf8::trim(text);
  if (trimmed.empty()) return false;
  set_input_full(std::string(trimmed));
  if (select) {
    selected = std::min(index, blocks.size() - 1);
    follow_tail = false;
    status = "prompt restored · edit & Enter to re-send";
  } else {
    status = std::string(kPromptOnlyStatus);
  }
  return true;
}

bool AppModel::restore_user_block_to_prompt(std::size_t index) { return restore_user_block_to_prompt_ex(index, true); }

// Refills the draft without cutting the journal. The picker is closed on each path, even when
// there is nothing to restore.
bool AppModel::apply_esc_rewind_prompt_only() {
  if (esc_rewind_cursor >= esc_rewind_items.size()) {
    close_esc_rewind();
    status = "no message selected";
    return false;
  }
  // A copy, since close_esc_rewind empties the list it comes from.
  const model_esc_rewind::EscRewindItem item = esc_rewind_items[esc_rewind_cursor];
  // Only the picked block itself: a pruned block must not restore whatever
  // now sits at its old index.
  if (const auto at = resolve_block_id(item.block_id, item.block_index);
      at && restore_user_block_to_prompt_ex(*at, false)) {
    close_esc_rewind();
    journal_focus = false;
    return true;
  }
  // The block is gone or gave no usable text, so the prompt saved with the picker item is used
  // instead.
  std::string text = journal_format::strip_system_reminders(item.prompt_text);
  close_esc_rewind();
  if (blank(text)) {
    status = "no message selected";
    return false;
  }
  set_input_full(std::move(text));
  journal_focus = false;
  status = std::string(kPromptOnlyStatus);
  return true;
}

// Keeps the first keep blocks and shows the result before the engine answers. With keep at 3 and 8
// blocks, indexes 0 to 2 stay and the snapshot holds all 8; a keep beyond the size cuts nothing.
void AppModel::apply_local_conversation_rewind_preview(std::size_t keep, std::string_view prompt_text) {
  // Must be taken before the cut: apply_esc_rewind_result needs the full list to undo it on
  // failure.
  rewind_snapshot = blocks;
  blocks.resize(std::min(keep, blocks.size()));

  last_outcome.reset();
  chrome_lines.clear();
  todo_lines.clear();
  todo_done = 0;
  todo_total = 0;
  parallel_flight_line.reset();
  running = false;
  route.thinking = false;
  turn_started_at.reset();
  last_activity_at.reset();
  turn_input_tokens.reset();
  turn_output_tokens.reset();
  carried_turn_tokens = 0;

  selected = blocks.empty() ? 0 : blocks.size() - 1;
  follow_tail = true;
  journal_scroll = 0;
  if (!blank(prompt_text)) {
    std::string text = journal_format::strip_system_reminders(prompt_text);
    if (!blank(text)) set_input_full(std::move(text));
  }
  journal_focus = false;
  // Text selections refer to content that has just been cut or replaced.
  journal_selection = {};
  prompt_selection = {};
  close_esc_rewind();
  status = "正在回滚会话… · 草稿已恢复 · 可编辑后 Enter";
}

void AppModel::close_esc_rewind() {
  esc_rewind_open = false;
  esc_rewind_items.clear();
  esc_rewind_cursor = 0;
  esc_rewind_confirm.reset();
  esc_pressed_at.reset();
}

// Ends the rewind begun by the local cut. Success discards the snapshot and makes the cut final;
// failure puts the snapshot back. The request id is cleared either way.
void AppModel::apply_esc_rewind_result(bool ok, std::optional<std::string> restored_prompt, bool truncated,
                                       std::optional<std::string> error) {
  rewind_request_id.reset();
  if (ok) {
    rewind_snapshot.reset();
    // Without truncation the conversation was not cut, so a running turn and the scroll position
    // are left alone.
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
    // A success can still carry an error text, which is added as a note.
    if (error && !error->empty()) status += " · note: " + *error;
    return;
  }
  if (rewind_snapshot) {
    // Undo the local cut, keeping whatever arrived after it.
    BlockList restored = std::move(*rewind_snapshot);
    rewind_snapshot.reset();
    // Blocks are matched by id and the snapshot's version wins. With a, b, c, d saved, a cut to a,
    // b and e arriving later, the result is a, b, c, d, e.
    std::unordered_set<std::string> known;
    for (const Block& b : restored) known.insert(b.id);
    for (Block& b : blocks)
      if (!known.contains(b.id)) restored.push_back(std::move(b));
    blocks = std::move(restored);
    // The old index belonged to the shortened list, so the selection moves to the end of the
    // restored one.
    selected = blocks.empty() ? 0 : blocks.size() - 1;
    follow_tail = true;
    journal_scroll = 0;
  }
  status = "rewind failed · " + (error && !error->empty() ? *error : std::string("unknown error"));
}

}  // namespace model
