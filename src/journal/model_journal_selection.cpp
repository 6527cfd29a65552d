// Journal selection: moves, scrolling into view, folding blocks and verb
// groups, activation, copy texts, the wrapped rows, the window-title
// activity and the page-flip pin.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Block state is read by parity. Odd values count as settled without failure, 2 is a block still
// running, and the other even values, such as 0 or 4, count as failed.
bool settled_ok(const Block& b) { return b.state % 2 == 1; }
bool failed(const Block& b) { return b.state != 2 && b.state % 2 == 0; }
bool tool(const Block& b) { return b.kind == BlockKind::Tool; }

scrollback::types::RenderCtx render_ctx(const AppModel& m, std::uint16_t given) {
  scrollback::types::RenderCtx ctx = scrollback::types::journal_render_ctx(given, m.width, m.compact || m.minimal);
  ctx.anim_tick = m.anim_tick;
  ctx.wave_rows = m.anim.wave_rows;
  ctx.dim_accent = m.anim.dim_accent;
  ctx.animate = m.running || m.route.thinking;
  ctx.running = m.running;
  ctx.thinking_live = m.route.thinking;
  return ctx;
}

// Where folding changes nothing, the status says so rather than name a ›
// that is not drawn.
std::string nothing_folded(std::string_view locale) {
  return t3(locale, "此处没有折叠的内容", "nothing folded here", "折りたたまれた内容はありません");
}

// Binds a status that names fold keys to the selected block and the fold
// it describes; any other status is bound to nothing.
void set_fold_status(AppModel& m, bool names_keys, bool group, bool expanded) {
  // Callers must set status before calling this, because the bound text is taken from m.status.
  // The old binding goes first, so a status that names no keys ends with none.
  const Block* b = m.block_at(m.selected);
  m.fold_status.reset();
  if (names_keys && b) m.fold_status = AppModel::FoldStatus{m.status, b->id, group, expanded};
}

}  // namespace

std::vector<journal_wrap::JournalVisualLine> AppModel::journal_visual_lines(std::uint16_t given) const {
  return journal_rows_at(given).all();
}

// Two slots keep the rows of the last two widths, with the latest in slot 0, so switching between
// two widths does not rebuild from nothing each time. The returned reference points into slot 0,
// so a later call with another width changes the rows behind it.
const scrollback::row_cache::RowCache& AppModel::journal_rows_at(std::uint16_t given) const {
  auto& slots = journal_rows_cache;
  if (slots[0].width != given) std::swap(slots[0], slots[1]);
  slots[0].width = given;
  journal_walk_key::WalkKey walk = journal_walk_key::WalkKey::of(*this);
  journal_walk_key::AroundKey around = journal_walk_key::AroundKey::of(*this);
  journal_walk_key::TaskClock tasks = journal_walk_key::TaskClock::of(*this);
  // The comparisons, and the moved set drawn from the old task clock, must come before the new
  // keys are stored below. Afterwards each key would match what had just been stored and no change
  // would be noticed.
  const scrollback::row_cache::Same same{slots[0].walk == walk, slots[0].around == around, slots[0].tasks == tasks};
  // A card whose task row is as it was reads nothing that changed.
  const std::unordered_set<std::string> moved = same.clock ? std::unordered_set<std::string>{}
                                                           : tasks.moved_since(slots[0].tasks);
  slots[0].walk = std::move(walk);
  slots[0].around = std::move(around);
  slots[0].tasks = std::move(tasks);
  slots[0].rows.update(
      blocks, journal_spans(), same,
      {[this](const scrollback::row_cache::Span& s) { return journal_content(s.first, s.end); },
       [this, &moved](const std::vector<std::size_t>& at) { return journal_cards(at, moved); }},
      render_ctx(*this, given));
  // Only the spans walked ask the memo for values: sweep it once it holds
  // far more than the journal, so values of pruned blocks go.
  if (journal_memo.size() > 4 * blocks.size() + 256) journal_memo.sweep();
  return slots[0].rows;
}

