// The Agent Dashboard's rows: dispatch, the primary session, background
// tasks, workers, goal, loop and hosted sessions, derived afresh on every
// call, filtered and ordered; and the selection index kept meaningful while
// the list changes under it.

#include <algorithm>
#include <chrono>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "tasks/model_workers.hpp"

namespace model_tasks {
namespace {

using strings::contains;
using strings::contains_any;

std::uint8_t kind_rank(DashboardEntryKind kind) {
  switch (kind) {
    case DashboardEntryKind::Dispatch:
      return 0;
    case DashboardEntryKind::Primary:
      return 1;
    case DashboardEntryKind::Worker:
      return 2;
    case DashboardEntryKind::Background:
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      return 3;
  }
  return 3;
}

std::string_view bucket_words(DashboardStatusBucket bucket) {
  switch (bucket) {
    case DashboardStatusBucket::Need:
      return "needs-input awaiting blocked need";
    case DashboardStatusBucket::Fail:
      return "failed error fail";
    case DashboardStatusBucket::Work:
      return "working running busy thinking responding queued";
    case DashboardStatusBucket::Idle:
      break;
  }
  return "idle done completed stopped";
}

// The query after its two-byte or one-byte prefix, trimmed.
std::string_view rest_after(std::string_view q, std::size_t prefix) { return utf8::trim(q.substr(prefix)); }

// Kind rank, pinned first, the state group when `by_state`, then the title.
bool dashboard_less(const DashboardNavEntry& a, const DashboardNavEntry& b, bool by_state) {
  if (kind_rank(a.kind) != kind_rank(b.kind)) return kind_rank(a.kind) < kind_rank(b.kind);
  if (a.pinned != b.pinned) return a.pinned;
  if (by_state && a.status_bucket != b.status_bucket) return a.status_bucket < b.status_bucket;
  return utf8::ascii_lower(a.title) < utf8::ascii_lower(b.title);
}

}  // namespace

DashboardStatusBucket dashboard_status_bucket(std::string_view state, DashboardEntryKind kind) {
  const std::string s = utf8::ascii_lower(state);
  if (kind == DashboardEntryKind::Primary)
    return contains_any(s, {"work", "run", "restor"}) ? DashboardStatusBucket::Work : DashboardStatusBucket::Idle;
  if (contains_any(s, {"permission", "need", "await", "blocked"})) return DashboardStatusBucket::Need;
  if (contains_any(s, {"fail", "error"})) return DashboardStatusBucket::Fail;
  if (contains_any(s, {"done", "complete", "idle", "stopped"})) return DashboardStatusBucket::Idle;
  return DashboardStatusBucket::Work;
}

bool DashboardNavEntry::matches_filter(std::string_view query) const {
  const std::string q = utf8::ascii_lower(utf8::trim(query));
  if (q.empty()) return true;
  const auto lower = [](std::string_view s) { return utf8::ascii_lower(s); };
  if (q.starts_with("a:")) {
    const std::string_view rest = rest_after(q, 2);
    return rest.empty() || contains(lower(title), rest) || contains(lower(key), rest) || contains(lower(id), rest);
  }
  if (q.starts_with("s:")) {
    const std::string_view rest = rest_after(q, 2);
    return rest.empty() || contains(lower(state), rest) || contains(bucket_words(status_bucket), rest);
  }
  if (q.starts_with('#')) {
    const std::string_view rest = rest_after(q, 1);
    return rest.empty() || contains(lower(title + " " + detail + " " + key + " " + peek), rest);
  }
  return contains(lower(title + " " + state + " " + detail + " " + key + " " + id + " " + model + " " + peek), q);
}

void sort_dashboard_tree(std::span<DashboardNavEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DashboardNavEntry& a, const DashboardNavEntry& b) { return dashboard_less(a, b, true); });
}

void sort_dashboard_by_name(std::span<DashboardNavEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const DashboardNavEntry& a, const DashboardNavEntry& b) { return dashboard_less(a, b, false); });
}

}  // namespace model_tasks

namespace model {
namespace {

using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using model_tasks::DashboardStatusBucket;
using selection::truncate_to_display_width;

constexpr std::string_view kIdleFold = "hs_idle_fold";
constexpr std::string_view kPromotedPrefix = "hs_bg_";

std::string without_promoted_prefix(std::string_view host_id) {
  return std::string(host_id.starts_with(kPromotedPrefix) ? host_id.substr(kPromotedPrefix.size()) : host_id);
}

// "59s", "1m 0s", "1h 2m".
std::string seconds_age(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
  return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
}

std::uint64_t seconds_since(Instant from, Instant now) {
  return now <= from ? 0 : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - from).count());
}

