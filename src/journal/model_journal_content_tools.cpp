// Tool, agent-card, outcome, absorbed-session and system entries of the
// journal render list.

#include <algorithm>
#include <chrono>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "journal/model_journal_content.hpp"
#include "render/render.hpp"

namespace model_journal_content {
namespace {

using Kind = JournalContent::Kind;
using model::Block;
using model::BlockKind;
using scrollback::content::ToolFamily;

}  // namespace

// Builds the entries for tools, sub-agent cards, outcomes, absorbed sessions and system notices.
// The builders share one pattern: a head or title line, then as much of the body as folding,
// selection and verbose density allow, then a marker with the count of hidden lines. Tool output
// also draws on the journal memo, which keeps prepared lines and costly facts about a body between
// frames. The agent card differs in that it is returned to the caller instead of being appended,
// and it completes its numbers from the background task table.
bool is_recap_block(const Block& b) {
  return b.id.starts_with("recap-") || strings::contains(b.title, "Recap") || strings::contains(b.title, "回顾");
}

void push_generic_tool_or_system(const Walk& w, Entries& out, std::size_t i, const Block& b, bool selected,
                                 std::string_view chip) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.selected = selected;
  e.block = i;

  // Anything that is not a tool becomes a System entry and returns early, so the rest of the
  // function may assume a tool block.
  if (b.kind != BlockKind::Tool) {
    e.kind = Kind::System;
    e.lines.push_back(b.title);
    const bool unfolded = m.expanded_blocks.contains(b.id) || m.density_verbose;
    if (unfolded || selected || !b.collapsed) {
      // A peek says how much more there is, and its chip unfolds the rest.
      const std::vector<std::string_view> body = journal_format::notice_body_lines(b);
      const std::size_t limit = unfolded ? journal_format::kOpenBodyLines : journal_format::kNoticePeekLines;
      for (std::size_t k = 0; k < body.size() && k < limit; ++k) e.lines.emplace_back(body[k]);
      if (body.size() > limit) e.lines.push_back(m.more_lines_tip(body.size() - limit, !unfolded));
    }
    out.push_back(std::move(e));
    return;
  }

  e.kind = Kind::Tool;
  // The label falls back from the densified title to the block's title, cut to 64 columns, and
  // then to "Tool", so the row is never just a glyph.
  std::string label = w.dense_at(i);
  if (utf8::trim(label).empty())
    label = utf8::trim(b.title).empty() ? std::string("Tool") : selection::truncate_to_display_width(b.title, 64);

  const std::optional<journal_format::ExploreKind> explore = journal_format::dense::explore_kind(w.dense_at(i));
  std::string display = label;
  std::optional<std::string> detail;
  // An exploring call is split in two: its head stays on the row, and its detail goes under it
  // further down.
  if (explore) {
    journal_format::ExploreCallParts parts = journal_format::explore_call_parts(label);
    display = std::move(parts.head);
    detail = std::move(parts.detail);
  }

  std::string_view glyph;
  // State 2 counts as live only while the model runs; otherwise the block takes the settled glyph
  // of the last branch. The ellipsis is added just when the text does not already end in one.
  if (b.state == 2 && m.running) {
    glyph = w.spinner;
    e.live = true;
    if (!display.ends_with("…") && !display.ends_with("...")) display += "…";
  } else if (b.state == 0) {
    glyph = "●";
    e.failed = true;
  } else {
    glyph = explore ? "◇" : "◆";
  }
  e.head = m.stamp_module_spine(i, std::string(glyph) + " " + display + std::string(chip));
  e.family = scrollback::content::classify_tool_family(b.title, w.dense_at(i));