// Focus goes to the journal and tail following stops even when no earlier block is navigable; the
// selection then stays where it was.
void AppModel::select_prev() {
  if (blocks.empty()) return;
  journal_focus = true;
  follow_tail = false;
  // The clamp lets a selection past the end start from the last block: with selected at 9 and 5
  // blocks, index 4 is tried first. Within range, the selected block itself is not tried.
  for (std::size_t i = std::min(selected, blocks.size()); i-- > 0;) {
    if (!journal_format::block_is_navigable(blocks[i])) continue;
    selected = i;
    note_selection_flash();
    scroll_selected_into_view();
    return;
  }
}

void AppModel::select_next() {
  if (blocks.empty()) return;
  journal_focus = true;
  follow_tail = false;
  // A selection on or past the last block gives the loop nothing to visit, so there is no wrap to
  // the start.
  for (std::size_t i = selected + 1; i < blocks.size(); ++i) {
    if (!journal_format::block_is_navigable(blocks[i])) continue;
    selected = i;
    note_selection_flash();
    scroll_selected_into_view();
    return;
  }
}

// Moves the view as little as possible until the first row of the selected block shows.
// journal_scroll counts rows up from the bottom, so 0 is the tail and larger values look further
// back. Nothing changes while the viewport has no height or when the selected block owns no row.
void AppModel::scroll_selected_into_view() {
  const std::size_t h = journal_viewport.height;
  if (h == 0) return;
  // Tail following can survive this call but is not switched on by it. select_prev, select_next
  // and expand_selected clear it beforehand, so after them it stays off.
  const bool tail_on_entry = follow_tail;
  const std::vector<journal_wrap::JournalVisualLine> rows = journal_visual_lines(journal_viewport.width);
  const std::size_t n = rows.size();
  const auto hit = std::find_if(rows.begin(), rows.end(),
                                [this](const journal_wrap::JournalVisualLine& r) { return r.block_index == selected; });
  if (hit == rows.end()) return;
  const std::size_t i = static_cast<std::size_t>(hit - rows.begin());

  // The highest possible first row. With 100 rows and a height of 20 it is 80, and an offset of 30
  // puts row 50 on top. The offset is also capped because journal_scroll holds 16 bits.
  const std::size_t m = n > h ? n - h : 0;
  const std::size_t max_offset = std::min<std::size_t>(m, UINT16_MAX);
  const bool scrollable = n > h;
  std::size_t c = 0;
  std::size_t top = m;
  std::size_t bottom = n;
  // While the tail is followed, the stored offset is ignored and the window is taken as the last h
  // rows.
  if (scrollable && !follow_tail) {
    c = std::min<std::size_t>(journal_scroll, max_offset);
    top = m - c;
    bottom = std::min(top + h, n);
  }
  // The row is already visible, so the window stays; only an offset larger than the journal now
  // allows is cut back.
  if (top <= i && i < bottom) {
    journal_scroll = static_cast<std::uint16_t>(c);
    follow_tail = tail_on_entry && c == 0;
    return;
  }

  // A row above the window becomes its first row and a row below becomes its last. With 100 rows,
  // height 20 and the window at 20 to 39, row 45 gives a wanted top of 26 and an offset of 80 - 26
  // = 54, so rows 26 to 45 show.
  const std::size_t wanted_top = i < top ? i : (i + 1 >= h ? i + 1 - h : 0);
  std::size_t offset = 0;
  if (!scrollable) {
    top = m;
    follow_tail = tail_on_entry;
  } else {
    const std::size_t d = m > wanted_top ? m - wanted_top : 0;
    offset = std::min(max_offset, d);
    top = n - h - offset;
    follow_tail = tail_on_entry && d == 0;
  }
  journal_scroll = static_cast<std::uint16_t>(offset);
  journal_viewport.first_line = top;
  journal_viewport.line_count = n;
}