std::string context_tokens(const model_route::RouteStatus& r) {
  const auto used = r.ctx_used.value_or(0);
  const auto window = r.ctx_window.value_or(0);
  if (used != 0 && window != 0)
    return model_tasks::compact_tokens_u64(used) + "/" + model_tasks::compact_tokens_u64(window);
  if (used != 0) return model_tasks::compact_tokens_u64(used);
  if (window != 0) return "—/" + model_tasks::compact_tokens_u64(window);
  return {};
}

// The newest journal line worth peeking at, else the last outcome's change.
std::string primary_peek(const AppModel& m) {
  for (auto b = m.blocks.rbegin(); b != m.blocks.rend(); ++b) {
    if (b->id == "__turn_progress__" || b->kind == BlockKind::Thinking || b->kind == BlockKind::System) continue;
    const std::string_view title = utf8::trim(b->title);
    if (!title.empty()) return truncate_to_display_width(title, 48);
    for (const std::string_view line : strings::split_lines(b->body))
      if (!utf8::trim(line).empty()) return truncate_to_display_width(utf8::trim(line), 48);
  }
  if (m.last_outcome) {
    const auto& o = *m.last_outcome;
    return truncate_to_display_width(!o.attention_changed.empty() ? o.attention_changed : o.changes, 48);
  }
  return {};
}

// Token, line or byte count; the diff; verification; the detail.
std::string worker_peek(const model_tasks::WorkerPaneRow& w, const std::string& detail) {
  std::string peek;
  if (w.tokens.value_or(0) != 0)
    strings::append_segment(peek, model_tasks::compact_tokens_u64(*w.tokens));
  else if (w.output_lines != 0)
    strings::append_segment(peek, std::to_string(w.output_lines) + " lines");
  else if (w.output_bytes != 0)
    strings::append_segment(peek, model_tasks::format_bytes_short(w.output_bytes));
  std::string diff;
  if (w.lines_removed != 0) diff = "−" + std::to_string(w.lines_removed);
  if (w.lines_added != 0) diff += (diff.empty() ? "+" : " +") + std::to_string(w.lines_added);
  strings::append_segment(peek, diff);
  if (!w.verify_summary.empty())
    strings::append_segment(peek, truncate_to_display_width(w.verify_summary, 28));
  else if (w.tests_failed != 0)
    strings::append_segment(peek, "✗" + std::to_string(w.tests_failed) + " tests");
  else if (w.tests_passed != 0)
    strings::append_segment(peek, "✓" + std::to_string(w.tests_passed) + " tests");
  strings::append_segment(peek, detail);
  return peek;
}

bool goal_or_loop_shown(std::string_view status) {
  return !status.empty() && !strings::equals_any(status, {"completed", "stopped", "done", "idle", "none"});
}

}  // namespace

