/*
 * Turns keys into dashboard actions while the dashboard is open on the session screen. handle_key
 * tries the rename editor first, then the search box, then list mode, and search passes on the
 * keys it has no use for. Some actions ask first through one shared arm: the first press stores an
 * id with the time, and a second press in time carries the action out. withdraw_unconfirmed_arm
 * works ahead of that chain, dropping the arm when a key does not confirm it and telling the
 * caller whether the key is spent.
 */
#include "tasks/dashboard_keys.hpp"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "input/key_match.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/prompt_send.hpp"
#include "tasks/dashboard_compose.hpp"

namespace dashboard_keys {
namespace {

using key_match::alt;
using key_match::char_in;
using key_match::ctrl;
using key_match::shift;
using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using termui::Key;
using termui::KeyEvent;

constexpr std::size_t kSearchMax = 48;
constexpr std::size_t kRenameMax = 64;

bool zh(const model::AppModel& m) { return model::locale_is_zh(m.locale); }
// Shift does not count against a plain key, so capital letters pass.
bool plain(const KeyEvent& k) { return !ctrl(k) && !alt(k); }
bool is(const KeyEvent& k, char32_t c) { return k.code.key == Key::Char && k.code.ch == c; }

std::string char_text(char32_t c) {
  std::string s;
  utf8::append(s, c);
  return s;
}

void close_dashboard(model::AppModel& m) {
  m.dashboard_open = false;
  m.clear_dashboard_ui_state();
}

// An arm counts while fewer than 2 whole seconds have passed.
bool armed(const model::AppModel& m, std::string_view id) {
  // The cast cuts off fractions: 1.9 seconds counts as 1 and still holds, 2.0 does not. The id
  // must match too, so an arm set for one row never confirms another.
  return m.dashboard_arm && m.dashboard_arm->first == id &&
         std::chrono::duration_cast<std::chrono::seconds>(m.clock.now() - m.dashboard_arm->second).count() < 2;
}

// Replaces any earlier arm, so at most one question is open at a time.
void arm(model::AppModel& m, std::string id) { m.dashboard_arm = std::pair{std::move(id), m.clock.now()}; }

std::size_t row_count(const model::AppModel& m) { return m.dashboard_row_count(); }

// ---- Rename ----

void commit_rename(model::AppModel& m) {
  const std::string name(utf8::trim(m.dashboard_rename_text));
  // The row is looked up when the edit is committed, not remembered from its start; rename_key
  // takes every key in between, so typing cannot move the selection.
  const auto row = m.selected_dashboard_entry();
  // Editing ends here whatever comes next, so a rename that fails has to be started again. The
  // name was copied above because the text is cleared now.
  m.dashboard_rename_active = false;
  m.dashboard_rename_text.clear();
  if (name.empty()) {
    m.status = "rename empty · cancelled";
    return;
  }
  if (!row) return;
  switch (row->kind) {
    case DashboardEntryKind::Dispatch:
      m.status = "dispatch row is not renameable";
      return;
    case DashboardEntryKind::Primary:
      // The primary session is renamed by the engine, so this waits for an answer; the background
      // and worker cases below change the model directly.
      send_p2a("slash.command", Json{{"command", "rename"}, {"raw", "/rename " + name}, {"source", "dashboard"}});
      m.begin_awaiting_slash("rename…");
      return;
    case DashboardEntryKind::Background: {
      model_tasks::BgTaskChrome* task = m.bg_tasks.find(row->key);
      // A hosted session or a task that has gone has no title here to change.
      if (!row->id.starts_with("bg:") || !task) {
        m.status = "rename failed · " + row->key + " not found";
        return;
      }
      // Only the title changes. The task id, by which the rows are indexed, stays as it is.
      task->title = name;
      m.status = "renamed bg · " + name;
      return;
    }
    case DashboardEntryKind::Worker: {
      const auto worker = std::find_if(m.worker_rows.begin(), m.worker_rows.end(),
                                       [&](const auto& w) { return w.name == row->key; });
      if (worker == m.worker_rows.end()) {
        m.status = "rename failed · " + row->key + " not found";
        return;
      }
      worker->name = name;
      m.status = "renamed worker · " + name;
      return;
    }
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      m.status = "goal/loop rename: use /goal or /loop";
      return;
  }
}

void rename_key(model::AppModel& m, const KeyEvent& k) {
  switch (k.code.key) {
    case Key::Backspace:
      utf8::pop_back(m.dashboard_rename_text);
      return;
    case Key::Esc:
      m.dashboard_rename_active = false;
      m.dashboard_rename_text.clear();
      m.status = "rename cancelled";
      return;
    case Key::Enter:
      commit_rename(m);
      return;
    case Key::Char:
      // The limit is 64 characters, not bytes. Further characters and Ctrl or Alt chords are
      // ignored, yet handle_key still reports them as used, so none leaks into the draft.
      if (plain(k) && utf8::char_count(m.dashboard_rename_text) < kRenameMax)
        m.dashboard_rename_text += char_text(k.code.ch);
      return;
    default:
      return;
  }
}

// ---- List mode ----

void toggle_compose(model::AppModel& m) {
  m.dashboard_compose_active = !m.dashboard_compose_active;
  // Cleared in both directions: without the journal focus plain_key treats letters such as x and r
  // as text, not as commands.
  m.journal_focus = false;
  m.status = m.dashboard_compose_active ? "compose → " + m.dashboard_compose_target_label() +
                                              " · type then Enter · Ctrl+S send+attach"
                                        : "list · j/k select · Enter open · Tab compose";
}

void send_and_attach(model::AppModel& m) {
  const std::string text(utf8::trim(m.input));
  // A false result never comes from a path that took the draft, so submit_prompt can still send
  // it. With an empty text and attach set, false means that no row is selected, and closing the
  // dashboard is all that is left to do.
  if (dashboard_compose::dashboard_submit_compose(m, text, true)) return;
  close_dashboard(m);
  if (text.empty()) {
    m.status = "primary session";
  } else {
    prompt_send::submit_prompt(m);
  }
}

void toggle_search(model::AppModel& m) {
  m.dashboard_search_active = !m.dashboard_search_active;
  // Turning search off keeps the filter text; clearing it is left to Esc in list mode.
  m.status = m.dashboard_search_active ? "Search: type to filter · Enter done · Esc exit" : "search off";
}

void start_rename(model::AppModel& m) {
  const auto row = m.selected_dashboard_entry();
  if (!row) return;
  m.dashboard_rename_active = true;
  m.dashboard_rename_text = row->title;
  m.status = "rename · " + row->title + " · Enter save · Esc cancel";
}

void kill_background(model::AppModel& m, const DashboardNavEntry& row) {
  send_p2a("background.task.kill", Json{{"taskId", row.key}});
  m.status = "killing background " + row.key + "…";
}

void ctrl_x(model::AppModel& m) {
  // Rows can come and go between keys, so the selection is adjusted before the row is read.
  m.clamp_task_switcher_selected();
  const auto row = m.selected_dashboard_entry();
  if (!row) {
    m.status = "dashboard empty";
    return;
  }
  if (row->kind == DashboardEntryKind::Primary && row->live) {
    send_p2a("session.cancel", Json{{"reason", "dashboard_ctrl_x"}});
    // The model stops counting the turn as running at once, without waiting for the engine to
    // answer. A further Ctrl+X on a row that is no longer live then takes the arming branch below.
    m.running = false;
    m.arm_esc_cancel_grace();
    m.status = "cancelled primary turn · Ctrl+X again idle → /delete tip";
  } else if (row->kind == DashboardEntryKind::Primary) {
    // The arm is cleared before the command goes out, so one confirmation cannot serve twice. The
    // line sent is plain "/delete", without the word "confirm".
    if (armed(m, "primary")) {
      m.dashboard_arm.reset();
      send_p2a("slash.command", Json{{"command", "delete"}, {"raw", "/delete"}, {"source", "dashboard"}});
      m.begin_awaiting_slash("delete…");
    } else {
      arm(m, "primary");
      m.status = "Ctrl+X again within 2s → /delete (confirm in flow)";
    }
  } else if (row->kind == DashboardEntryKind::Background && row->live) {
    kill_background(m, *row);
    // A live task is killed on the first press; the reset drops any question still open from
    // before.
    m.dashboard_arm.reset();
  } else if (row->kind == DashboardEntryKind::Background) {
    // The arm's id is the bare task key here. x_action puts "x:" in front of its own, so a Ctrl+X
    // question cannot be confirmed by x, nor the other way round.
    if (armed(m, row->key)) {
      m.dismiss_bg_task(row->key);
      m.dashboard_arm.reset();
      m.status = "dismissed " + row->key;
      m.clamp_task_switcher_selected();
    } else {
      arm(m, row->key);
      m.status = "Ctrl+X again within 2s to dismiss " + row->key + " · Esc cancels arm";
    }
  } else {
    m.status = "no kill target · " + row->title;
  }
}

// x and Delete: stops a hosted session (after a second press), kills or
// dismisses a background task.
void x_action(model::AppModel& m) {
  m.clamp_task_switcher_selected();
  const auto row = m.selected_dashboard_entry();
  if (!row) return;
  // This id does not name a session that could be stopped, so x only explains the row and sends
  // nothing.
  if (row->host_id == "hs_idle_fold") {
    m.status = "idle fold · search / pin peers to keep them visible";
    return;
  }
  // A task row carries its would-be host id "hs_bg_" + id; it is a hosted
  // session only once the roster lists that id.
  const bool hosted =
      !row->host_id.empty() &&
      (!row->id.starts_with("bg:") || std::any_of(m.host_rows.begin(), m.host_rows.end(), [&](const auto& h) {
        return h.host_id == row->host_id;
      }));
  // For example, row "bg:t1" with host id "hs_bg_t1" is handled as a task until host_rows lists
  // "hs_bg_t1"; from then on x stops the hosted session instead. A row whose id lacks "bg:" is
  // hosted as soon as it has a host id.
  if (row->kind == DashboardEntryKind::Background && !hosted) {
    if (row->live) {
      kill_background(m, *row);
    } else {
      // Unlike Ctrl+X, this dismisses a settled task on the first press, without arming.
      m.dismiss_bg_task(row->key);
      m.status = "dismissed " + row->key;
    }
  } else if (hosted) {
    // Stopping a session is not undone: it asks first.
    const std::string id = "x:" + row->host_id;
    // The first press must return here: running on to the reset at the end would erase the arm
    // just set, and the second press could never confirm.
    if (!armed(m, id)) {
      arm(m, id);
      m.status = "x again within 2s → stop " + row->title + " · Esc cancels";
      return;
    }
    send_p2a("ui.action", Json{{"action", "host_stop"}, {"hostId", row->host_id}, {"source", "dashboard_x"},
                               {"taskId", row->key}});
    m.status = "host stop · " + row->title;
  } else {
    m.status = "x: nothing to kill · " + row->title;
    return;
  }
  // Reached after an action was carried out. The arm is spent, and the row may be gone, so the
  // selection is adjusted again.
  m.dashboard_arm.reset();
  m.clamp_task_switcher_selected();
}

void enter(model::AppModel& m) {
  m.clamp_task_switcher_selected();
  const std::string text(utf8::trim(m.input));
  // handle_key lets Enter through with a draft only while the journal has the focus. The text then
  // goes to the selected row without attaching, or to the primary session when compose declines
  // it.
  if (!text.empty()) {
    if (dashboard_compose::dashboard_submit_compose(m, text, false)) return;
    close_dashboard(m);
    prompt_send::submit_prompt(m);
    return;
  }
  const auto row = m.selected_dashboard_entry();
  if (!row) {
    close_dashboard(m);
    m.status = "dashboard closed";
    return;
  }
  switch (row->kind) {
    case DashboardEntryKind::Dispatch:
      // With no text there is nothing to send yet, so Enter only switches to composing. The
      // worker, goal and loop rows do the same.
      m.dashboard_compose_active = true;
      m.status = zh(m) ? "调度：输入提示词后 Enter · Ctrl+S 开并进入" : "dispatch: type prompt · Enter · Ctrl+S attach";
      return;
    case DashboardEntryKind::Primary:
      close_dashboard(m);
      m.status = zh(m) ? "已回到主会话" : "back to primary session";
      return;
    case DashboardEntryKind::Background: {
      // The dashboard stays open and nothing is sent: the pending question has to be answered
      // before switching.
      if (row->state == "permission") {
        m.status = "background task needs permission · answer on strip first";
        return;
      }
      if (!row->host_id.empty()) {
        send_p2a("ui.action", Json{{"action", "host_attach"},
                                   {"hostId", row->host_id},
                                   {"sessionId", row->session_id},
                                   {"taskId", row->key}});
      } else {
        Json p{{"action", "foreground_task"}, {"taskId", row->key}};
        if (!row->session_id.empty()) p["sessionId"] = row->session_id;
        send_p2a("ui.action", std::move(p));
      }
      close_dashboard(m);
      m.status = "switching to " + row->key + "…";
      return;
    }
    case DashboardEntryKind::Worker:
      m.dashboard_compose_active = true;
      m.status = "compose → worker " + row->title + " · type reply · Enter send";
      return;
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      m.dashboard_compose_active = true;
      m.status = "compose → " + row->title + " · " + row->detail;
      return;
  }
}

void esc_ladder(model::AppModel& m) {
  // Each press takes one step. With a filter set and row 3 selected, the first press clears the
  // filter, the second returns to row 0 and the third closes the dashboard. An open arm is dealt
  // with earlier, in withdraw_unconfirmed_arm.
  if (!m.dashboard_search_text.empty()) {
    m.dashboard_search_text.clear();
    m.clamp_task_switcher_selected();
    m.status = "filter cleared";
  } else if (m.dashboard_selected > 0 && row_count(m) > 0) {
    m.dashboard_selected = 0;
    m.status = zh(m) ? "已回到列表顶部 · Esc 再关 Dashboard" : "selection reset · Esc again closes Dashboard";
  } else {
    close_dashboard(m);
    m.status = "dashboard closed";
  }
}

void help(model::AppModel& m) {
  m.push_system(
      "── Agent Dashboard ──\n"
      "Single-process roster: primary · bg · workers · goal · loop.\n"
      "j/k · ↑/↓     select (peek under header)\n"
      "Enter         open bg / close if primary\n"
      "x · Ctrl+X    kill / dismiss (×2 on settled)\n"
      "Ctrl+R        rename selected\n"
      "p             pin / unpin (journal focused)\n"
      "Ctrl+/        search filter\n"
      "g             group by state ↔ name (journal focused)\n"
      "n / r         new session · /resume disk\n"
      "Esc           step-back (arm → search → select → close)\n"
      "Ctrl+\\ / B   toggle\n"
      "Not multi-pager attach (architecture: one duplex agent).");
  m.status = "dashboard help · see journal";
}

// The keys without Ctrl or Alt. The letters that stop, replace or rearrange
// act only with the journal focused: typed into the compose line they are text.
// (Ctrl+T and Ctrl+G keep their session meanings, so pin and order are p and g.)
bool plain_key(model::AppModel& m, const KeyEvent& k) {
  const std::size_t n = row_count(m);
  const bool up = k.code.key == Key::Up || is(k, U'k');
  const bool down = k.code.key == Key::Down || is(k, U'j');
  if (up || down) {
    m.clamp_task_switcher_selected();
    // Movement stops at the first and last row without wrapping: with 3 rows, index 2 stays put on
    // j. Adding to the index instead of subtracting from n keeps n = 0 from underflowing.
    if (up && m.dashboard_selected > 0) --m.dashboard_selected;
    if (down && m.dashboard_selected + 1 < n) ++m.dashboard_selected;
    // The open question was about the row selected before, so moving drops it, even when the
    // selection was already at an end.
    m.dashboard_arm.reset();
    return true;
  }
  switch (k.code.key) {
    case Key::Enter:
      enter(m);
      return true;
    case Key::Delete:
      x_action(m);
      return true;
    case Key::Esc:
      esc_ladder(m);
      return true;
    default:
      break;
  }
  if (is(k, U'?')) {
    help(m);
    return true;
  }
  // The keys above this line, j, k and ? among them, act without the journal focus. From here on
  // false leaves the letter to the caller.
  if (!m.journal_focus) return false;
  if (char_in(k, U"xX")) {
    x_action(m);
    return true;
  }
  if (char_in(k, U"nN")) {
    close_dashboard(m);
    send_p2a("ui.action", Json{{"action", "new_session"}});
    m.status = "new session…";
    return true;
  }
  if (is(k, U'p')) {
    m.toggle_dashboard_pin_selected();
    return true;
  }
  if (is(k, U'g')) {
    m.dashboard_group_by_name = !m.dashboard_group_by_name;
    // Regrouping can change the order of the rows, so the same index may now stand for another
    // row.
    m.clamp_task_switcher_selected();
    m.status = m.dashboard_group_by_name ? "group by name" : "group by state (need → fail → work → idle)";
    return true;
  }
  if (char_in(k, U"rR")) {
    close_dashboard(m);
    // The draft goes without an entry in the history, unlike a text that is sent. The flag below
    // marks the coming list as the user's own request, as request_resume_list does.
    m.clear_input_draft();
    m.resume_list_requested = true;
    send_p2a("slash.command", Json{{"command", "resume"}, {"raw", "/resume"}, {"source", "dashboard"}});
    m.begin_awaiting_slash("resume…");
    return true;
  }
  return false;
}

// List mode's chain; search mode hands it what it does not use itself.
bool list_key(model::AppModel& m, const KeyEvent& k) {
  // Shift+Tab is not used in list mode: it falls through every test below and comes back as false.
  if (k.code.key == Key::Tab && !shift(k)) {
    toggle_compose(m);
    return true;
  }
  // The brackets need no journal focus, since they are tested before plain_key. In search mode
  // they are filter text and do not get here.
  if (plain(k) && char_in(k, U"[]")) {
    const bool prev = is(k, U'[');
    send_p2a("ui.action", Json{{"action", "host_cycle"}, {"dir", prev ? -1 : 1}, {"source", "dashboard"}});
    m.status = prev ? "host cycle · previous" : "host cycle · next";
    return true;
  }
  if (ctrl(k) && is(k, U's')) {
    send_and_attach(m);
    return true;
  }
  if (ctrl(k) && is(k, U'/')) {
    toggle_search(m);
    return true;
  }
  if (ctrl(k) && is(k, U'r')) {
    start_rename(m);
    return true;
  }
  if (ctrl(k) && char_in(k, U"xX")) {
    ctrl_x(m);
    return true;
  }
  // The Ctrl chords of the dashboard are all tested above; any other chord with Ctrl or Alt goes
  // back to the caller unused.
  if (!plain(k)) return false;
  return plain_key(m, k);
}

bool search_key(model::AppModel& m, const KeyEvent& k) {
  switch (k.code.key) {
    case Key::Backspace:
      utf8::pop_back(m.dashboard_search_text);
      m.clamp_task_switcher_selected();
      return true;
    case Key::Enter:
      m.dashboard_search_active = false;
      m.status = "filter · " + std::to_string(row_count(m)) + " row(s)";
      return true;
    case Key::Esc:
      m.dashboard_search_active = false;
      // The rows stay filtered after the box closes. The next Esc runs through esc_ladder, whose
      // first step clears the text.
      m.status = "search closed · filter kept (Esc clears)";
      return true;
    case Key::Delete:
      // Returned at once, because list_key would run x_action and stop or dismiss a row while the
      // user is editing the filter.
      return false;
    case Key::Char:
      // A chord such as Ctrl+S or Ctrl+R is not filter text; it leaves the switch and is handled
      // by list_key.
      if (!plain(k)) break;
      if (utf8::char_count(m.dashboard_search_text) < kSearchMax) {
        m.dashboard_search_text += char_text(k.code.ch);
        // A longer filter changes which rows are shown, so the selection starts again from the
        // top.
        m.dashboard_selected = 0;
        m.clamp_task_switcher_selected();
      }
      // Also true once the filter holds 48 characters: the extra one is swallowed instead of
      // acting as a list command.
      return true;
    default:
      break;
  }
  // Arrows, Tab and chords keep their list meaning, so rows can be selected while the filter is
  // being typed.
  return list_key(m, k);
}

}  // namespace

void toggle_dashboard_pane(model::AppModel& m) {
  if (m.dashboard_open) {
    m.dashboard_open = false;
    m.tasks_expanded = false;
    m.status = "dashboard closed";
    return;
  }
  m.open_task_switcher();
  m.todos_pane_open = false;
  // Opening asks the engine for the roster of hosted sessions; closing sends nothing.
  send_p2a("ui.action", Json{{"action", "host_roster"}, {"source", "dashboard_open"}});
  m.status = zh(m) ? "Dashboard · j/k · Enter · 点 ■ 或 Ctrl+\\ 关闭"
                   : "Dashboard · j/k · Enter · click ■ or Ctrl+\\ to close";
}

bool handle_toggle_key(model::AppModel& m, const KeyEvent& k) {
  // Does not look at whether the dashboard is open, so the same keys open and close it.
  if (!ctrl(k) || !(is(k, U'b') || is(k, U'\\'))) return false;
  toggle_dashboard_pane(m);
  return true;
}

bool withdraw_unconfirmed_arm(model::AppModel& m, const KeyEvent& k) {
  if (!m.dashboard_arm) return false;
  // Copied, because the reset below destroys the stored id while the status text still depends on
  // it.
  const std::string id = m.dashboard_arm->first;
  const bool stop = id.starts_with("x:");
  // A question armed by x is confirmed by Delete, or by x with the journal focused; any other is
  // confirmed by Ctrl+X. The "x:" prefix that x_action writes is the only thing telling the two
  // apart.
  const bool confirms = stop ? plain(k) && (k.code.key == Key::Delete || (m.journal_focus && char_in(k, U"xX")))
                             : ctrl(k) && char_in(k, U"xX");
  // The arm is left in place for a confirming key, since ctrl_x and x_action test its id and age
  // themselves.
  if (confirms) return false;
  // Read before the reset, as armed() needs the stored time.
  const bool live = armed(m, id);
  m.dashboard_arm.reset();
  if (!live) return false;  // run out: its question no longer holds
  m.status = stop ? "stop cancelled" : id == "primary" ? "delete cancelled" : "dismiss cancelled";
  // Esc answers the question; any other key goes on to do its own work.
  return k.code.key == Key::Esc;
}

bool handle_key(model::AppModel& m, const KeyEvent& k) {
  if (!m.dashboard_open || m.screen != Screen::Session) return false;
  // Tab and Ctrl+S belong to the dashboard whatever the draft holds: they
  // are how a typed message is sent to the row (an open completion popup
  // keeps its Tab).
  const bool compose_key =
      (k.code.key == Key::Tab && !shift(k) && m.completions.empty()) || (ctrl(k) && is(k, U's'));
  // With a draft in the prompt, ordinary keys belong to the prompt: after "fix" a typed j is text
  // and gets false here. With the journal focused, or while searching or renaming, the dashboard
  // takes the key despite the draft.
  if (!(m.input.empty() || m.journal_focus || m.dashboard_search_active || m.dashboard_rename_active || compose_key))
    return false;
  // Tested before search because Ctrl+R also works in search mode and leaves both flags set; the
  // letters must then go into the new name, not into the filter.
  if (m.dashboard_rename_active) {
    rename_key(m, k);
    return true;
  }
  if (m.dashboard_search_active) return search_key(m, k);
  return list_key(m, k);
}

}  // namespace dashboard_keys