// Tells whether folding acts on a verb group rather than on the block's own body. The selected
// tool block and the one right after it must pass the same grouping test; with no following block
// only the expanded_groups check can succeed.
bool AppModel::selected_is_verb_group_anchor() const {
  const Block* p = block_at(selected);
  if (!p || !tool(*p)) return false;
  const Block* q = block_at(selected + 1);
  using namespace journal_format;
  // The grouping pass's own tests, so the anchor is where the pass groups.
  const std::string dp = densify_tool_label(p->title);
  const std::string dq = q ? densify_tool_label(q->title) : std::string();
  if (q && dense::groupable_explore(*p, dp) && dense::groupable_explore(*q, dq)) return true;
  if (q && dense::groupable_explore_live(*p, dp) && dense::groupable_explore_live(*q, dq)) return true;
  if (settled_ok(*p) && is_edit_tool_label(p->title) && q && tool(*q) && settled_ok(*q) && is_edit_tool_label(q->title))
    return true;
  // Both task blocks must also lack tier-0 visibility; one that has it does not pair here.
  if (settled_ok(*p) && is_task_tool_label(p->title) && q && !is_tier0_visible(*p) && tool(*q) && settled_ok(*q) &&
      is_task_tool_label(q->title) && !is_tier0_visible(*q))
    return true;
  if (q && dense::groupable_process(*p, dp) && dense::groupable_process(*q, dq)) return true;
  if (q && dense::groupable_verify(*p, dp) && dense::groupable_verify(*q, dq)) return true;
  if (failed(*p) && is_soft_fail_label(p->title) && q && tool(*q) && failed(*q) && is_soft_fail_label(q->title))
    return true;
  if (settled_ok(*p) && is_todos_tool_label(p->title) && q && tool(*q) && settled_ok(*q) &&
      is_todos_tool_label(q->title))
    return true;
  // A group that is already open stays an anchor even when the pair no longer matches, so it can
  // still be closed.
  return expanded_groups.contains(p->id);
}

// Opens the group when the selection anchors one, otherwise the block's own body. Calling it on
// something already open leaves it open.
void AppModel::expand_selected() {
  Block* b = block_at(selected);
  if (!b) return;
  const bool group = selected_is_verb_group_anchor();
  // Asked before the fold opens, whereas collapse_selected asks after it has closed.
  const bool folds = group || block_has_expandable_body(selected);
  if (group) {
    expanded_groups.insert(b->id);
  } else {
    // A body fold is recorded twice, in the collapsed flag and in expanded_blocks. Both must
    // change together, since fold_status_holds and toggle_last_collapse count a block as open only
    // when the two agree.
    b->collapsed = false;
    expanded_blocks.insert(b->id);
  }
  journal_focus = true;
  follow_tail = false;
  // Runs after the fold state is written, so the rows it measures are built from the new state.
  scroll_selected_into_view();
  status = group   ? t3(locale, "组已展开 · e / ← 折叠成员", "group expanded · e / ← collapse members",
                        "グループ展開 · e / ← で折りたたみ")
           : folds ? t3(locale, "已展开 · 点击行或 ← 折叠", "expanded · click row or ← to collapse",
                        "展開 · 行クリックまたは ← で折りたたみ")
                   : nothing_folded(locale);
  set_fold_status(*this, folds, group, true);
}

void AppModel::collapse_selected() {
  Block* b = block_at(selected);
  if (!b) return;
  // An open group is closed first and the block's own body fold is left alone, so a second call is
  // needed to fold the body.
  if (expanded_groups.erase(b->id) > 0) {
    journal_focus = true;
    status = t3(locale, "组已折叠 · e / › 展开成员", "group collapsed · e / › expand members",
                "グループ折りたたみ · e / › で展開");
    set_fold_status(*this, true, true, false);
    return;
  }
  // A blank body has nothing to fold, and the status and focus are left as they were.
  if (utf8::trim(b->body).empty()) return;
  b->collapsed = true;
  expanded_blocks.erase(b->id);
  journal_focus = true;
  status = block_has_expandable_body(selected)
               ? t3(locale, "已折叠 · 点击行尾 › 或按 e", "collapsed · click trailing › or press e",
                    "折りたたみ · 行末 › または e")
               : nothing_folded(locale);
  set_fold_status(*this, block_has_expandable_body(selected), false, false);
}

