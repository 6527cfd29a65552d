// Tool groups of the journal render list: member collection, the todo group
// row and the member rows of an expanded group.

#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"

namespace model_journal_content {
namespace {

using Kind = JournalContent::Kind;
using model::Block;
using model::BlockKind;

// Collects the blocks that form a tool group and writes the group's head and member rows. A
// collector takes the first block as given, so its caller must have tested it, then walks on until
// a block neither joins nor may be skipped. With focus, blocks explore 4, thinking 5, explore 6
// and assistant 7 give indices {4, 6} and end 7: skipped blocks lie inside the range without being
// members. The head row decides whether the member rows follow it.
template <typename Test>
Members collect_explore(const Walk& w, std::size_t start, bool focused, Test test) {
  Members out{{start}, start + 1};
  const std::size_t n = w.m.blocks.size();
  std::size_t i = start + 1;
  for (; i < n; ++i) {
    const Block& b = w.m.blocks[i];
    if (test(b, w.dense_at(i))) {
      out.indices.push_back(i);
    } else if (!(focused && b.kind == BlockKind::Thinking)) {
      break;
    }
  }
  out.end = i;
  return out;
}

}  // namespace

// An expanded group is remembered by the id of its first block, which stays valid when indices
// shift. A selection inside also opens the group, except in the focused preset.
bool group_is_expanded(const model::AppModel& m, std::size_t start, bool selection_inside) {
  if (const Block* b = m.block_at(start); b && !m.expanded_groups.empty() && m.expanded_groups.contains(b->id))
    return true;
  return selection_inside && !m.is_density_focused();
}

void push_group_members(const Walk& w, Entries& out, const std::vector<std::size_t>& members, bool live, bool soft) {
  for (std::size_t i : members) {
    const Block* b = w.m.block_at(i);
    if (!b) continue;
    JournalContent e;
    e.kind = Kind::Tool;
    const std::string& label = w.dense_at(i);
    e.head = live ? std::string(w.spinner) + " " + label : label;
    e.family = scrollback::content::classify_tool_family(e.head, label);
    e.live = live;
    // Soft marks every row of the group as failed, whatever the state of its own block.
    e.failed = soft || b->state == 0;
    e.muted = true;
    e.block = i;
    out.push_back(std::move(e));
  }
}

Members collect_explore_live(const Walk& w, std::size_t start, bool focused) {
  return collect_explore(w, start, focused, journal_format::dense::groupable_explore_live);
}

Members collect_explore_settled(const Walk& w, std::size_t start, bool focused) {
  return collect_explore(w, start, focused, journal_format::dense::groupable_explore);
}

// Successful edits join the group. Blocks that the rollup may skip do not end it, and those after
// the last edit still count towards end, so end can lie more than one past the last index.
Members collect_edits(const Walk& w, std::size_t start) {
  Members out{{start}, start + 1};
  const std::size_t n = w.m.blocks.size();
  std::size_t i = start + 1;
  for (; i < n; ++i) {
    const Block& b = w.m.blocks[i];
    if (b.kind == BlockKind::Tool && b.state == 1 && journal_format::dense::is_edit(w.dense_at(i))) {
      out.indices.push_back(i);
    } else if (!journal_format::dense::edit_rollup_skippable(b, w.dense_at(i))) {
      break;
    }
  }
  out.end = i;
  return out;
}

// Every block in [start, end) becomes a member, so the range must hold the group's blocks alone,
// and end must not be below start or the unsigned count wraps. For start 5 and end 8 the head ends
// in " · 3 updates" and the members are 5, 6 and 7.
void push_tool_group(const Walk& w, Entries& out, std::size_t start, std::size_t end, std::string label, bool live) {
  const model::AppModel& m = w.m;
  const std::size_t count = end - start;
  JournalContent e;
  e.kind = Kind::GroupHead;
  e.family = scrollback::content::ToolFamily::Other;
  e.live = live;
  e.selection_inside = m.journal_focus && m.selected >= start && m.selected < end;
  e.expanded = group_is_expanded(m, start, e.selection_inside);
  e.block = start;
  e.member_count = count;
  e.head = "◆ " + std::move(label);
  if (count >= 2) e.head += " · " + std::to_string(count) + " updates";
  // Kept aside because the entry is moved into the list before the member rows are added.
  const bool expanded = e.expanded;
  out.push_back(std::move(e));
  if (expanded) {
    std::vector<std::size_t> members(count);
    for (std::size_t k = 0; k < count; ++k) members[k] = start + k;
    push_group_members(w, out, members, live, false);
  }
}

}  // namespace model_journal_content