  journal_memo::BodyFacts& body_facts = m.journal_memo.body_facts(m.blocks.stamp(i), b.body);
  // Searching the body for diff lines costs a pass over it, so the answer is kept in the memo
  // entry for this stamp and worked out when still unset.
  if (!body_facts.diff_like) body_facts.diff_like = journal_format::has_diff_like_line(b.body);
  const bool edit_like = journal_format::is_edit_like_tool(b, w.dense_at(i), *body_facts.diff_like);
  // Overrides the family derived from the titles, since the body may show an edit that the titles
  // do not.
  if (edit_like) e.family = ToolFamily::Edit;

  // Folded, the output shows its peek (or hides under the row) with a
  // marker whose chip unfolds the rest; unfolded or verbose it shows whole
  // up to a bound, and so does a shown peek while selected. An unfolded
  // command the selection has left keeps its first and last lines, where
  // its result and its error are.
  std::optional<std::size_t> limit = journal_format::folded_tool_peek(b, w.dense_at(i), edit_like);
  // Selecting a row widens a peek that is already there but does not open output that is hidden
  // entirely; that takes expansion or verbose density.
  if (!b.body.empty() && (m.expanded_blocks.contains(b.id) || m.density_verbose || (selected && limit)))
    limit = journal_format::kOpenBodyLines;
  if (limit && !selected && !m.density_verbose && journal_format::shows_head_and_tail(b, w.dense_at(i))) {
    // The cut is kept in the memo too, so later frames copy the stored lines instead of splitting
    // the body again.
    if (!body_facts.head_and_tail) {
      body_facts.head_and_tail =
          journal_format::head_tail_body_lines(b.body, journal_format::kRunHeadLines, journal_format::kRunTailLines);
    }
    e.lines = *body_facts.head_and_tail;
  } else if (limit) {
    const journal_memo::PreparedBody& prepared = m.journal_memo.prepared(m.blocks.stamp(i), b.body, *limit);
    e.lines = prepared.lines;
    const std::size_t total = prepared.source_lines;
    if (total > *limit) {
      // At the open bound there is nothing further to unfold, so the tip is asked for as not
      // expandable. Below it, a limit of 5 with 12 source lines gives "… +7 more ›".
      if (*limit >= journal_format::kOpenBodyLines) {
        e.lines.emplace_back(utf8::trim_start(m.more_lines_tip(total - *limit, false)));
      } else {
        e.lines.push_back("… +" + std::to_string(total - *limit) + " more ›");
      }
    }
  }

  // The detail goes first under the head, unless a shown line already contains it and it would
  // appear twice.
  if (detail && std::none_of(e.lines.begin(), e.lines.end(),
                             [&detail](const std::string& l) { return strings::contains(l, *detail); }))
    e.lines.insert(e.lines.begin(), "  └ " + *detail);

  // Dims successful, collapsed tools that precede the last User block; without such a block
  // nothing is muted.
  e.muted = !selected && b.state == 1 && b.collapsed && w.last_user && i < *w.last_user;
  out.push_back(std::move(e));
}

// A finished task is measured to its end, so its time stands still, while a running one is
// measured to now. A start later than the end would give a negative span, which is clamped to 0
// before the cast to unsigned.
std::string task_elapsed(const model_tasks::BgTaskChrome& task, model::Instant now) {
  const model::Instant end = task.ended_at.value_or(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - task.started_at).count();
  return classic_telemetry::format_duration_ms(ms > 0 ? static_cast<std::uint64_t>(ms) : 0);
}