// A status naming fold keys is true only while the same block is selected in a focused session
// journal and its fold is still as described. The id is compared, not the index, so pruning or
// inserting blocks cannot pass the status on to a neighbour.
bool AppModel::fold_status_holds() const {
  if (!fold_status || !journal_focus || screen != Screen::Session) return false;
  const Block* b = block_at(selected);
  if (!b || b->id != fold_status->block_id) return false;
  const bool expanded = fold_status->group ? expanded_groups.contains(b->id)
                                           : !b->collapsed && expanded_blocks.contains(b->id);
  return expanded == fold_status->expanded;
}

// False means nothing was touched, which lets callers go on to the block's own body.
bool AppModel::toggle_verb_group_selected() {
  if (!selected_is_verb_group_anchor()) return false;
  const Block* b = block_at(selected);
  if (b && expanded_groups.contains(b->id)) {
    collapse_selected();
  } else {
    expand_selected();
  }
  return true;
}

// The group is tried before the body, because an anchor may have both and the group fold takes
// precedence.
void AppModel::toggle_selected_collapse() {
  if (toggle_verb_group_selected()) return;
  if (block_has_expandable_body(selected)) {
    expand_selected();
  } else {
    collapse_selected();
  }
}

// Works from the end of the journal whatever is selected, and selects the block it toggles. It
// neither scrolls nor sets a status.
void AppModel::toggle_last_collapse() {
  for (std::size_t i = blocks.size(); i-- > 0;) {
    Block& b = blocks[i];
    // Blank bodies are passed over, and so are tier 0 blocks that are not tools.
    if (utf8::trim(b.body).empty() || (!tool(b) && b.tier == 0)) continue;
    // A block that is not collapsed but is missing from expanded_blocks counts as closed, so the
    // first toggle opens it explicitly.
    if (!b.collapsed && expanded_blocks.contains(b.id)) {
      b.collapsed = true;
      expanded_blocks.erase(b.id);
    } else {
      b.collapsed = false;
      expanded_blocks.insert(b.id);
    }
    selected = i;
    return;
  }
}

// Returns 0 when there was nothing to act on, 1 when a fold changed and 2 when the viewer was
// opened. Folding is tried first, so the viewer gets only blocks that have no fold to open.
std::uint8_t AppModel::activate_journal_selection() {
  const Block* b = block_at(selected);
  if (!b) return 0;
  if (toggle_verb_group_selected()) return 1;
  if (block_has_expandable_body(selected)) {
    expand_selected();
    return 1;
  }
  // The length test also admits blank bodies: 130 spaces open the viewer, while a single space
  // does not count as content.
  if (strings::line_count(b->body) > 1 || b->body.size() > 120 || !utf8::trim(b->body).empty()) {
    open_selected_viewer();
    return 2;
  }
  return 0;
}

// With title_only the title is returned even if blank. Otherwise the body wins, untrimmed, then
// the title, and a block where both are blank yields nothing.
std::optional<std::string> AppModel::selected_block_copy_text(bool title_only) const {
  const Block* b = block_at(selected);
  if (!b) return std::nullopt;
  if (title_only) return b->title;
  if (!utf8::trim(b->body).empty()) return b->body;
  if (!utf8::trim(b->title).empty()) return b->title;
  return std::nullopt;
}

