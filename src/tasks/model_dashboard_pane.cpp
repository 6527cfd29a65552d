// The Dashboard pane's lines, rebuilt on every frame from the model: header,
// cards, search, peek, compose or rename line, parallel lines, background
// tasks and hosted sessions by state, the control group, finished work and
// the footers.

#include "tasks/model_dashboard_pane.hpp"

#include <algorithm>
#include <chrono>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "model/model_attention.hpp"
#include "tasks/model_workers.hpp"

namespace model_tasks {

// Turns the model into the pane's text, one string per line. tasks_pane_lines reads the model
// without changing it: it sorts background tasks into four groups, counts workers into the same
// groups, then appends its blocks in a fixed order. Dispatch, primary and worker entries become
// cards through format_dashboard_nav_card, background tasks go through push_bg_task_pane_lines,
// and hosted sessions through hosted_session_line. The selection is resolved once near the start
// and passed on as an id or a key, so each helper only compares strings. Counts come from whole
// groups, while the rows listed under them are capped.
std::vector<std::string> format_dashboard_nav_card(const DashboardNavEntry& e, bool selected, bool zh) {
  using selection::truncate_to_display_width;
  // Idle keeps this default. A failed entry shares its glyph with a working one, so on a card only
  // the state text tells them apart.
  std::string_view glyph = "○";
  switch (e.status_bucket) {
    case DashboardStatusBucket::Need:
      glyph = "⚠";
      break;
    case DashboardStatusBucket::Fail:
    case DashboardStatusBucket::Work:
      glyph = "●";
      break;
    case DashboardStatusBucket::Idle:
      break;
  }
  std::vector<std::string> out;
  out.push_back(std::string(selected ? "›" : " ") + " " + (e.nested ? "├ " : "") + std::string(glyph) +
                (e.pinned ? "📌" : "") + " " + truncate_to_display_width(e.title, 36) + "  " +
                truncate_to_display_width(e.state, 16));
  std::string parts;
  // "—" stands for a missing value. Primary and worker cards still print "ctx —" then, while other
  // kinds leave the segment out.
  if (!e.tokens.empty() && e.tokens != "—")
    strings::append_segment(parts, (zh ? "上下文 " : "ctx ") + e.tokens);
  else if (e.kind == DashboardEntryKind::Primary || e.kind == DashboardEntryKind::Worker)
    strings::append_segment(parts, zh ? "上下文 —" : "ctx —");
  if (!e.model.empty() && e.model != "—") strings::append_segment(parts, truncate_to_display_width(e.model, 18));
  strings::append_segment(parts, e.age);
  // The peek wins over the detail. A dispatch entry's detail is left off its card.
  if (!e.peek.empty())
    strings::append_segment(parts, truncate_to_display_width(e.peek, 56));
  else if (!e.detail.empty() && e.kind != DashboardEntryKind::Dispatch)
    strings::append_segment(parts, truncate_to_display_width(e.detail, 48));
  // A nested card carries "│" down under the "├" of its first line, so both lines read as one
  // branch.
  if (!parts.empty()) out.push_back((e.nested ? "  │  " : "    ") + parts);
  return out;
}

}  // namespace model_tasks

