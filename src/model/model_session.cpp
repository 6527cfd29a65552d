// Session lifecycle: entering the session screen, starting a session, and the
// reset that clears one conversation while keeping preferences, route
// identity, pickers and the terminal.

#include <chrono>
#include <cstdio>

#include "journal/journal_format.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// The prompt draft with its history browsing, selection, completions and
// attached images.
void reset_draft(AppModel& m) {
  m.input.clear();
  m.cursor = 0;
  m.history_index.reset();
  m.history_live_draft.clear();
  m.history_search_query.reset();
  m.prompt_selection = {};
  m.completions.clear();
  m.completion_labels.clear();
  m.completion_index = 0;
  m.pending_images.clear();
}

// What the route reports about the current turn; provider, model and the
// other route identity stay.
void reset_route_turn(model_route::RouteStatus& r) {
  r.ctx_used.reset();
  r.ctx_window.reset();
  r.ctx_pct.reset();
  r.thinking = false;
  r.input_tokens.reset();
  r.output_tokens.reset();
  r.duration_ms.reset();
  r.goal_status.clear();
  r.goal_id.clear();
  r.goal_objective.clear();
  r.goal_turns.clear();
  r.goal_evidence.reset();
  r.loop_status.clear();
  r.loop_name.clear();
  r.loop_id.clear();
  r.loop_runs.reset();
  r.loop_max_runs.reset();
  r.checkpoint_kind.clear();
  r.checkpoint_blocker.clear();
  r.checkpoint_goal_id.clear();
  r.workers_line.clear();
  r.workers_needs_input.reset();
  r.workers_working.reset();
  r.workers_done.reset();
}

}  // namespace

void AppModel::enter_session() {
  session_starting_since.reset();
  screen = Screen::Session;
  journal_focus = false;
  status = home_texts.ready;
  rebuild_battlefield_chrome();
}

void AppModel::begin_session_starting() {
  enter_session();
  resumed_session.reset();
  session_starting_since = clock.now();
  status = "starting session…";
}

std::string AppModel::session_starting_elapsed() const {
  if (!session_starting_since) return {};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - *session_starting_since).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(ms) / 1000.0);
  return buf;
}

void AppModel::clear_session_state() {
  // Journal, and everything that points into it.
  blocks.clear();
  chrome_lines.clear();
  overview_lines.clear();
  selected = 0;
  journal_scroll = 0;
  follow_tail = true;
  page_flip_pin.reset();
  pinned_top.reset();
  sticky_header_block.reset();
  expanded_blocks.clear();
  expanded_groups.clear();
  anim_tick = 0;
  search_active = false;
  search_typing = false;
  search_query.clear();
  search_hits.clear();
  search_hit_ids.clear();
  search_cursor = 0;
  btw_open = false;
  btw_pending = false;
  btw_question.clear();
  btw_answer.clear();
  btw_error.clear();
  btw_request_id.clear();
  rewind_snapshot.reset();

  // Turn.
  running = false;
  awaiting_slash = false;
  turn_count = 0;
  last_outcome.reset();
  parallel_flight_line.reset();
  worker_rows.clear();
  worker_first_seen.clear();
  turn_started_at.reset();
  last_activity_at.reset();
  turn_input_tokens.reset();
  turn_output_tokens.reset();
  carried_turn_tokens = 0;
  shown_turn_tokens = 0;
  turn_prompt_label.clear();
  todo_lines.clear();
  todo_done = 0;
  todo_total = 0;
  todo_board_visible = false;
  todos_pane_open = false;

  reset_route_turn(route);

  // Prompt dock: a rewind or a resumed session's replay refills the draft.
  if (!rewind_request_id && !hydrating) {
    reset_draft(*this);
    recent_image_names.clear();
    image_seq = 0;
    last_image_noted_at.reset();
    image_probes_running = 0;
    ++image_probe_epoch;
    parked_send = ParkedSend::None;
    prompt_history.clear();
  }
  path_aliases.clear();
  prompt_queue.clear();
  rewind_request_id.reset();  // read above; the rewind it named is gone

  // Permissions (the sticky choice and the resolved ids stay).
  pending_permission.reset();
  permission_queue.clear();
  permission_outbox.clear();
  release_request_keys();
  reset_permission_question_state();

  // Overlays. A plan's decision names a tool call of the session just left.
  plan_workbench = {};
  panel = {};
  panel_overlay = false;
  panel_stack.clear();
  panel_edit.reset();
  panel_edit_next = false;
  deferred_panel_opens.clear();
  theme_before_preview.reset();
  viewer_block.reset();
  viewer_block_id.clear();
  viewer_scroll = 0;
  viewer_search.clear();
  viewer_search_active = false;
  viewer_found.reset();
  close_esc_rewind();
  dashboard_open = false;
  dashboard_search_active = false;
  dashboard_rename_active = false;
  dashboard_compose_active = false;
  context_panel_open = false;

  // Input state (the Esc cancel grace stays).
  screen = Screen::Session;
  journal_focus = false;
  journal_selection = {};
  prompt_selection = {};
  last_click_at.reset();
  last_click_line = 0;
  last_click_col = 0;
  click_count = 0;
  last_ctrl_q.reset();
  last_ctrl_n.reset();
  last_ctrl_c.reset();
  scroll_accel.stream.reset();
  scroll_accel.carry = 0;
  scroll_accel.carry_dir = 2;
  scroll_glide_due.reset();
  drag_autoscroll = false;
  for (std::optional<Rect>* r :
       {&header_rect, &header_dashboard_chip_rect, &header_workers_chip_rect, &header_context_chip_rect,
        &header_todo_chip_rect, &header_combo_hit, &sticky_header_rect, &responding_stop_rect, &responding_bg_rect,
        &responding_down_rect, &responding_card_rect, &tasks_strip_toggle_rect, &tasks_strip_close_rect,
        &tasks_strip_text_rect, &queue_send_now_rect, &queue_cancel_rect, &prompt_rect, &route_title_rect,
        &panel_close_rect})
    r->reset();
  composer_chip_hits.clear();
  panel_row_targets.clear();
  hovered_target.reset();

  // Flash (the status line stays).
  flash_until.reset();
  flash_kind.clear();
  toast.clear();

  rebuild_battlefield_chrome();
}

}  // namespace model