std::vector<DashboardNavEntry> AppModel::dashboard_nav_entries() const {
  const bool zh = locale_is_zh(locale);
  const Instant now = clock.now();
  const auto pinned = [this](std::string_view id) { return dashboard_pins.contains(std::string(id)); };
  std::vector<DashboardNavEntry> rows;

  DashboardNavEntry dispatch;
  dispatch.id = dispatch.key = "dispatch";
  dispatch.title = zh ? "[+ 新建会话]" : "[+ New Agent]";
  dispatch.state = zh ? "调度" : "dispatch";
  dispatch.detail = zh ? "输入提示词后 Enter 开新会话 · Ctrl+S 开并进入"
                       : "type a prompt · Enter dispatch · Ctrl+S dispatch+attach";
  dispatch.kind = DashboardEntryKind::Dispatch;
  dispatch.status_bucket = DashboardStatusBucket::Work;
  rows.push_back(std::move(dispatch));

  {
    const std::string_view state_en = running ? "Working" : hydrating ? "Restoring" : "Idle";
    const std::string state = zh ? (running ? "进行中" : hydrating ? "恢复中" : "空闲") : std::string(state_en);
    const std::string model_text = route.model.empty() ? "—" : truncate_to_display_width(route.model, 18);
    DashboardNavEntry p;
    p.id = "primary";
    p.key = session_id;
    p.title = (zh ? "主会话 · " : "primary · ") +
              (session_id.empty() ? std::string("—") : std::string(utf8::first_chars(session_id, 10)));
    p.state = state;
    p.detail = model_text + " · " + state;
    p.session_id = session_id;
    p.host_id = "hs_primary";
    p.model = model_text;
    p.tokens = context_tokens(route);
    if (turn_started_at) p.age = classic_telemetry::format_duration_instant(*turn_started_at, now);
    p.peek = primary_peek(*this);
    p.pinned = pinned("primary") || std::any_of(host_rows.begin(), host_rows.end(), [](const HostRosterRow& h) {
                 return h.kind == "primary" && h.pinned;
               });
    p.live = running;
    p.kind = DashboardEntryKind::Primary;
    p.status_bucket = model_tasks::dashboard_status_bucket(state_en, DashboardEntryKind::Primary);
    rows.push_back(std::move(p));
  }

  for (const auto& task : bg_tasks) {
    if (task.dismissed || dismissed_bg_task_ids.contains(task.task_id) || task.state == "dismissed") continue;
    DashboardNavEntry e;
    e.id = "bg:" + task.task_id;
    e.key = task.task_id;
    e.title = task.title.empty() ? task.task_id : task.title;
    e.state = task.state;
    e.session_id = task.session_id;
    e.host_id = std::string(kPromotedPrefix) + task.task_id;
    e.detail = e.peek = task.detail.empty() ? task.kind + " · " + task.state : truncate_to_display_width(task.detail, 72);
    e.age = seconds_age(seconds_since(task.started_at, now));
    e.live = task.state == "running" || task.state == "permission";
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Background;
    e.status_bucket = model_tasks::dashboard_status_bucket(task.state, e.kind);
    rows.push_back(std::move(e));
  }

  for (const auto& w : worker_rows) {
    const std::string phase(model_tasks::worker_phase_label(w));
    DashboardNavEntry e;
    e.id = "worker:" + w.name;
    e.key = w.name;
    e.title = w.name.empty() ? std::string("worker") : w.name;
    e.state = phase;
    e.session_id = w.agent_id;
    e.model = w.model;
    e.nested = true;
    e.detail = !w.headline.empty()        ? truncate_to_display_width(w.headline, 72)
               : !w.last_activity.empty() ? truncate_to_display_width(w.last_activity, 72)
                                          : phase + " · " + w.model;
    e.peek = worker_peek(w, e.detail);
    e.live = strings::equals_any(phase, {"Queued", "Running", "Thinking", "Responding"});
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Worker;
    e.status_bucket = model_tasks::dashboard_status_bucket(phase, e.kind);
    rows.push_back(std::move(e));
  }

  if (goal_or_loop_shown(route.goal_status)) {
    DashboardNavEntry e;
    e.id = e.key = "goal";
    e.title = route.goal_objective.empty() ? std::string(zh ? "目标" : "goal")
                                           : truncate_to_display_width(route.goal_objective, 40);
    e.state = route.goal_status;
    e.detail = "goal · " + route.goal_status;
    if (route.goal_evidence) e.detail += " · " + std::to_string(*route.goal_evidence) + " ev";
    e.peek = e.detail;
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Goal;
    e.status_bucket = model_tasks::dashboard_status_bucket(route.goal_status, e.kind);
    rows.push_back(std::move(e));
  }

  if (goal_or_loop_shown(route.loop_status)) {
    DashboardNavEntry e;
    e.id = "loop";
    e.key = route.loop_id;
    e.title = !route.loop_name.empty() ? route.loop_name : !route.loop_id.empty() ? route.loop_id : "loop";
    e.state = route.loop_status;
    e.detail = e.peek = "loop · " + route.loop_status;
    e.pinned = pinned(e.id);
    e.kind = DashboardEntryKind::Loop;
    e.status_bucket = model_tasks::dashboard_status_bucket(route.loop_status, e.kind);
    rows.push_back(std::move(e));
  }

  // Hosted sessions: a promoted background task folds into its own row.
  const std::size_t task_rows_end = rows.size();
  for (const HostRosterRow& h : host_rows) {
    if (h.host_id == kIdleFold) {
      DashboardNavEntry e;
      e.id = "host:" + h.host_id;
      e.key = "idle_fold";
      e.title = h.title;
      e.state = "idle";
      e.detail = e.peek = h.peek;
      e.host_id = h.host_id;
      e.kind = DashboardEntryKind::Background;
      e.status_bucket = DashboardStatusBucket::Idle;
      rows.push_back(std::move(e));
      continue;
    }
    if (h.kind == "primary") continue;
    const std::string key = without_promoted_prefix(h.host_id);
    if (h.kind == "promoted_bg") {
      const auto task = std::find_if(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(task_rows_end),
                                     [&key](const DashboardNavEntry& r) {
                                       return r.kind == DashboardEntryKind::Background && r.key == key;
                                     });
      if (task != rows.begin() + static_cast<std::ptrdiff_t>(task_rows_end)) {
        task->host_id = h.host_id;
        if (h.pinned) task->pinned = true;
        if (!h.title.empty()) task->title = h.title;
        continue;
      }
    }
    DashboardNavEntry e;
    e.id = "host:" + h.host_id;
    e.key = key;
    e.title = h.title.empty() ? h.host_id : h.title;
    e.state = h.phase.empty() ? std::string("idle") : h.phase;
    e.detail = e.peek = h.peek;
    e.session_id = h.session_id;
    e.host_id = h.host_id;
    e.pinned = h.pinned || pinned(e.id);
    e.live = h.killable;
    e.kind = DashboardEntryKind::Background;
    e.status_bucket = model_tasks::dashboard_status_bucket(h.phase, e.kind);
    rows.push_back(std::move(e));
  }

  if (!utf8::trim(dashboard_search_text).empty())
    std::erase_if(rows, [this](const DashboardNavEntry& r) { return !r.matches_filter(dashboard_search_text); });
  if (dashboard_group_by_name)
    model_tasks::sort_dashboard_by_name(rows);
  else
    model_tasks::sort_dashboard_tree(rows);
  return rows;
}

