// "outcome.turn": a light update, or the full end of a turn: settle the live
// blocks, place the Outcome block (and maybe a recap), store the last
// outcome for the chrome and leave the model idle for the next prompt.

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_outcome.hpp"
#include "a2p/a2p_outcome_parts.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "model/model_attention.hpp"

namespace a2p_outcome {
namespace {

using model::AppModel;
using model::Block;
using model::BlockKind;
using strings::contains_any;

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Both parts are at most 32 bits wide when added as 64-bit numbers, so the sum cannot wrap before
// it is capped. For example 4294967290 plus 10 gives 4294967295.
std::uint32_t add_saturating(std::uint32_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{a} + std::min<std::uint64_t>(b, kU32Max), kU32Max));
}

// No start time means no duration, which is different from a duration of 0. A start that lies
// ahead of the clock gives 0, because a negative count cast to unsigned would become enormous.
std::optional<std::uint64_t> turn_clock_ms(const AppModel& m) {
  if (!m.turn_started_at) return std::nullopt;
  const auto elapsed = m.clock.now() - *m.turn_started_at;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Searches from the end, so if two blocks shared an id the newer would be found. The index is
// lowered inside the test, which lets an unsigned counter stop cleanly at 0 and copes with an
// empty list.
std::optional<std::size_t> index_of(const AppModel& m, std::string_view id) {
  for (std::size_t i = m.blocks.size(); i-- > 0;)
    if (m.blocks[i].id == id) return i;
  return std::nullopt;
}

// Answers with a blank body are passed over, so the selection does not land on an empty block.
std::optional<std::size_t> newest_answer(const AppModel& m) {
  for (std::size_t i = m.blocks.size(); i-- > 0;)
    if (m.blocks[i].kind == BlockKind::Assistant && !utf8::trim(m.blocks[i].body).empty()) return i;
  return std::nullopt;
}

// Changes a few texts and ends nothing: the running flag, the turn clock and the counters stay as
// they are. Empty fields keep the stored value, and "none" does not clear an earlier blocker. The
// status takes the next step even if no outcome is stored yet.
void apply_light_update(AppModel& m, const OutcomePayload& p) {
  if (p.fold_prior_fail) scrub_prior_failure_chrome_for_clean_success(m);
  if (m.last_outcome) {
    if (!p.next.empty()) m.last_outcome->next = p.next;
    if (!p.blockers.empty() && p.blockers != "none") m.last_outcome->blockers = p.blockers;
  }
  if (!p.next.empty()) m.status = p.next;
}

// Blocks in state 2 are the live ones, and none may stay so after the turn. They become 1 if the
// turn ended ok without interruption, else 0. They are also collapsed, so fold_failed_tools, which
// looks only at open blocks, later passes over them.
void settle_live_blocks(AppModel& m, const OutcomeFacts& f) {
  const std::uint8_t state = f.ok && !f.interrupted ? 1 : 0;
  m.blocks.write_if(
      [](const Block& b) { return (b.kind == BlockKind::Tool || b.kind == BlockKind::Verify) && b.state == 2; },
      [state](Block& b) {
        b.state = state;
        b.collapsed = true;
      });
}

// Places (or replaces in place) the Outcome block; returns its id, or none
// when a clean turn had nothing worth a receipt.
std::optional<std::string> place_outcome_block(AppModel& m, const OutcomePayload& p, const OutcomeFacts& f,
                                               std::string title, const std::vector<std::string>& lines) {
  // An outcome with its own id takes the place of the two failure cards. The test on the id spares
  // the card that this very outcome is about to replace.
  if (!p.block_id.empty())
    a2p_blocks::remove_blocks_if(m, [&p](const Block& b) {
      return (b.id == "context-overflow-halt" || b.id == "api-fail-turn") && b.id != p.block_id;
    });
  // An earlier block under the same id is removed, or an outdated receipt would stay in the
  // journal. With no id returned, end_turn falls back to the last block when it needs a position.
  if (f.clean() && utf8::trim(title).empty()) {
    if (!p.block_id.empty()) a2p_blocks::remove_blocks_if(m, [&p](const Block& b) { return b.id == p.block_id; });
    return std::nullopt;
  }

  Block b;
  // Without a given id, the number of blocks before the push is used: with 7 blocks the id is
  // "outcome-7".
  b.id = p.block_id.empty() ? "outcome-" + std::to_string(m.blocks.size()) : p.block_id;
  b.title = std::move(title);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) b.body.push_back('\n');
    b.body += lines[i];
  }
  b.kind = BlockKind::Outcome;
  b.tier = f.interrupted || f.incomplete ? 1 : 0;
  // An interruption counts as settled, so it gets state 1 like an ok turn; an incomplete or failed
  // turn gets 0. Only a plainly failed turn starts open. A turn that ended ok with failed checks
  // starts collapsed, although it has card lines.
  b.state = (f.ok || f.interrupted) && !f.incomplete ? 1 : 0;
  b.collapsed = f.ok || f.interrupted || f.incomplete;

  // Copied now because the block, and its id with it, is moved away below.
  std::string id = b.id;
  if (Block* existing = a2p_blocks::find_block(m, b.id)) {
    model::bound_block_text(b.body);  // replaced in place, not pushed
    *existing = std::move(b);
  } else {
    m.push_block(std::move(b));
  }
  return id;
}