// Each block gives its trimmed body, or its trimmed title when the body is blank, with an empty
// line between entries. Blocks with neither add no separator, so no gaps build up.
std::optional<std::string> AppModel::journal_copy_text() const {
  std::string out;
  for (const Block& b : blocks) {
    std::string_view text = utf8::trim(b.body);
    if (text.empty()) text = utf8::trim(b.title);
    if (text.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += text;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The order of the checks is the priority: needed input, sub-agents, thinking, tools, then the
// general flight kind. Workers waiting for input count only while this session is not running
// itself, but a pending permission always does.
std::string AppModel::title_activity_label() const {
  const model_turn::FlightSnapshot snap = flight_snapshot();
  if (pending_permission || (snap.workers_needs_input != 0 && !running)) return "Needs input…";

  // The first running sub-agent and tool, by their densified labels.
  std::string task_label;
  std::string tool_label;
  // Starting at the current turn keeps a block left in the running state by an earlier turn out of
  // the title.
  for (std::size_t i = current_turn_begin(); i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    if (!tool(b) || b.state != 2 || b.id == TURN_PROGRESS_ID) continue;
    const std::string& label = journal_memo.dense(b.id, b.title);
    const bool task = label.starts_with("Task ") || label.starts_with("Agent ");
    std::string& slot = task ? task_label : tool_label;
    if (slot.empty()) slot = label;
  }
  if (snap.agents_running > 0) {
    return task_label.empty() ? std::string("Waiting on task…")
                              : "Waiting on " + std::string(utf8::first_chars(task_label, 22)) + "…";
  }
  // A running tool outranks live thinking, so the title names the tool instead.
  if (route.thinking && snap.tools_running == 0) return "Thinking…";
  if (snap.tools_running == 1) {
    return tool_label.empty() ? std::string("Running tool…") : std::string(utf8::first_chars(tool_label, 32));
  }
  if (snap.tools_running > 1) {
    const std::string n = std::to_string(snap.tools_running);
    return tool_label.empty() ? "Running tools · " + n
                              : "Tools · " + n + " · " + std::string(utf8::first_chars(tool_label, 18));
  }
  switch (snap.kind) {
    case model_turn::FlightKind::Waiting:
      return "Waiting for model…";
    case model_turn::FlightKind::Streaming:
      return "Responding…";
    case model_turn::FlightKind::Working:
      return "Running…";
    case model_turn::FlightKind::Verifying:
      return "Verifying…";
    case model_turn::FlightKind::Blocked:
      return "Blocked";
    default:
      return running ? "Working…" : "";
  }
}

// Clears carried scroll motion and any due glide first, so movement left from earlier scrolling is
// not applied on top of the new pin.
void AppModel::pin_selected_user_turn_to_top() {
  scroll_accel.stream.reset();
  scroll_accel.carry = 0;
  scroll_accel.carry_dir = 2;
  scroll_glide_due.reset();
  const Block* b = block_at(selected);
  if (b && !b->id.empty()) {
    page_flip_pin = b->id;
  } else {
    page_flip_pin.reset();
  }
  reapply_page_flip_pin();
}

// page_flip_pin remembers the block by id and pinned_top the row it works out to. The row is
// searched again on every call, because wrapping, folding and new blocks move it.
void AppModel::reapply_page_flip_pin() {
  if (!page_flip_pin) {
    pinned_top.reset();
    return;
  }
  if (!page_flip_on_send) {
    clear_page_flip_pin();
    return;
  }
  const std::size_t h = journal_viewport.height;
  // Without a height no row can be chosen, but the id is kept so a later call can still place the
  // pin.
  if (h == 0) {
    follow_tail = false;
    pinned_top.reset();
    return;
  }
  const std::uint16_t w = std::max<std::uint16_t>({journal_viewport.width, width, 40});
  // The drawing width is the widest of the three, as the frame's own rule.
  const scrollback::row_cache::RowCache& rows = journal_rows_at(w);
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Block* b = block_at(rows.block_of(i));
    if (!b || b->id != *page_flip_pin) continue;
    follow_tail = false;
    // The prompt's first row goes on top until the rows below it fill the screen, after which the
    // last screenful wins. With height 20, row 90 of 100 gives 90, while row 50 of 100 gives 80.
    pinned_top = std::max(i, n > h ? n - h : 0);
    journal_scroll = 0;
    journal_viewport.first_line = *pinned_top;
    journal_viewport.line_count = n;
    journal_viewport.width = w;
    return;
  }
  // The pinned block no longer owns a row, so the pin is dropped and the view returns to the tail.
  clear_page_flip_pin();
  follow_tail = true;
  journal_scroll = 0;
}

void AppModel::clear_page_flip_pin() {
  page_flip_pin.reset();
  pinned_top.reset();
}

}  // namespace model