std::optional<DashboardNavEntry> AppModel::selected_dashboard_entry() const {
  auto rows = dashboard_nav_entries();
  if (dashboard_selected >= rows.size()) return std::nullopt;
  return std::move(rows[dashboard_selected]);
}

void AppModel::clamp_task_switcher_selected() {
  const std::size_t n = dashboard_nav_entries().size();
  if (n == 0)
    dashboard_selected = 0;
  else if (dashboard_selected >= n)
    dashboard_selected = n - 1;
}

void AppModel::open_task_switcher() {
  dashboard_open = true;
  tasks_expanded = true;
  dashboard_search_active = false;
  todos_pane_open = false;
  dashboard_rename_active = false;
  dashboard_compose_active = false;
  if (!attached_host_id.empty()) {
    select_dashboard_host(attached_host_id);
  } else {
    const auto rows = dashboard_nav_entries();
    const auto primary = std::find_if(rows.begin(), rows.end(),
                                      [](const DashboardNavEntry& r) { return r.kind == DashboardEntryKind::Primary; });
    dashboard_selected = primary == rows.end() ? 0 : static_cast<std::size_t>(primary - rows.begin());
  }
  clamp_task_switcher_selected();
}

void AppModel::select_dashboard_host(std::string_view host_id) {
  if (host_id.empty() || host_id == kIdleFold) return;
  const auto rows = dashboard_nav_entries();
  auto at = std::find_if(rows.begin(), rows.end(), [host_id](const DashboardNavEntry& r) { return r.host_id == host_id; });
  if (at == rows.end() && host_id == "hs_primary")
    at = std::find_if(rows.begin(), rows.end(),
                      [](const DashboardNavEntry& r) { return r.kind == DashboardEntryKind::Primary; });
  if (at != rows.end()) dashboard_selected = static_cast<std::size_t>(at - rows.begin());
}

void AppModel::clear_dashboard_ui_state() {
  dashboard_search_active = false;
  dashboard_search_text.clear();
  dashboard_rename_active = false;
  dashboard_rename_text.clear();
  dashboard_arm.reset();
  dashboard_compose_active = false;
}

void AppModel::toggle_dashboard_pin_selected() {
  const auto row = selected_dashboard_entry();
  if (!row) return;
  if (dashboard_pins.erase(row->id) != 0) {
    status = "unpinned · " + row->id;
  } else {
    dashboard_pins.insert(row->id);
    status = "pinned · " + row->id;
  }
}

std::string AppModel::dashboard_compose_target_label() const {
  const bool zh = locale_is_zh(locale);
  const auto row = selected_dashboard_entry();
  if (!row) return zh ? "主会话" : "primary";
  switch (row->kind) {
    case DashboardEntryKind::Dispatch:
      return zh ? "调度 · 新会话" : "dispatch · new session";
    case DashboardEntryKind::Primary:
      return zh ? "回复 · 主会话" : "reply · primary";
    case DashboardEntryKind::Background:
      return (zh ? "前台+回复 · " : "restore+reply · ") + truncate_to_display_width(row->title, 28);
    case DashboardEntryKind::Worker:
      return (zh ? "工人 · " : "worker · ") + truncate_to_display_width(row->title, 28);
    case DashboardEntryKind::Goal:
    case DashboardEntryKind::Loop:
      break;
  }
  return row->title;
}

}  // namespace model