JournalContent push_task_tool(const Walk& w, std::size_t i, const Block& b, bool selected) {
  const model::AppModel& m = w.m;
  const auto [card_head, tally] = classic_telemetry::parse_agent_card(w.dense_at(i));
  classic_telemetry::TallyBits bits = classic_telemetry::parse_tally_bits(tally);

  if (const model_tasks::BgTaskChrome* task = m.bg_tasks.find(b.id)) {
    // The card's own count wins unless it is absent or zero, and a zero from the task table is not
    // taken over either. The elapsed time is likewise filled in only when the card has none.
    if ((!bits.tokens || *bits.tokens == 0) && task->tokens && *task->tokens != 0) bits.tokens = task->tokens;
    if (bits.elapsed.empty()) bits.elapsed = task_elapsed(*task, m.clock.now());
  }

  const bool failed = b.state == 0;
  // Live needs state 2 and a running model. A card left in state 2 after the run gets the "●"
  // glyph and the done line.
  const bool live = !failed && b.state == 2 && m.running;
  // Whether a count is known travels separately from its value, because the 0 used for a missing
  // count would otherwise look like a real one.
  const bool show_tokens = bits.tokens.has_value();
  const std::uint64_t tokens = bits.tokens.value_or(0);

  JournalContent e;
  e.kind = Kind::Tool;
  e.family = ToolFamily::Task;
  e.clocked = true;
  e.live = live;
  e.failed = failed;
  e.selected = selected;
  e.block = i;
  e.head = std::string(live ? w.spinner : std::string_view("●")) + " " + card_head;
  if (live) {
    // A tally with nothing to report comes back empty, and the row then reads "Running…" without
    // empty brackets.
    const std::string t =
        classic_telemetry::format_turn_tally(bits.tool_uses, show_tokens, tokens, bits.elapsed, m.locale);
    e.lines.push_back(t.empty() ? std::string("  └ Running…") : "  └ Running (" + t + ")");
  } else {
    e.lines.push_back("  └ " + classic_telemetry::format_agent_done_line(bits.tool_uses, show_tokens, tokens,
                                                                         bits.elapsed, m.locale, failed));
  }
  return e;
}

void push_outcome(const Walk& w, Entries& out, std::size_t i, const Block& b, bool selected, std::string_view chip) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.kind = Kind::Outcome;
  // State 2 is passed on as 1, so the entry carries no separate running state.
  e.state = b.state == 2 ? 1 : b.state;
  e.selected = selected;
  e.block = i;
  e.head = m.stamp_module_spine(i, b.title) + std::string(chip);

  // A collapsed outcome in state 1 or 2 shows its head alone, without a marker, while one in state
  // 0 keeps its first 6 lines. Ten lines under a limit of 6 end in "… +4".
  std::size_t limit = 6;
  if (selected || m.density_verbose) {
    limit = 24;
  } else if (b.collapsed && (b.state == 2 || b.state == 1)) {
    limit = 0;
  }
  if (limit > 0) {
    const std::vector<std::string_view> lines = strings::split_lines(b.body);
    for (std::size_t k = 0; k < std::min(limit, lines.size()); ++k) e.lines.emplace_back(lines[k]);
    if (lines.size() > limit) e.lines.push_back("… +" + std::to_string(lines.size() - limit));
  }
  out.push_back(std::move(e));
}

void push_absorb(const Walk& w, Entries& out, std::size_t i, const Block& b, bool selected, std::string_view chip) {
  const model::AppModel& m = w.m;
  JournalContent e;
  e.kind = Kind::System;
  e.selected = selected;
  e.block = i;

  // The compact form is tried only while the block is neither expanded nor verbose. It may yield
  // nothing, and the body is then listed line by line.
  std::optional<std::vector<std::string>> compact;
  if (!m.expanded_blocks.contains(b.id) && !m.density_verbose)
    compact = journal_format::compact_foreign_handoff_lines(b);
  if (compact) {
    e.lines.push_back("◆ " + b.title + std::string(chip));
    std::move(compact->begin(), compact->end(), std::back_inserter(e.lines));
  } else {
    e.lines.push_back("◆ " + b.title);
    const std::vector<std::string_view> lines = strings::split_lines(b.body);
    // An unselected body of 50 lines shows 40 and a tip for the other 10.
    const std::size_t limit = selected || m.density_verbose ? 400 : 40;
    for (std::size_t k = 0; k < std::min(limit, lines.size()); ++k) e.lines.emplace_back(lines[k]);
    if (lines.size() > limit) e.lines.push_back(m.more_lines_tip(lines.size() - limit, true));
  }
  out.push_back(std::move(e));
}

}  // namespace model_journal_content
