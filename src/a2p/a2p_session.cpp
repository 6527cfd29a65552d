/*
 * Writes session and turn events straight into the AppModel: ids, directories, screen, status
 * line, running flag and clocks. apply_agent_running starts the turn clock if none is running, and
 * apply_agent_idle drops it, which is what lets the next report count as a new turn.
 * apply_journal_clear wipes the session state, except during a pending rewind, when it just ends
 * the turn. The handlers share one status line, so the last one to write it decides what is shown.
 */
#include "a2p/a2p_session.hpp"

#include <nlohmann/json.hpp>

#include "a2p/a2p_payload.hpp"
#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace a2p_session {
namespace {

using a2p_payload::text;

// These prefixes mark an id that does not yet count as a started session: apply_session_started
// stores it but leaves session_starting_since set.
bool is_provisional_session_id(std::string_view id) {
  return id.starts_with("pending-") || id.starts_with("duplex-") || id.starts_with("live-");
}

}  // namespace

void apply_hello(model::AppModel& m, const Json& payload) {
  m.status = "connected · " + a2p_payload::string_member(payload, "name").value_or("agent");
}

void apply_session_started(model::AppModel& m, const Json& payload) {
  m.session_id = text(payload, "sessionId");
  std::string cwd = text(payload, "cwd");
  // The comparison needs the old directory, so it has to come before the assignment.
  if (cwd != m.cwd) m.git_checked_at.reset();  // query the new directory's branch at once
  m.cwd = std::move(cwd);
  if (!m.session_id.empty() && !is_provisional_session_id(m.session_id)) m.session_starting_since.reset();
  // Filled once, from the first directory known. Later changes of cwd do not move the project
  // directory.
  if (m.project_dir.empty() && !m.cwd.empty()) m.project_dir = m.cwd;
  m.refresh_git_branch();
  m.rebuild_battlefield_chrome();
}

void apply_session_focus(model::AppModel& m, const Json& payload) {
  m.screen = Screen::Session;
  m.journal_focus = false;
  const std::string sid = text(payload, "sessionId");
  m.status =
      sid.empty() ? std::string("focused current session") : "focused · " + std::string(utf8::first_chars(sid, 8));
}

void apply_session_ended(model::AppModel& m, const Json& payload) {
  m.journal_focus = false;
  // Stops the running flag but leaves the turn clock and the thinking flag, which apply_agent_idle
  // clears.
  m.running = false;
  m.status = "turn done · " + text(payload, "reason");
}

void apply_session_hydrating(model::AppModel& m, const Json& payload) {
  const std::string phase = text(payload, "phase");
  // Changes only the wording of the start text; the hydrating flag is set either way. Phases other
  // than "start" and "done" are ignored.
  const bool a2p_only = a2p_payload::flag2(payload, "a2pOnly", "a2p_only").value_or(false);
  const bool zh = model::locale_is_zh(m.locale);  // Japanese gets the English texts

  if (phase == "start") {
    m.hydrating = true;
    if (a2p_only) {
      m.status = zh ? "正在回滚日记… · Enter 仅排队" : "Rewinding journal… · Enter queues only";
    } else {
      m.status = zh ? "正在恢复会话… · Enter 仅排队 · 就绪后自动发送"
                    : "Restoring conversation… · Enter queues · sends when ready";
    }
  } else if (phase == "done") {
    m.hydrating = false;
    m.status = zh ? "已就绪 · 可继续输入" : "ready · continue typing";
  }
}

void apply_agent_running(model::AppModel& m, const Json& payload) {
  m.session_starting_since.reset();
  m.running = true;
  // These route figures are cleared on every running report, while the turn totals below are
  // cleared only when a new turn begins.
  m.route.input_tokens.reset();
  m.route.output_tokens.reset();
  m.route.duration_ms.reset();
  if (!m.turn_started_at) {
    // A new turn; repeated reports of the same turn keep its clock.
    m.turn_input_tokens.reset();
    m.turn_output_tokens.reset();
    m.carried_turn_tokens = 0;
    m.shown_turn_tokens = 0;
    // Setting the clock is also what marks the turn as begun: the next report finds it set and
    // skips this block.
    m.turn_started_at = m.clock.now();
  }
  if (!m.last_activity_at) m.last_activity_at = m.turn_started_at;
  m.overview_lines.clear();
  m.resumed_session.reset();

  const std::string phase = text(payload, "phase");
  const std::string label = text(payload, "label");
  if (phase == "compacting") {
    // The cancel hint is kept with a custom label too: "Packing" is shown as "Packing · Ctrl+C
    // cancels".
    m.status = label.empty() ? std::string("compacting · Ctrl+C cancels") : label + " · Ctrl+C cancels";
  } else {
    m.status = label.empty() ? std::string("running") : label;
  }
  m.ensure_progress_skeleton();
  m.rebuild_battlefield_chrome();
}

