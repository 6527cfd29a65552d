// The journal render list: the walk over the blocks (visibility, groups,
// per-kind entries, spacer rows) and the clock stamp of user and assistant
// rows.

#include <algorithm>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "a2p/a2p_outcome.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"
#include "scrollback/types.hpp"

namespace model_journal_content {
namespace {

using Kind = JournalContent::Kind;
using model::Block;
using model::BlockKind;
using scrollback::content::ToolFamily;

// The first `limit` lines of a body, after `out`'s own lines.
std::vector<std::string> with_body_lines(std::vector<std::string> out, std::string_view body, std::size_t limit) {
  std::size_t taken = 0;
  for (std::string_view line : strings::split_lines(body)) {
    // The limit counts body lines only. A permission row with limit 12 can therefore hold 13
    // lines, its title included.
    if (taken++ == limit) break;
    out.emplace_back(line);
  }
  return out;
}

// Spacer before thinking, agent cards, tool rows and the progress card.
void spacing_rule(Entries& out) {
  // Looks at the last entry pushed, not at the previous block, so hidden blocks leave no gap and
  // tool rows in sequence stay together. Nothing is put before the first entry.
  if (out.empty()) return;
  const JournalContent& last = out.back();
  if (last.kind == Kind::Assistant || (last.kind == Kind::System && !last.recap))
    out.push_back(JournalContent::spacer());
}

std::vector<journal_format::GroupMember> member_blocks(const Walk& w, const std::vector<std::size_t>& indices) {
  std::vector<journal_format::GroupMember> out;
  out.reserve(indices.size());
  for (std::size_t i : indices) {
    if (const Block* b = w.m.block_at(i)) out.push_back({b, w.dense_at(i)});
  }
  return out;
}

// What push_group needs to draw one rolled-up run. `count` repeats the number of indices, and
// `members.end` is the first block after the group, where the walk goes on.
struct Group {
  ToolFamily family = ToolFamily::Other;
  bool live = false;
  bool soft = false;
  std::string label;
  std::size_t count = 0;
  Members members;
};

void push_group(const Walk& w, Entries& out, std::size_t i, Group g) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.kind = Kind::GroupHead;
  e.family = g.family;
  e.live = g.live;
  // Tests the whole range up to the group's end, so a cursor on a block in between counts as
  // inside even if that block is not among the indices.
  e.selection_inside = m.journal_focus && m.selected >= i && m.selected < g.members.end;
  e.expanded = group_is_expanded(m, i, e.selection_inside);
  e.block = i;
  e.member_count = g.count;
  e.head = std::move(g.label);
  // Both flags are copied out because the entry is moved into the list before they are used.
  const bool expanded = e.expanded;
  const bool inside = e.selection_inside;
  out.push_back(std::move(e));
  if (expanded) {
    // An expanded group is followed by its members. A folded one gets a hint only while it is
    // live, holds the selection, the density is focused and it has other than two members; five
    // members read "+4 more".
    push_group_members(w, out, g.members.indices, g.live, g.soft);
  } else if (g.live && inside && w.focused && g.count != 2) {
    JournalContent hint;
    hint.kind = Kind::System;
    hint.block = i;
    hint.lines.push_back("+" + std::to_string(g.count - 1) + " more · › expand");
    out.push_back(std::move(hint));
  }
}

Members run_members(std::size_t start, std::size_t end) {
  Members g{{}, end};
  for (std::size_t k = start; k < end; ++k) g.indices.push_back(k);
  return g;
}

// A run of blocks passing a test on the block and its densified title.
template <typename Test>
std::pair<bool, std::size_t> run(const Walk& w, std::size_t start, Test test) {
  return take_while_group(w.m, start, [&](std::size_t k) { return test(w.m.blocks[k], w.dense_at(k)); });
}

// The group tests in their order; the end of the pushed group, or none.
std::optional<std::size_t> try_groups(const Walk& w, Entries& out, std::size_t i) {
  // The first test that pushes a group wins, so their order decides where a block fitting several
  // goes. Without a group nothing has been pushed, and the caller can draw the block as a single
  // row.
  const model::AppModel& m = w.m;
  const Block& b = m.blocks[i];

  // No member count is asked for here, unlike the groups below, and the row takes the title of the
  // last block in the run, the newest state of the list.
  if (auto [ok, end] = run(w, i, journal_format::dense::groupable_todos); ok) {
    push_tool_group(w, out, i, end, w.dense_at(end - 1), false);
    return end;
  }
  // Applies only while a turn runs. With fewer than two members it falls through, and the block
  // still gets the settled test next.
  if (m.running && journal_format::dense::groupable_explore_live(b, w.dense_at(i))) {
    Members g = collect_explore_live(w, i, w.focused);
    if (g.indices.size() >= 2) {
      // The end, the count and the label are taken from `g` before it is moved into the group.
      const std::size_t end = g.end;
      const std::size_t k = g.indices.size();
      std::string label =
          std::string(w.spinner) + " " + journal_format::explore_group_label_live(member_blocks(w, g.indices)) + "…";
      push_group(w, out, i, {ToolFamily::Search, true, false, std::move(label), k, std::move(g)});
      return end;
    }
  }
  if (journal_format::dense::groupable_explore(b, w.dense_at(i))) {
    Members g = collect_explore_settled(w, i, w.focused);
    if (g.indices.size() >= 2) {
      const std::size_t end = g.end;
      const std::size_t k = g.indices.size();
      std::string label = "◇ " + journal_format::explore_group_label(member_blocks(w, g.indices));
      // In focused density five members add "+3 more"; two members add nothing, since the
      // remainder would be 0.
      if (w.focused && k != 2) label += " · +" + std::to_string(k - 2) + " more";
      push_group(w, out, i, {ToolFamily::Search, false, false, std::move(label), k, std::move(g)});
      return end;
    }
  }
  if (auto [ok, end] = run(w, i, journal_format::dense::groupable_soft_fail); ok && end - i >= 2) {
    Members g = run_members(i, end);
    std::string label = "● " + journal_format::soft_fail_group_label(member_blocks(w, g.indices));
    push_group(w, out, i, {ToolFamily::Run, false, true, std::move(label), end - i, std::move(g)});
    return end;
  }
  if (journal_format::dense::groupable_edit(b, w.dense_at(i))) {
    Members g = collect_edits(w, i);
    // Edits roll up only once a later prompt closed their turn.
    bool keep = w.last_user && g.indices.back() <= *w.last_user;
    // While a turn runs, one member in state 2 keeps the whole batch as single rows.
    if (keep && m.running) {
      for (std::size_t k : g.indices) keep = keep && m.blocks[k].state != 2;
    }
    if (keep && g.indices.size() >= 2) {
      const std::size_t end = g.end;
      const std::size_t k = g.indices.size();
      std::string label = "◆ " + journal_format::edit_group_label(member_blocks(w, g.indices));
      push_group(w, out, i, {ToolFamily::Edit, false, false, std::move(label), k, std::move(g)});
      return end;
    }
  }
  if (auto [ok, end] = run(w, i, journal_format::dense::groupable_process); ok && end - i >= 2) {
    Members g = run_members(i, end);
    std::string label = "◇ " + journal_format::process_group_label(member_blocks(w, g.indices));
    push_group(w, out, i, {ToolFamily::Integration, false, false, std::move(label), end - i, std::move(g)});
    return end;
  }
  if (auto [ok, end] = run(w, i, journal_format::dense::groupable_verify); ok && end - i >= 2) {
    std::string label = "◇ " + std::to_string(end - i) + " checks passed";
    push_group(w, out, i, {ToolFamily::Other, false, false, std::move(label), end - i, run_members(i, end)});
    return end;
  }
  return std::nullopt;
}

void push_recap(const Walk& w, Entries& out, std::size_t i, const Block& b, bool selected) {
  const model::AppModel& m = w.m;
  // A recap is set off from whatever precedes it, where spacing_rule would add a spacer after only
  // some kinds.
  if (!out.empty()) out.push_back(JournalContent::spacer());
  JournalContent e;
  e.kind = Kind::System;
  e.selected = selected;
  e.recap = true;
  e.block = i;
  e.lines.push_back(m.stamp_module_spine(i, b.title));
  if (!utf8::trim(b.body).empty()) {
    // Eight columns come off the model's width, with a floor of 40: a width of 100 gives 92, one
    // of 30 gives 40. The test before the subtraction keeps a width below 8 from turning into a
    // huge unsigned number.
    const std::size_t width = std::max<std::size_t>(40, m.width > 8 ? m.width - 8 : 0);
    std::vector<std::string> lines =
        a2p_outcome::format_recap_display_lines(b.body, width, selected || m.density_verbose ? 32 : 16);
    std::move(lines.begin(), lines.end(), std::back_inserter(e.lines));
  }
  out.push_back(std::move(e));
}

}  // namespace