namespace model {

namespace {
// How long the pager waits for "hello" before it says no engine is there.
constexpr std::chrono::seconds kEngineGrace{5};
}  // namespace

EnginePresence AppModel::engine_presence() const {
  if (agent_gone) return EnginePresence::Gone;
  if (!engine_wait_since) return EnginePresence::Connected;
  return clock.now() - *engine_wait_since < kEngineGrace ? EnginePresence::Waiting : EnginePresence::Missing;
}

std::string AppModel::engine_presence_text() const {
  switch (engine_presence()) {
    case EnginePresence::Waiting:
      return t3(locale, "等待引擎连接…", "waiting for the engine…", "エンジン待ち…");
    case EnginePresence::Missing:
      return t3(locale, "未连接引擎", "no engine connected", "エンジン未接続");
    case EnginePresence::Gone:
      return t3(locale, "引擎已退出", "engine exited", "エンジン終了");
    case EnginePresence::Connected:
      break;
  }
  return {};
}

void AppModel::stop_turn_locally() {
  running = false;
  route.thinking = false;
  turn_started_at.reset();
  last_activity_at.reset();
  clear_progress_skeleton();
}

void AppModel::engine_closed() {
  const bool mid_turn = running || route.thinking;
  status = "agent closed";
  agent_gone = true;
  // Whatever was still streaming stops where it is and says so.
  std::size_t turn_start = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].kind == BlockKind::User) turn_start = i;
  bool cut_answer = false;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Block& b = blocks[i];
    if (b.state != 2) continue;
    if (b.kind == BlockKind::Tool) {
      // The live progress ("· compiling") is stale: the run ended unfinished.
      const std::string label = journal_format::densify_tool_label(b.title);
      b.title = journal_format::tool_receipt_summary(label.substr(0, label.find(" · ")) + " · interrupted", false, false);
      b.state = 0;
      b.collapsed = true;
    } else if (b.kind == BlockKind::Thinking) {
      b.title = t3(locale, "思考已中断", "Thought · interrupted", "思考は中断されました");
      b.state = 1;
    } else if (b.kind == BlockKind::Assistant && mid_turn && i > turn_start) {
      cut_answer = true;
    }
  }
  stop_turn_locally();
  push_system(cut_answer ? t3(locale, "引擎已退出 · 上面的回答已中断", "engine exited · the answer above was interrupted",
                              "エンジン終了 · 上の回答は中断されました")
              : mid_turn ? t3(locale, "引擎已退出 · 本轮已中断", "engine exited · the turn was interrupted",
                              "エンジン終了 · このターンは中断されました")
                         : t3(locale, "引擎已退出", "engine exited", "エンジン終了"));
}

}  // namespace model