void apply_agent_idle(model::AppModel& m, const Json&) {
  m.running = false;
  m.route.thinking = false;
  // Must be reset here, or the next turn would be taken for a repeat of this one and would keep
  // its clock and token totals.
  m.turn_started_at.reset();
  m.last_activity_at.reset();
  // A "send" flash is withdrawn along with its toast as soon as the agent is idle; flashes of
  // other kinds are left to run out.
  if (m.flash_kind == "send") {
    m.flash_until.reset();
    m.flash_kind.clear();
    m.toast.clear();
  }
  m.clear_progress_skeleton();
  m.clear_stale_worker_needs_input();

  // An open panel keeps the focus and gets its own status, and one being edited keeps the text it
  // has. With two panels on the stack the line reads "panel · Esc back (2)".
  if (!m.panel_open()) {
    m.journal_focus = false;
    m.status = "ready";
  } else if (!m.panel_edit) {
    m.status = m.panel_stack.empty() ? std::string("panel")
                                     : "panel · Esc back (" + std::to_string(m.panel_stack.size()) + ")";
  }
  m.rebuild_battlefield_chrome();
}

void apply_journal_clear(model::AppModel& m, const Json& payload) {
  const std::string reason = text(payload, "reason");
  // Both conditions are needed: a rewind reason without a pending request takes the full wipe
  // below. rewind_request_id stays set, because apply_rewind_result accepts a result only while it
  // is there.
  if (m.rewind_request_id && reason == "rewind") {
    // The journal already shows the local rewind preview; only the turn ends.
    m.running = false;
    m.route.thinking = false;
    m.last_outcome.reset();
    m.turn_started_at.reset();
    m.last_activity_at.reset();
    m.status = "rewinding…";
    return;
  }
  m.clear_session_state();
  const bool resuming = reason == "resume" || reason == "resume-switch" || reason == "resume-a2p-log";
  // Written after the wipe, so the text stands whatever the wipe does to the status.
  m.status = resuming ? "restoring conversation…" : "journal cleared";
}

void apply_force_session(model::AppModel& m, const Json&) {
  m.session_starting_since.reset();
  m.screen = Screen::Session;
  m.journal_focus = false;
  m.status = m.home_texts.ready;
  m.rebuild_battlefield_chrome();
}

void apply_turn_interject_ack(model::AppModel& m, const Json& payload) {
  const std::string disposition = text(payload, "disposition");
  // Other outcomes, including an acceptance at a different boundary, leave the status as it is.
  if (disposition == "rejected") {
    const std::string reason = text(payload, "reason");
    m.status = reason.empty() ? std::string("Interject rejected") : "Interject rejected · " + reason;
  } else if (disposition == "accepted" && text(payload, "boundary") == "next_safe_boundary") {
    m.status = "Interject queued · next safe boundary";
  }
}

void apply_interject_boundary(model::AppModel& m, const Json& payload) {
  const std::string boundary = text(payload, "boundary");
  const std::string preview = text(payload, "contentPreview");
  // A payload without a readable flag counts as accepted.
  const bool accepted = a2p_payload::flag(payload, "accepted").value_or(true);

  std::string line = std::string(accepted ? "✓" : "×") + " Interject · " + boundary;
  // The limit is 48 display columns rather than bytes, which matters for wide characters.
  if (!preview.empty()) line += " · " + selection::truncate_to_display_width(preview, 48);
  // Copied here because the same line is moved into the block's title below.
  m.status = line;

  // Appended directly: an interjection marker is never pruned away on arrival.
  model::Block b;
  b.id = "interject-" + std::to_string(m.next_notice_number());
  b.title = std::move(line);
  b.collapsed = true;
  b.state = accepted ? 1 : 0;
  b.kind = model::BlockKind::System;
  b.tier = 1;
  m.blocks.push_back(std::move(b));
}

}  // namespace a2p_session