// Prepares what the walk of blocks `first` up to, not including, `to` looks up repeatedly. The
// range must lie within the journal and must not be reversed, since its length is an unsigned
// difference.
Walk::Walk(const model::AppModel& model, std::size_t first, std::size_t to)
    : m(model), focused(model.is_density_focused()), spinner(model::spinner_glyph(model.anim_tick)), from(first) {
  dense.resize(to - from);
  for (std::size_t j = from; j < to; ++j) {
    const Block& b = m.blocks[j];
    // Stored by offset from `from`, so a short span needs no table for the whole journal. Kinds
    // other than Tool and Verify keep an empty title.
    if (b.kind == BlockKind::Tool || b.kind == BlockKind::Verify) dense[j - from] = m.journal_memo.dense(b.id, b.title);
  }
  // Runs back from the end of the journal, not of the range, so a walk of one span sees the same
  // newest prompt as a full walk. It stops at that prompt, so `latest_assistant` is set only for a
  // non-blank reply after it: with a prompt at 6, a reply at 7 and a blank one at 9, it is 7.
  for (std::size_t j = m.blocks.size(); j-- > 0;) {
    const Block& b = m.blocks[j];
    if (b.kind == BlockKind::User) {
      last_user = j;
      break;
    }
    if (b.kind == BlockKind::Assistant && !latest_assistant && !utf8::trim(b.body).empty()) latest_assistant = j;
  }
}

}  // namespace model_journal_content