// The first card line under one of the labels, without them, trimmed.
std::optional<std::string> card_field(const std::vector<std::string>& lines, std::string_view label,
                                      std::string_view word) {
  // Lines may start with either the label or the bare word, and whichever is there is removed:
  // "Blocked: disk full" gives "disk full". The first match ends the search, even if nothing
  // follows the label.
  for (const std::string& line : lines) {
    if (!line.starts_with(label) && !line.starts_with(word)) continue;
    return std::string(utf8::trim(strings::strip_prefix_run(strings::strip_prefix_run(line, label), word)));
  }
  return std::nullopt;
}

// Builds the record from the payload first and fills gaps from the card lines, so lines must be
// the ones made for this same turn.
void store_last_outcome(AppModel& m, const OutcomePayload& p, const OutcomeFacts& f,
                        const std::vector<std::string>& lines) {
  std::string blockers = p.blockers;
  if (!f.ok && (blockers.empty() || blockers == "none"))
    if (auto carded = card_field(lines, "Blocked:", "blockers")) blockers = std::move(*carded);
  std::string changes = p.changes;
  if (changes_say_nothing(p))
    if (auto carded = card_field(lines, "Changes:", "changes")) changes = std::move(*carded);

  std::string needs = f.interrupted ? std::string() : p.needs_you;
  // A connection or sign-in problem is recorded as a blocker, not as something the user must
  // decide. A blocker already known is kept, and the request is cleared either way.
  if (is_transport_or_auth_attention(needs)) {
    if (blockers.empty() || blockers == "none") blockers = needs;
    needs.clear();
  }
  // Runs after the move above, so a nag is also removed from the blockers. Other blockers survive.
  if (f.nag || model::is_unverified_edits_nag(needs)) {
    needs.clear();
    if (model::is_unverified_edits_nag(blockers)) blockers.clear();
  }

  std::string terminal;
  // An interruption overrides any end state the payload names. Otherwise the payload's word wins,
  // and only without one is it derived from ok.
  if (f.interrupted) {
    terminal = "cancelled";
    if (blockers.empty() || blockers == "none") blockers = "interrupted";
  } else {
    terminal = !p.terminal_state.empty() ? p.terminal_state : f.ok ? "success" : "failed";
  }

  model_outcome::LastOutcomeChrome o;
  o.duration_text = f.duration_text;
  // The attention texts, when given, take precedence over the general ones here and in the next
  // field.
  o.changes = p.attention_changed.empty() ? changes : p.attention_changed;
  o.proved = p.attention_proved.empty() ? p.verify : p.attention_proved;
  o.verify_status = f.verify_status;
  o.blockers = std::move(blockers);
  const std::string_view guidance = p.honesty_guidance;
  o.next = f.incomplete && !guidance.empty() ? std::string(guidance) : p.next;
  o.todos = p.todos;
  o.attention_changed = p.attention_changed;
  o.attention_proved = p.attention_proved;
  o.needs_you = std::move(needs);
  o.evidence_mode = p.evidence_mode;
  o.density = f.density_line;
  o.honesty_status = p.honesty_status;
  o.terminal_word = std::move(terminal);
  if (p.change_items && !p.change_items->empty()) {
    // The set counts each path once while the lines are summed over all items: two changes to one
    // file and one to another give 2 files. An item without a path still adds its lines. The views
    // point into the payload, which outlives the set.
    std::set<std::string_view> paths;
    for (const ChangeItem& c : *p.change_items) {
      o.lines_deleted = add_saturating(o.lines_deleted, c.deletions);
      o.lines_added = add_saturating(o.lines_added, c.additions);
      if (!c.path.empty()) paths.insert(c.path);
      if (c.kind == "rename") o.renames = add_saturating(o.renames, 1);
    }
    o.files_changed = static_cast<std::uint32_t>(std::min<std::size_t>(paths.size(), kU32Max));
  } else {
    // Without listed changes the totals come from the edit blocks in the journal.
    const journal_format::EditTotals edits = journal_format::aggregate_edit_stats_from_blocks(m.blocks);
    o.lines_deleted = edits.removed;
    o.lines_added = edits.added;
    o.files_changed = edits.files;
  }
  o.agents_finished = p.agents_finished;
  o.clean = f.ok && !f.incomplete && !f.interrupted;
  o.incomplete = f.incomplete;
  o.ok = f.ok;
  // The record is replaced as a whole, so nothing from the previous turn lingers in it.
  m.last_outcome = std::move(o);
}