namespace model {
namespace {

using model_tasks::BgTaskChrome;
using model_tasks::DashboardEntryKind;
using model_tasks::DashboardNavEntry;
using model_tasks::DashboardStatusBucket;
using selection::truncate_to_display_width;
using strings::equals_any;

// The values index the group arrays in tasks_pane_lines and the word tables in section, and they
// follow the order of the sections on screen. Changing one means reordering those tables too.
enum Group : std::uint8_t { Need = 0, Fail = 1, Run = 2, Done = 3 };

// A state that matches no list, an empty one included, counts as running, so each visible task
// lands in exactly one group and the counts add up.
Group bg_bucket(std::string_view state) {
  if (equals_any(state, {"permission", "needs_input"})) return Need;
  if (equals_any(state, {"error", "failed"})) return Fail;
  if (equals_any(state, {"done", "completed"})) return Done;
  return Run;
}

// Expects the label made by worker_phase_label, not the raw phase. Labels such as "Thinking" fall
// through to the running group.
Group worker_group(std::string_view label) {
  if (label == "Needs input") return Need;
  if (label == "Failed") return Fail;
  if (label == "Done") return Done;
  return Run;
}

// Works by exclusion: a status outside this list counts as active, so a "paused" goal keeps its
// line here. task_strip instead names the statuses it accepts.
bool active(std::string_view status) {
  return !status.empty() && !equals_any(status, {"done", "idle", "none", "stopped", "completed"});
}

// The count is that of the whole group, not of the rows below it: twelve running entries give "▾
// running 12" even though at most eight tasks are listed.
std::string section(Group g, bool zh, std::size_t count) {
  static constexpr std::string_view en[] = {"need input", "failed", "running", "done"};
  static constexpr std::string_view cn[] = {"待输入", "失败", "进行中", "已完成"};
  return "▾ " + std::string(zh ? cn[g] : en[g]) + " " + std::to_string(count);
}

// ASCII case-insensitive equality.
bool same_text(std::string_view a, std::string_view b) { return utf8::ascii_lower(a) == utf8::ascii_lower(b); }

// A hosted session's line: the dashboard lists it, so the pane shows it.
std::string hosted_session_line(const DashboardNavEntry& e, bool selected, bool zh) {
  std::string_view glyph = "·";
  switch (e.status_bucket) {
    case DashboardStatusBucket::Need:
      glyph = "⚠";
      break;
    case DashboardStatusBucket::Fail:
      glyph = "×";
      break;
    case DashboardStatusBucket::Work:
      glyph = "◇";
      break;
    case DashboardStatusBucket::Idle:
      break;
  }
  // An untitled session falls back to its key, so the line still names something that can be told
  // apart.
  return std::string(selected ? "›" : " ") + " " + std::string(glyph) + " " + (zh ? "会话" : "session") + " · " +
         truncate_to_display_width(e.title.empty() ? e.key : e.title, 40) + " — " + e.state;
}

}  // namespace

// Builds every part of the row separately, leaves it empty when there is nothing to say, and joins
// them at the end, so a missing part leaves no stray separator. It only appends to `out`, which
// lets tasks_pane_lines call it once per task on the same list.
void push_bg_task_pane_lines(std::vector<std::string>& out, const BgTaskChrome& task, std::string_view selected_key,
                             bool zh, time_source::Instant now) {
  std::string progress;
  // A known, non-zero total gives a fraction, even at the start: 0 of 10 shows " · 0/10". Without
  // a total a non-zero count stands alone, so 42 from a monitor shows " · 42 lines". A total that
  // is present but zero shows no progress at all.
  if (task.progress_done && task.progress_total.value_or(0) != 0) {
    progress = " · " + std::to_string(*task.progress_done) + "/" + std::to_string(*task.progress_total);
  } else if (task.progress_done.value_or(0) != 0 && !task.progress_total) {
    progress = " · " + std::to_string(*task.progress_done);
    if (task.kind == "monitor") progress += zh ? " 行" : " lines";
  }
  const std::string& name = task.title.empty() ? task.task_id : task.title;

  // A kind without a translation below is shown as it came.
  std::string tag = task.kind;
  if (task.kind.empty())
    tag = zh ? "任务" : "task";
  else if (equals_any(task.kind, {"bg", "background"}))
    tag = zh ? "后台" : "bg";
  else if (task.kind == "goal")
    tag = zh ? "目标" : "goal";
  else if (task.kind == "loop")
    tag = zh ? "循环" : "loop";
  else if (task.kind == "worker")
    tag = zh ? "工人" : "worker";
  else if (task.kind == "monitor")
    tag = zh ? "监视" : "monitor";

  // The raw state is the fallback label. The word lists for input, done and failure match those in
  // bg_bucket, so the glyph agrees with the section the row stands in; a state like "queued" is
  // listed under running but keeps its own word and the "·" glyph.
  std::string label = task.state;
  std::string_view glyph = "·";
  if (equals_any(task.state, {"permission", "needs_input"})) {
    label = zh ? "待输入" : "needs input";
    glyph = "⚠";
  } else if (equals_any(task.state, {"done", "completed"})) {
    label = zh ? "完成" : "done";
    glyph = "◆";
  } else if (equals_any(task.state, {"error", "failed"})) {
    label = zh ? "失败" : "failed";
    glyph = "×";
  } else if (equals_any(task.state, {"running", "working"})) {
    label = zh ? "运行中" : "running";
    glyph = "◇";
  }
  // An empty key is no selection, even for a task without an id.
  const bool selected = !selected_key.empty() && task.task_id == selected_key;

  std::string meta;
  // The duration runs from the start to `now`, not to the task's end, so on a finished row it
  // would keep growing.
  if (!equals_any(task.state, {"done", "completed"}))
    strings::append_segment(meta, classic_telemetry::format_duration_instant(task.started_at, now));
  if (task.tokens.value_or(0) != 0)
    strings::append_segment(meta, classic_telemetry::format_output_tokens(*task.tokens, zh ? "zh-CN" : "en"));
  // The leading separator is added only when there is something behind it.
  if (!meta.empty()) meta = " · " + meta;

  const std::string_view detail = utf8::trim(task.detail);
  // A detail that merely repeats the name or the state label is dropped, whatever its ASCII case:
  // "Running" next to the label "running" adds nothing.
  const bool shown = !detail.empty() && !same_text(detail, name) && !same_text(detail, label);
  // The choice counts characters, while the cuts count display columns. A 30-letter ASCII detail
  // stays on the row, cut to 28 columns; a 40-letter one moves to a second line, where it fits
  // within 52.
  const bool inline_detail = shown && utf8::char_count(detail) <= 36;
  out.push_back(std::string(selected ? "›" : " ") + " " + std::string(glyph) + " " + tag + " · " +
                truncate_to_display_width(name, 40) + " — " + label + meta + progress +
                (inline_detail ? " · " + truncate_to_display_width(detail, 28) : std::string()));
  if (shown && !inline_detail) out.push_back("    " + truncate_to_display_width(detail, 52));
}

std::vector<std::string> AppModel::tasks_pane_lines() const {
  const bool zh = locale_is_zh(locale);
  // Read once, so every duration in the frame is measured against the same instant.
  const Instant now = clock.now();
  const auto count = [](std::optional<std::uint32_t> v) { return static_cast<std::size_t>(v.value_or(0)); };

  // Visible background tasks by group; fail by title, run with monitors last.
  std::vector<const BgTaskChrome*> groups[4];
  std::size_t visible = 0;
  for (const BgTaskChrome& task : bg_tasks) {
    // The row's own flag and the set of dismissed ids are both checked: a row whose flag is clear
    // still stays hidden while its id is in the set.
    if (task.dismissed || dismissed_bg_task_ids.contains(task.task_id) || task.state == "dismissed") continue;
    groups[bg_bucket(task.state)].push_back(&task);
    ++visible;
  }
  // Stable sorting keeps tasks with equal titles in their stored order, so rows don't trade places
  // from one frame to the next.
  std::stable_sort(groups[Fail].begin(), groups[Fail].end(),
                   [](const BgTaskChrome* a, const BgTaskChrome* b) { return a->title < b->title; });
  // Only monitor or not matters here; otherwise the stored order stays. Monitor A, task B, monitor
  // C, task D become B, D, A, C. As the section lists just its first tasks, monitors are the first
  // to be left out.
  std::stable_sort(groups[Run].begin(), groups[Run].end(), [](const BgTaskChrome* a, const BgTaskChrome* b) {
    return a->kind != "monitor" && b->kind == "monitor";
  });
  std::size_t workers[4] = {0, 0, 0, 0};
  // Workers are only counted here; their rows are the cards built further down.
  for (const auto& w : worker_rows) ++workers[worker_group(model_tasks::worker_phase_label(w))];
  const bool goal = active(route.goal_status);
  const bool loop = active(route.loop_status);
  // An active goal and an active loop each count as one running entry, matching the two lines the
  // running section adds for them.
  const std::size_t extra = (goal ? 1 : 0) + (loop ? 1 : 0);
  std::size_t group_count[4];
  for (int g = 0; g < 4; ++g) group_count[g] = groups[g].size() + workers[g];
  group_count[Run] += extra;

  std::size_t header[4] = {group_count[0], group_count[1], group_count[2], group_count[3]};
  // With neither worker rows nor visible tasks there is nothing to count, so the head line uses
  // the route's own counters. The section headings keep using group_count.
  if (worker_rows.empty() && visible == 0) {
    header[Need] = count(route.workers_needs_input);
    header[Fail] = 0;
    header[Run] = count(route.workers_working) + extra;
    header[Done] = count(route.workers_done);
  }
  // Takes the larger of two views instead of their sum, so work present in both is not counted
  // twice. With 3 hosts, 1 worker, 2 visible tasks and an active goal it is max(3, 1 + 1 + 2 + 1)
  // = 5.
  const std::size_t total = std::max(host_rows.size(), 1 + worker_rows.size() + visible + extra);

  const std::vector<DashboardNavEntry> entries = dashboard_rows_beside_tasks();
  const std::optional<DashboardNavEntry> selected = selected_dashboard_entry();
  // Points into the local `selected`, which has to stay alive and unchanged for as long as
  // `chosen` is used. Null means that nothing is selected.
  const DashboardNavEntry* chosen = selected ? &*selected : nullptr;
  // Without a selection the entry with the id "primary" gets the marker, but the peek block below
  // stays out because it needs a real selection.
  const std::string selected_id = chosen ? chosen->id : std::string("primary");
  // Only a background task's own row marks a task line, never a hosted session sharing its key.
  const std::string selected_key =
      chosen && chosen->kind == DashboardEntryKind::Background && chosen->id.starts_with("bg:") ? chosen->key : "";

  std::vector<std::string> out;
  std::string head = "■ Dashboard  " + std::to_string(total);
  if (!host_rows.empty() && !attached_host_id.empty()) {
    const auto at = std::find_if(host_rows.begin(), host_rows.end(),
                                 [this](const HostRosterRow& h) { return h.host_id == attached_host_id; });
    // Positions start at 1, and an attached id that isn't in the roster also gives 1.
    const std::size_t position = at == host_rows.end() ? 1 : static_cast<std::size_t>(at - host_rows.begin()) + 1;
    // The row with the id "hs_idle_fold" is not counted as a host. With the attached session
    // second of four rows, one of them that row, the head gets " · 2/3". The minimum of 1 keeps it
    // from ever showing "/0".
    const auto hosts = static_cast<std::size_t>(std::count_if(
        host_rows.begin(), host_rows.end(), [](const HostRosterRow& h) { return h.host_id != "hs_idle_fold"; }));
    head += " · " + std::to_string(position) + "/" + std::to_string(std::max<std::size_t>(hosts, 1));
  }
  const std::string_view head_words[4] = {zh ? " 待输入" : " awaiting", zh ? " 失败" : " failed",
                                          zh ? " 进行中" : " working", zh ? " 完成" : " done"};
  // Relies on head_words being in Group order; empty groups are left out.
  for (int g = 0; g < 4; ++g)
    if (header[g] != 0) head += " · " + std::to_string(header[g]) + std::string(head_words[g]);
  out.push_back(std::move(head));

  // Looping over the kinds on the outside fixes the order of the cards whatever the order of
  // `entries`, while entries of one kind keep theirs. Other kinds are not drawn as cards.
  for (const DashboardEntryKind kind : {DashboardEntryKind::Dispatch, DashboardEntryKind::Primary,
                                        DashboardEntryKind::Worker})
    for (const DashboardNavEntry& e : entries)
      if (e.kind == kind)
        for (std::string& l : model_tasks::format_dashboard_nav_card(e, e.id == selected_id, zh))
          out.push_back(std::move(l));

  // Once typing ends the text stays visible as a filter, without the cursor block, so a shortened
  // list is still explained.
  if (dashboard_search_active || !dashboard_search_text.empty())
    out.push_back("  " + std::string(dashboard_search_active ? (zh ? "搜索" : "Search") : (zh ? "过滤" : "filter")) +
                  ": " + dashboard_search_text + (dashboard_search_active ? "▌" : ""));

  if (chosen) {
    // An entry without a host id skips the search and ends up on its detail line instead.
    const auto host = chosen->host_id.empty()
                          ? host_rows.end()
                          : std::find_if(host_rows.begin(), host_rows.end(),
                                         [chosen](const HostRosterRow& h) { return h.host_id == chosen->host_id; });
    if (host != host_rows.end() && !host->peek_lines.empty()) {
      out.push_back("  ── peek · " + truncate_to_display_width(chosen->title, 28) + " ──");
      // Shows the last five lines only: with 8 stored, `from` is 3 and indexes 3 to 7 are printed.
      // Testing the size first matters because the subtraction is unsigned and would wrap for a
      // shorter list.
      const std::size_t from = host->peek_lines.size() > 5 ? host->peek_lines.size() - 5 : 0;
      for (std::size_t i = from; i < host->peek_lines.size(); ++i)
        out.push_back("  │ " + truncate_to_display_width(host->peek_lines[i], 68));
    } else if (!chosen->detail.empty()) {
      out.push_back("  ▸ " + truncate_to_display_width(chosen->detail, 70));
    }
  }

  // The rename prompt takes the place of the target and compose lines, so only one text field
  // shows at a time.
  if (dashboard_rename_active) {
    out.push_back("  rename: " + dashboard_rename_text + "▌  (Enter save · Esc cancel)");
  } else {
    // A draft of nothing but white space shows the hint. Line breaks become spaces because each
    // string in `out` is one line of the pane.
    const std::string text = utf8::trim(input).empty()
                                 ? std::string(zh ? "（输入回复或调度提示词 · Tab 切换）"
                                                  : "(type reply or dispatch prompt · Tab focus)")
                                 : truncate_to_display_width(strings::replace_all(input, "\n", " "), 56);
    // The target on a line of its own: behind a long draft the pane's edge
    // would cut it off.
    out.push_back("  → " + dashboard_compose_target_label() + "  ·" +
                  (dashboard_compose_active ? (zh ? "输入" : "compose") : (zh ? "列表" : "list")));
    out.push_back("  ❯ " + text);
  }

  if (!parallel_goal.empty())
    out.push_back("  " + std::string(zh ? "目标" : "goal") + "  " + truncate_to_display_width(parallel_goal, 64));

  // Worker rows already have cards, so the summary is shown only without them.
  if (worker_rows.empty()) {
    const std::size_t need = count(route.workers_needs_input), working = count(route.workers_working),
                      done = count(route.workers_done);
    // An unset flight line is replaced by a summary built from the counters, if one of them is
    // non-zero. A line that is set but blank is not replaced, which suppresses the summary.
    if (!parallel_flight_line && (need | working | done) != 0) {
      out.push_back(zh ? "◆ 并行  完成 " + std::to_string(done) + " · 工作 " + std::to_string(working) + " · 待输入 " +
                             std::to_string(need)
                       : "◆ parallel  " + std::to_string(done) + " done · " + std::to_string(working) + " working · " +
                             std::to_string(need) + " need input");
    } else if (parallel_flight_line && !utf8::trim(*parallel_flight_line).empty()) {
      out.push_back(*parallel_flight_line);
    }
  }

  // The cap counts tasks, not lines: a task with a long detail takes two, so six tasks may fill
  // twelve lines. Whatever is left out shows only in the heading's count.
  const auto list = [&](Group g, std::size_t cap) {
    for (std::size_t i = 0; i < groups[g].size() && i < cap; ++i)
      push_bg_task_pane_lines(out, *groups[g][i], selected_key, zh, now);
  };
  // The count includes workers, so a heading may stand with no task rows under it when only
  // workers are in that group.
  if (group_count[Need] != 0) {
    out.push_back(section(Need, zh, group_count[Need]));
    list(Need, 6);
  }
  if (group_count[Fail] != 0) {
    out.push_back(section(Fail, zh, group_count[Fail]));
    list(Fail, 6);
  }
  if (group_count[Run] != 0) {
    out.push_back(section(Run, zh, group_count[Run]));
    list(Run, 8);
    // The goal and loop lines come after the list and outside its cap, so a long run of tasks
    // cannot push them out of the section.
    if (goal) {
      const std::string objective =
          truncate_to_display_width(route.goal_objective.empty() ? route.goal_status : route.goal_objective, 40);
      out.push_back("  ◆ " + std::string(zh ? "目标" : "goal") + " · " + objective + " — " + route.goal_status +
                    (route.goal_turns.empty() ? "" : " · turn " + route.goal_turns) +
                    (route.goal_evidence ? " · " + std::to_string(*route.goal_evidence) + " ev" : ""));
    }
    if (loop) {
      // The last branch makes a temporary, so the whole conditional yields a new string whose life
      // the const reference extends to the end of this block.
      const std::string& name = !route.loop_name.empty() ? route.loop_name
                                : !route.loop_id.empty() ? route.loop_id
                                                         : std::string("loop");
      std::string runs;
      // A missing or zero maximum leaves out the slash: 3 runs show " · 3", and with a maximum of
      // 10 " · 3/10".
      if (route.loop_runs)
        runs = " · " + std::to_string(*route.loop_runs) +
               (route.loop_max_runs.value_or(0) != 0 ? "/" + std::to_string(*route.loop_max_runs) : "");
      out.push_back("  ◇ " + std::string(zh ? "循环" : "loop") + " · " + truncate_to_display_width(name, 40) + " — " +
                    route.loop_status + runs);
    }
  }

  // Hosted sessions the dashboard can select have a line of their own.
  std::vector<const DashboardNavEntry*> hosted;
  // Chosen by id prefix, not by kind. The pointers refer into `entries`, which is const and lives
  // until the method returns.
  for (const DashboardNavEntry& e : entries)
    if (e.id.starts_with("host:")) hosted.push_back(&e);
  if (!hosted.empty()) {
    out.push_back("▾ " + std::string(zh ? "会话" : "sessions") + " " + std::to_string(hosted.size()));
    for (const DashboardNavEntry* e : hosted) out.push_back(hosted_session_line(*e, e->id == selected_id, zh));
  }

  // Either field is enough to show a checkpoint. A missing kind reads as "pause", the same default
  // task_strip uses.
  const bool checkpoint = !route.checkpoint_kind.empty() || !route.checkpoint_blocker.empty();
  if (checkpoint || !prompt_queue.empty()) {
    out.push_back(zh ? "▾ 控制" : "▾ control");
    if (checkpoint)
      out.push_back(std::string(zh ? "  ◇ 检查点 · " : "  ◇ checkpoint · ") +
                    (route.checkpoint_kind.empty() ? std::string("pause") : route.checkpoint_kind) +
                    (route.checkpoint_blocker.empty() ? ""
                                                      : " · " + truncate_to_display_width(route.checkpoint_blocker, 36)) +
                    " · /checkpoint resume");
    if (!prompt_queue.empty())
      out.push_back(std::string(zh ? "  ▷ 队列 · " : "  ▷ queue · ") +
                    model_prompt::format_prompt_queue_subtitle(prompt_queue, zh));
  }

  if (group_count[Done] != 0) {
    out.push_back(section(Done, zh, group_count[Done]));
    list(Done, 4);
  } else if (worker_rows.empty() && last_outcome && last_outcome->agents_finished != 0) {
    out.push_back(agents_finished_line(zh, last_outcome->agents_finished));
  }

  if (out.size() < 3)
    out.push_back(zh ? "(无并行作业 · 后台/工人会出现在这里)" : "(no parallel jobs · workers / bg appear here)");
  out.emplace_back();
  out.push_back((zh ? "── 权限 ──  " : "── permission ──  ") + std::string(theme::Theme::short_mode_label(route.mode)) +
                (zh ? " · Shift+Tab 切换 · Ctrl+O always-approve · /mode"
                    : " · Shift+Tab cycle · Ctrl+O always-approve · /mode"));
  out.push_back(zh ? "── 操作 ──  Ctrl+B 折叠 · × 关闭/杀后台 · Tab·Enter·Ctrl+S · j/k · Esc"
                   : "── actions ──  Ctrl+B fold · × dismiss/kill bg · Tab·Enter·Ctrl+S · j/k · Esc");
  // The cap applies to the finished list, so lines are dropped from its end, and the footers count
  // towards it.
  if (out.size() > 48) out.resize(48);
  return out;
}

}  // namespace model