namespace journal_walk_key {

// Equality compares just these fields, so a setting the walk newly reads has to be added here too;
// otherwise a kept span would outlive a change of it.
WalkKey WalkKey::of(const model::AppModel& m) {
  WalkKey k;
  k.tier_filter = m.tier_filter;
  k.density_verbose = m.density_verbose;
  k.focused = m.is_density_focused();
  k.journal_focus = m.journal_focus;
  k.running = m.running;
  k.thinking = m.route.thinking;
  k.show_thinking = m.show_thinking;
  k.show_timestamps = m.show_timestamps;
  // The two views are one flag because stamp_module_spine also reads them joined; switching from
  // one to the other leaves the key as it was.
  k.compact_view = m.compact || m.minimal;
  k.width = m.width;
  k.locale = m.locale;
  k.expanded_blocks = m.expanded_blocks;
  k.expanded_groups = m.expanded_groups;
  return k;
}

TaskClock TaskClock::of(const model::AppModel& m) {
  TaskClock k;
  // One reading of the clock serves all rows, so their elapsed times belong to the same moment.
  const model::Instant now = m.clock.now();
  k.rows.reserve(m.bg_tasks.size());
  for (const model_tasks::BgTaskChrome& t : m.bg_tasks) {
    // The elapsed time is kept as text, so a row counts as moved only when what the card would
    // write changes, not at each tick of the clock.
    k.rows.push_back({t.task_id, t.tokens, model_journal_content::task_elapsed(t, now)});
  }
  return k;
}

// Each id found in both lists is struck from `was`, so what is left at the end has disappeared.
// With a and b before, and a changed a and a new c now, the result is a, c and b.
std::unordered_set<std::string> TaskClock::moved_since(const TaskClock& other) const {
  // The keys are views into the rows of `other`, which outlives the map.
  std::unordered_map<std::string_view, const Row*> was;
  for (const Row& r : other.rows) was.emplace(r.id, &r);
  std::unordered_set<std::string> out;
  for (const Row& r : rows) {
    const auto it = was.find(r.id);
    if (it == was.end() || !(*it->second == r)) out.insert(r.id);
    if (it != was.end()) was.erase(it);
  }
  for (const auto& [id, row] : was) out.emplace(id);
  return out;
}

AroundKey AroundKey::of(const model::AppModel& m) {
  AroundKey k;
  k.blocks = m.blocks.size();
  k.selected = m.selected;
  k.sticky = m.sticky_user_block_index();
  k.pin = m.page_flip_pin;
  // The size of the map stands for its content, so a block stamped for the first time changes the
  // key.
  k.first_seen = m.block_first_seen.size();
  return k;
}

}  // namespace journal_walk_key