// A missing token or context figure keeps its earlier value, but the duration is overwritten even
// when there is none. A context size of 0 is ignored. The test for at most 100 also protects the
// cast: 300 would become 44 in eight bits.
void update_route_figures(AppModel& m, const OutcomePayload& p, const OutcomeFacts& f) {
  if (p.input_tokens) m.route.input_tokens = p.input_tokens;
  if (p.output_tokens) m.route.output_tokens = p.output_tokens;
  // A made-up duration would show as the turn's; none is shown instead.
  m.route.duration_ms = f.duration_ms;
  if (p.ctx_used && *p.ctx_used > 0) m.route.ctx_used = p.ctx_used;
  if (p.ctx_window && *p.ctx_window > 0) m.route.ctx_window = p.ctx_window;
  if (p.ctx_pct && *p.ctx_pct <= 100) m.route.ctx_pct = static_cast<std::uint8_t>(*p.ctx_pct);
}

void update_todo_counters(AppModel& m, const OutcomePayload& p) {
  auto note = [&m](std::uint32_t done, std::uint32_t total) {
    m.todo_done = done;
    m.todo_total = total;
    if (m.todo_lines.empty())
      m.todo_lines.push_back("■ Todos  " + std::to_string(done) + "/" + std::to_string(total) + " done");
  };
  if (const auto fraction = journal_format::parse_todo_fraction(p.todos)) {
    note(fraction->first, fraction->second);
  } else if (m.todo_total == 0) {
    auto open = parse_open_todo_count(p.next);
    if (!open) open = parse_open_todo_count(p.todos);
    if (open) note(0, *open);
  }
}

// Folds failed tool blocks that are still open. With keep_edits_open, failed edits, failed writes
// and permission problems stay open for the user to see; after an interruption everything failed
// is folded.
void fold_failed_tools(AppModel& m, bool keep_edits_open) {
  m.blocks.write_if(
      [keep_edits_open](const Block& b) {
        if (b.kind != BlockKind::Tool || b.state != 0 || b.collapsed) return false;
        if (!keep_edits_open) return true;
        const std::string dense = journal_format::densify_tool_label(b.title);
        // The permission words are looked for in the title too, in case the
        // dense form shortens them away.
        return !(dense.starts_with("Edit ") || dense.starts_with("Write ") ||
                 contains_any(dense, {"Permission needed", "permission denied"}) ||
                 contains_any(b.title, {"Permission needed", "permission denied"}));
      },
      [](Block& b) { b.collapsed = true; });
}

