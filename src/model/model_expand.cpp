// Expand chips: which folded blocks offer one, the primary answer that never
// does, the focus neighbourhood, and the n-th newest answer.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"
#include "model/model.hpp"

namespace model {
bool AppModel::body_worth_expand_chip(std::string_view body) {
  const std::string_view t = utf8::trim(body);
  if (t.empty()) return false;
  if (strings::starts_with_any(
          t, {"Todos have been modified", "Ensure that you continue", "Please proceed with the current tasks"}) ||
      strings::contains(t, "Todos have been modified successfully"))
    return false;
  if (strings::line_count(t) >= 2) return true;
  const std::string one = utf8::ascii_lower(utf8::trim(t));
  if (strings::equals_any(one, {"ok", "{}", "[]", "done", "null", "true", "false", "success", "completed"}))
    return false;
  if (one.starts_with('{') && utf8::char_count(one) < 48) return false;
  return utf8::char_count(t) >= 72;
}

bool AppModel::block_has_expandable_body(std::size_t index) const {
  const Block* b = block_at(index);
  if (!b) return false;
  if (index == selected && selected_is_verb_group_anchor() && !expanded_groups.contains(b->id)) return true;
  // An unfolded command the selection has left shows its head and tail:
  // selecting it again shows the lines between.
  if (b->kind == BlockKind::Tool && expanded_blocks.contains(b->id) && !density_verbose &&
      !(journal_focus && index == selected) &&
      journal_format::shows_head_and_tail(*b, journal_memo.dense(b->id, b->title)))
    return journal_memo.body_facts(blocks.stamp(index), b->body).lines >
           journal_format::kRunHeadLines + journal_format::kRunTailLines;
  // A tool's output folds under its spine row and opens on request.
  if (utf8::trim(b->body).empty() || density_verbose || expanded_blocks.contains(b->id) ||
      (b->kind != BlockKind::Tool && journal_format::is_spine_only_block(*b)))
    return false;

  const bool live_or_ok = b->state == 2 || b->state % 2 == 1;
  switch (b->kind) {
    case BlockKind::Assistant:
      return strings::line_count(b->body) > 1 && !block_near_focus(index) && !is_primary_assistant(index);
    case BlockKind::Thinking:
      return false;
    case BlockKind::Tool: {
      // Output hidden under its row unfolds; a peek unfolds when it left
      // lines out that unfolding shows.
      const std::string& dense = journal_memo.dense(b->id, b->title);
      if (journal_format::dense::spine_only(*b, dense)) {
        journal_memo::BodyFacts& facts = journal_memo.body_facts(blocks.stamp(index), b->body);
        if (!facts.worth_chip) facts.worth_chip = body_worth_expand_chip(b->body);
        return *facts.worth_chip;
      }
      journal_memo::BodyFacts& facts = journal_memo.body_facts(blocks.stamp(index), b->body);
      if (!facts.diff_like) facts.diff_like = journal_format::has_diff_like_line(b->body);
      const std::optional<std::size_t> peek =
          journal_format::folded_tool_peek(*b, dense, journal_format::is_edit_like_tool(*b, dense, *facts.diff_like));
      return peek && *peek < journal_format::kOpenBodyLines && facts.lines > *peek;
    }
    case BlockKind::Verify:
      return b->collapsed && live_or_ok && body_worth_expand_chip(b->body);
    case BlockKind::Outcome:
      return !live_or_ok && b->collapsed && body_worth_expand_chip(b->body);
    case BlockKind::System:
      if (b->id.starts_with("absorb-")) return strings::line_count(b->body) >= 5;
      if (!live_or_ok) return true;
      if (b->collapsed) return body_worth_expand_chip(b->body);
      // An open notice shows a peek of its body; recaps and the progress
      // card have rows of their own.
      return b->id != TURN_PROGRESS_ID && !model_journal_content::is_recap_block(*b) &&
             journal_format::notice_body_lines(*b).size() > journal_format::kNoticePeekLines;
    case BlockKind::User:
    case BlockKind::Permission:
      return b->collapsed && body_worth_expand_chip(b->body);
  }
  return false;
}

bool AppModel::block_near_focus(std::size_t index) const {
  if (const Block* b = block_at(index); b && expanded_blocks.contains(b->id)) return true;
  const std::size_t n = blocks.size();
  if (index + 8 >= n) return true;
  const std::size_t focus = n == 0 ? 0 : std::min(selected, n - 1);
  return (index > focus ? index - focus : focus - index) <= 8;
}

bool AppModel::is_primary_assistant(std::size_t index) const {
  // From the newest block back: a prompt before any answer means none is primary.
  for (std::size_t j = blocks.size(); j-- > 0;) {
    const Block& b = blocks[j];
    if (b.kind == BlockKind::User) return false;
    if (b.kind == BlockKind::Assistant && !utf8::trim(b.body).empty()) return j == index;
  }
  return false;
}

std::optional<std::string> AppModel::nth_assistant_text(std::size_t n) const {
  if (n == 0) return std::nullopt;
  for (std::size_t j = blocks.size(); j-- > 0;) {
    if (blocks[j].kind != BlockKind::Assistant || --n > 0) continue;
    std::string_view text = utf8::trim(blocks[j].body);
    if (text.empty()) text = utf8::trim(blocks[j].title);
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace model