namespace model {

std::vector<scrollback::content::JournalContent> AppModel::journal_content() const {
  std::vector<scrollback::content::JournalContent> out = journal_content(0, blocks.size());
  // Sweeping belongs to the full walk, which has just asked for what it shows. After a walk of one
  // span it would drop the values of blocks outside that span.
  journal_memo.sweep();
  return out;
}

// Cuts the journal into adjoining spans that cover each block once, in order, and marks as settled
// those that nothing around them can change. An empty journal has no spans.
std::vector<scrollback::row_cache::Span> AppModel::journal_spans() const {
  const BlockList& bs = blocks;
  const std::size_t n = bs.size();
  std::vector<scrollback::row_cache::Span> spans;
  if (n == 0) return spans;
  // What the walk reads around a block besides the block: the blocks near
  // the selection (and the one after it), the newest blocks, the prompt of
  // the sticky header or the page-flip pin, and the current turn.
  const std::size_t focus = std::min(selected, n - 1);
  // With 100 blocks and the selection at 50, the near range is 42 to 59 and the tail starts at 91.
  // A span of blocks 60 to 79 is settled; one of 80 to 94 reaches into the tail and is not.
  const std::size_t near_lo = focus > 8 ? focus - 8 : 0;
  const std::size_t near_hi = focus + 9;
  const std::size_t tail = n > 9 ? n - 9 : 0;
  const std::optional<std::size_t> sticky = sticky_user_block_index();
  std::optional<std::size_t> pin;
  if (page_flip_pin) {
    // If the pinned block has left the journal, `pin` stays empty and holds no span back.
    for (std::size_t i = 0; i < n && !pin; ++i) {
      if (bs[i].id == *page_flip_pin) pin = i;
    }
  }
  // Here `end` is exclusive, so a span ending exactly at `near_lo` or `tail` has no block in that
  // range. The last span is never settled, as the current turn ends in it.
  auto close = [&](std::size_t first, std::size_t end, bool last) {
    auto inside = [&](std::optional<std::size_t> i) { return i && *i >= first && *i < end; };
    const bool settled = !last && end <= tail && (end <= near_lo || first > near_hi) && !inside(sticky) && !inside(pin);
    spans.push_back({first, end, settled});
  };
  // A span starts at each prompt that shows at every tier: groups and
  // spacing never reach across one.
  std::size_t first = 0;
  std::size_t i = 0;
  for (const Block& b : bs) {
    // The test on `i` avoids an empty span before a journal that opens with a prompt. Prompts of
    // tier 3 and up may be hidden, so they do not cut.
    if (i > 0 && b.kind == BlockKind::User && b.tier < 3) {
      close(first, i, false);
      first = i;
    }
    ++i;
  }
  close(first, n, true);
  return spans;
}

// Turns the blocks of the range into entries: the visibility test first, then the groups, then one
// case per kind. A reversed or empty range gives no entries.
std::vector<scrollback::content::JournalContent> AppModel::journal_content(std::size_t from, std::size_t to) const {
  using namespace model_journal_content;
  Entries out;
  if (from >= to) return out;
  const Walk w(*this, from, to);
  // Verbose density overrides the tier filter and also turns grouping off, so each block is drawn
  // as its own row.
  const bool all_tiers = !tier_filter || density_verbose;
  const bool grouping = (tier_filter || w.focused) && !density_verbose;
  out.reserve(blocks.size() + blocks.size() / 2);

  for (std::size_t i = from; i < to;) {
    const Block& b = blocks[i];
    // Thinking blocks pass whatever their tier, because should_show_thinking decides about them
    // below.
    if (!(b.tier < 3 || all_tiers || b.kind == BlockKind::Thinking || journal_format::is_tier0_visible(b))) {
      ++i;
      continue;
    }
    const bool selected = w.is_selected(i);
    if (grouping) {
      if (std::optional<std::size_t> end = try_groups(w, out, i)) {
        // Goes on after the group, so its members are not drawn a second time as single rows.
        i = *end;
        continue;
      }
    }
    // Builds the marker at the end of a row that can unfold, or nothing when there is no body to
    // show. It is a lambda so that only the kinds that use it pay for it.
    auto chip = [&]() -> std::string {
      if (!block_has_expandable_body(i)) return {};
      // `this->selected` is the model's index; the plain name is the local flag that hides it.
      if (b.kind != BlockKind::Tool || (i == this->selected && selected_is_verb_group_anchor())) return " ›";
      const std::string& dense = w.dense_at(i);
      // A shown peek, like the head and tail of an unfolded command, ends
      // in the marker that unfolds it.
      if (!journal_format::dense::spine_only(b, dense) || expanded_blocks.contains(b.id)) return {};
      // Output folded under its row says how long it is, unless the label
      // already does.
      if (journal_format::label_counts_lines(dense)) return " ›";
      journal_memo::BodyFacts& facts = journal_memo.body_facts(blocks.stamp(i), b.body);
      // Counted once per version of the body and kept in the memo, so redrawing a long output does
      // not trim and count it again. Twelve lines read " · 12 lines ›", a single one " · 1 line
      // ›".
      if (!facts.trimmed_lines) facts.trimmed_lines = strings::line_count(utf8::trim(b.body));
      const std::size_t n = *facts.trimmed_lines;
      return " · " + std::to_string(n) +
             (n == 1 ? t3(locale, " 行", " line", " 行") : t3(locale, " 行", " lines", " 行")) + " ›";
    };
    switch (b.kind) {
      case BlockKind::User:
        // Tests the block's index, not whether `out` is empty, so a span walked alone starts with
        // the same spacer it has in the full walk.
        if (i > 0) out.push_back(JournalContent::spacer());
        push_user(w, out, i, b, selected);
        break;
      case BlockKind::Assistant:
        push_assistant(w, out, i, b, i == this->selected, selected);
        break;
      case BlockKind::Thinking:
        if (should_show_thinking(*this, i, b)) {
          spacing_rule(out);
          push_thinking(w, out, i, b);
        }
        break;
      case BlockKind::Tool:
        spacing_rule(out);
        if (journal_format::dense::is_task(w.dense_at(i))) {
          // journal_cards builds its entries with the same call, so a card replaced in place
          // matches the one drawn here.
          out.push_back(push_task_tool(w, i, b, selected));
        } else {
          push_generic_tool_or_system(w, out, i, b, selected, chip());
        }
        break;
      case BlockKind::Verify: {
        JournalContent e;
        e.kind = JournalContent::Kind::Verify;
        e.state = b.state;
        e.selected = selected;
        e.block = i;
        e.head = stamp_module_spine(i, w.dense_at(i));
        // The body, at most 8 lines of it, shows when the row is selected, in verbose density, or
        // when the block is not collapsed.
        if (selected || density_verbose || !b.collapsed) {
          e.lines = with_body_lines({}, b.body, 8);
        }
        out.push_back(std::move(e));
        break;
      }
      case BlockKind::Outcome:
        push_outcome(w, out, i, b, selected, chip());
        break;
      case BlockKind::System:
        if (is_recap_block(b)) {
          push_recap(w, out, i, b, selected);
        } else if (b.id.starts_with("absorb-")) {
          push_absorb(w, out, i, b, selected, chip());
        } else if (b.id == TURN_PROGRESS_ID) {
          spacing_rule(out);
          JournalContent e;
          e.kind = JournalContent::Kind::System;
          e.selected = selected;
          e.block = i;
          e.lines = with_body_lines({b.title}, b.body, 6);
          out.push_back(std::move(e));
        } else {
          push_generic_tool_or_system(w, out, i, b, selected, {});
        }
        break;
      case BlockKind::Permission: {
        JournalContent e;
        e.kind = JournalContent::Kind::Permission;
        e.selected = selected;
        e.block = i;
        e.lines = with_body_lines({b.title}, b.body, 12);
        out.push_back(std::move(e));
        break;
      }
    }
    ++i;
  }
  return out;
}

// The result runs parallel to `at`: slot k belongs to block `at[k]`. It stays empty when the index
// is past the end, the id is not in `moved`, or the block is not a task tool, and the caller then
// has no new card for it.
std::vector<std::optional<scrollback::content::JournalContent>> AppModel::journal_cards(
    const std::vector<std::size_t>& at, const std::unordered_set<std::string>& moved) const {
  using namespace model_journal_content;
  std::vector<std::optional<JournalContent>> out(at.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    const std::size_t i = at[k];
    if (i >= blocks.size() || !moved.contains(blocks[i].id)) continue;
    // A walk of a single block, made only after the cheap tests have passed.
    const Walk w(*this, i, i + 1);
    const Block& b = blocks[i];
    if (b.kind == BlockKind::Tool && journal_format::dense::is_task(w.dense_at(i)))
      out[k] = push_task_tool(w, i, b, w.is_selected(i));
  }
  return out;
}

// Returns the text with the time the block was first seen, aligned to the right edge, or the text
// unchanged whenever a stamp is off, unknown or does not fit.
std::string AppModel::stamp_module_spine(std::size_t index, std::string text) const {
  if (!show_timestamps) return text;
  const Block* b = block_at(index);
  // Verify rows and recaps call this as well and get their text back as it was.
  if (!b || (b->kind != BlockKind::User && b->kind != BlockKind::Assistant)) return text;
  const auto seen = block_first_seen.find(b->id);
  if (seen == block_first_seen.end()) return text;

  // The budget is the row's content width as the journal lays it out, so the
  // stamp ends on the row's last column instead of wrapping.
  const scrollback::types::RenderCtx ctx =
      scrollback::types::journal_render_ctx(std::max<std::uint16_t>(width, 41), 0, compact || minimal);
  const std::size_t budget = scrollback::types::content_width(ctx.wrap_width, ctx.narrow);
  const std::size_t wt = selection::str_display_width(text);
  if (wt + 1 + 5 > budget) return text;  // no stamp is narrower than 5 columns

  const std::time_t t = std::chrono::system_clock::to_time_t(seen->second);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  const bool zh = locale_is_zh(locale);
  std::string stamp(buf, std::strftime(buf, sizeof buf, zh ? "%H:%M" : "%I:%M %p", &local));
  // The 12-hour clock pads the hour, so "09:05 AM" becomes "9:05 AM"; the 24-hour form keeps its
  // zero.
  if (!zh) stamp.erase(0, stamp.find_first_not_of('0'));
  const std::size_t ws = selection::str_display_width(stamp);
  if (ws + 6 > budget || wt + ws + 1 > budget) return text;
  // Widths are in display columns, not bytes, so wide characters still line up. With a budget of
  // 80, a text of 20 and "9:05 AM" at 7, 53 spaces put the stamp's end on column 80; the test
  // above ensures at least one space.
  text.append(budget - wt - ws, ' ');
  text += stamp;
  return text;
}

}  // namespace model