void end_turn(AppModel& m, const OutcomePayload& p, const OutcomeFacts& f, const std::string& title,
              const std::vector<std::string>& lines, const std::optional<std::string>& placed_id) {
  // The placed block is found again by id: the recap and the progress card
  // removal below can move it.
  auto placed_index = [&]() -> std::size_t {
    if (placed_id)
      if (auto i = index_of(m, *placed_id)) return *i;
    return m.blocks.empty() ? 0 : m.blocks.size() - 1;
  };

  if ((f.ok || f.interrupted) && !f.incomplete && m.follow_tail)
    if (auto answer = newest_answer(m)) m.selected = *answer;

  update_route_figures(m, p, f);
  store_last_outcome(m, p, f, lines);
  update_todo_counters(m, p);

  m.overview_lines.clear();
  m.clear_turn_local_parallel_flight();
  m.sync_parallel_line_from_workers();
  // The count stops at its maximum instead of wrapping to 0.
  m.turn_count = m.turn_count == kU32Max ? kU32Max : m.turn_count + 1;
  m.running = false;
  m.turn_started_at.reset();
  a2p_blocks::remove_turn_progress(m);
  m.rebuild_battlefield_chrome();

  m.follow_tail = true;
  m.journal_focus = false;
  if (f.interrupted) {
    fold_failed_tools(m, false);
    m.selected = placed_index();
    m.status = "turn interrupted · send a new prompt";
    m.flash_route("mode", "Interrupted");
  } else if (!f.ok || f.verify_status == "failed") {
    // Failed checks are handled like a failed turn here even if the turn itself ended ok: the
    // selection goes to the Outcome block and any flash or toast is cleared.
    fold_failed_tools(m, true);
    m.selected = placed_index();
    m.status = f.zh ? "就绪" : "ready";
    m.flash_kind.clear();
    m.flash_until.reset();
    m.toast.clear();
  } else {
    // A turn that went well selects the answer rather than the receipt, which is used only if
    // there is no answer. An incomplete turn does the same but also flashes its title.
    const auto answer = newest_answer(m);
    m.selected = answer ? *answer : placed_index();
    if (f.incomplete) m.flash_outcome(title);
  }
}

}  // namespace

// The order matters: facts first, then live blocks, title and lines, then the block itself, the
// optional recap and the end of the turn. A light update leaves before any of this.
void apply_outcome_turn(AppModel& m, const Json& payload) {
  // The clock is read first because the start time is reset below, and a later reading would find
  // none.
  const std::optional<std::uint64_t> elapsed = turn_clock_ms(m);
  const OutcomePayload p = read_outcome_payload(payload);
  if (is_light_update(p)) {
    apply_light_update(m, p);
    return;
  }

  m.running = false;
  m.route.thinking = false;
  m.turn_started_at.reset();
  m.last_activity_at.reset();
  // Only the flash set under "send" is cleared; one of another kind is left alone at this point.
  if (m.flash_kind == "send") {
    m.flash_kind.clear();
    m.flash_until.reset();
    m.toast.clear();
  }

  const OutcomeFacts f = classify_outcome(p, elapsed, m.locale);
  settle_live_blocks(m, f);
  const std::string title = receipt_title(p, f, m.locale);
  const std::vector<std::string> lines = card_lines(p, f);
  // Old failure marks go before the new block is placed. A turn with failed checks passes this
  // test too, as long as it ended ok and is not incomplete.
  if (f.ok && !f.incomplete) scrub_prior_failure_chrome_for_clean_success(m);
  const std::optional<std::string> placed = place_outcome_block(m, p, f, title, lines);
  // A short turn needs changed files to be considered for a recap: 19 seconds without changes is
  // not enough, 20 seconds is.
  if (f.clean() && (f.display_ms >= 20000 || f.changed_files())) push_recap_if_useful(m);
  end_turn(m, p, f, title, lines, placed);
}

}  // namespace a2p_outcome
