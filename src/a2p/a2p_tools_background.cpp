// Background tasks and monitors: their rows in the tasks strip, the status
// line, and a journal block when one ends.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "a2p/a2p_blocks.hpp"
#include "a2p/a2p_payload.hpp"
#include "a2p/a2p_tools.hpp"
#include "a2p/a2p_tools_rows.hpp"
#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace a2p_tools {
namespace {

using a2p_payload::text;
using model::AppModel;
using model_tasks::BgTaskChrome;

constexpr std::size_t kPromptTitleColumns = 72;

// Each half is optional on its own, so a message that reports just one counter can be told from
// one that reports zero.
struct Progress {
  std::optional<std::uint32_t> done;
  std::optional<std::uint32_t> total;
};

// The camel-case key decides whenever it is present, even with an unusable value.
Progress read_progress(const Json& p) {
  return {a2p_payload::count_u32(a2p_payload::member2(p, "progressDone", "done")),
          a2p_payload::count_u32(a2p_payload::member2(p, "progressTotal", "total"))};
}

// An absent counter leaves the row's value alone: a row at 3 of 10 that receives just a done of 4
// becomes 4 of 10. Unlike tokens, a counter may also move down.
void apply_progress(BgTaskChrome& row, const Progress& progress) {
  if (progress.done) row.progress_done = progress.done;
  if (progress.total) row.progress_total = progress.total;
}

// The first of the three token keys that is present decides.
std::optional<std::uint64_t> read_progress_tokens(const Json& p) {
  const Json* v = a2p_payload::member(p, "outputTokens");
  if (!v) v = a2p_payload::member2(p, "totalTokens", "total_tokens");
  return a2p_payload::count(v);
}

// "bg-" and the row count plus one, moved on past ids that rows already hold
// so that an id-less task never lands on an earlier task's row.
std::string default_task_id(AppModel& m) {
  // With rows "bg-1" and "bg-3" the count gives 3, which is taken, so the result is "bg-4".
  for (std::size_t n = m.bg_tasks.size() + 1;; ++n) {
    std::string id = "bg-" + std::to_string(n);
    if (!a2p_tools_rows::find_row(m, id)) return id;
  }
}

// The payload's title wins, then the first line of the last prompt, then a label built from kind
// and id. The caller has already filled in a missing id, so the label names a task.
std::string started_title(const AppModel& m, const std::string& title, const std::string& kind, const std::string& id) {
  if (!title.empty()) return title;
  const std::string_view prompt = utf8::trim(m.last_prompt_text);
  if (!prompt.empty()) {
    std::string line = journal_format::first_line(prompt);
    if (utf8::char_count(line) > kPromptTitleColumns)
      line = selection::truncate_to_display_width(line, kPromptTitleColumns);
    if (!line.empty()) return line;
  }
  return (kind == "monitor" ? "Monitor · " : "Background · ") + id;
}

// The kind is tested before the session, so a monitor that has a session id still reads "monitor ·
// streaming".
std::string started_detail(const std::string& detail, const std::string& kind, const std::string& session_id) {
  if (!detail.empty()) return detail;
  if (kind == "monitor") return "monitor · streaming";
  if (!session_id.empty()) return "session · " + session_id;
  return "running in background";
}

std::string first_line_or(const std::string& text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : journal_format::first_line(text);
}

// "background-" and the journal length, moved on past ids already in the
// journal so that an id-less completion always gets its block.
std::string default_completion_block_id(AppModel& m) {
  // The id has to be free because apply_background_completed takes an existing block as a repeat
  // and adds nothing. With four blocks it tries "background-4", then "background-5".
  for (std::size_t n = m.blocks.size();; ++n) {
    std::string id = "background-" + std::to_string(n);
    if (!a2p_blocks::find_block(m, id)) return id;
  }
}

}  // namespace

void apply_background_started(AppModel& m, const Json& p) {
  const std::string task_id = text(p, "taskId");
  const std::string id = task_id.empty() ? default_task_id(m) : task_id;
  const std::string kind = [&] {
    std::string k = text(p, "kind");
    return k.empty() ? std::string("background") : k;
  }();
  const std::string session_id = text(p, "sessionId");
  std::string title = started_title(m, text(p, "title"), kind, id);
  std::string detail = started_detail(text(p, "detail"), kind, session_id);
  const Progress progress = read_progress(p);
  // A restore to the foreground puts its id in this set. A new start under that id takes it out
  // again, even when the row below turns out to be finished.
  m.dismissed_bg_task_ids.erase(id);

  if (BgTaskChrome* row = a2p_tools_rows::find_row(m, id)) {
    // Both signs of an end are required. A completion sets them together, so a start that arrives
    // after it can fill in a missing title but cannot reopen the row.
    if (a2p_tools_rows::is_settled(*row) && row->ended_at) {
      // A finished task is not restarted by a late start.
      if (row->title.empty() && !title.empty()) row->title = std::move(title);
      m.status = task_id.empty() ? std::string("background task already finished")
                                 : "background " + task_id + " · already finished";
      return;
    }
    // The row is reused for the new run. Outcome and end time are cleared along with the state, or
    // it would read as running and ended at once; its start time and tokens stay as they were.
    row->title = std::move(title);
    row->detail = std::move(detail);
    row->kind = kind;
    row->state = "running";
    row->dismissed = false;
    row->outcome.reset();
    row->ended_at.reset();
    if (!session_id.empty()) row->session_id = session_id;
    apply_progress(*row, progress);
  } else {
    BgTaskChrome& added = a2p_tools_rows::append_row(m, id, kind, std::move(title), std::move(detail), "running");
    // append_row takes neither session nor counters, so they are set through the reference it
    // returns.
    added.session_id = session_id;
    apply_progress(added, progress);
  }
  m.status = task_id.empty() ? std::string("background task started") : "background " + task_id + " · started";
}

// Progress for an unknown id creates the row, so updates that come before or without a start are
// still shown. A message without an id names no row and is dropped. The status line is left alone.
void apply_background_progress(AppModel& m, const Json& p) {
  const std::string task_id = text(p, "taskId");
  if (task_id.empty()) return;
  const Progress progress = read_progress(p);
  const auto tokens = read_progress_tokens(p);
  std::string detail = text(p, "detail");
  std::string title = text(p, "title");
  std::string kind = text(p, "kind");

  if (BgTaskChrome* row = a2p_tools_rows::find_row(m, task_id)) {
    apply_progress(*row, progress);
    a2p_tools_rows::raise_tokens(*row, tokens);
    if (!detail.empty()) row->detail = std::move(detail);
    if (!title.empty()) row->title = std::move(title);
    if (!kind.empty()) row->kind = std::move(kind);
    // Progress moves a row waiting in "permission" back to "running" and lifts its dismissed mark.
    // A settled row has taken the late text and counters above but keeps its final state.
    if (!a2p_tools_rows::is_settled(*row)) {
      row->state = "running";
      row->dismissed = false;
    }
    return;
  }
  BgTaskChrome& added =
      a2p_tools_rows::append_row(m, task_id, kind.empty() ? std::string("monitor") : std::move(kind),
                                 title.empty() ? "Monitor · " + task_id : std::move(title),
                                 detail.empty() ? std::string("streaming") : std::move(detail), "running");
  apply_progress(added, progress);
  added.tokens = tokens;
}

void apply_background_permission(AppModel& m, const Json& p) {
  const std::string task_id = text(p, "taskId");
  const std::string tool = text(p, "tool");
  const std::string summary = text(p, "summary");
  const std::string task_label = task_id.empty() ? std::string("task") : task_id;
  const std::string tool_label = tool.empty() ? std::string("tool") : tool;

  // Without an id there is no row to mark, and the request shows in the status line alone.
  if (!task_id.empty()) {
    if (BgTaskChrome* row = a2p_tools_rows::find_row(m, task_id)) {
      row->state = "permission";
      row->detail = "permission · " + tool_label;
      if (!summary.empty()) row->detail += " · " + summary;
      row->dismissed = false;
    } else {
      a2p_tools_rows::append_row(m, task_id, "background", "Background · " + task_id, "permission · " + tool_label,
                                 "permission");
    }
  }
  // No key here answers it: y/a/n act only on a request box.
  m.status = "background " + task_label + " · permission · " + tool_label;
}

void apply_background_completed(AppModel& m, const Json& p) {
  const std::string task_id = text(p, "taskId");
  // A completion without a usable "ok" counts as failed, whereas apply_tool_end takes a missing
  // one as success.
  const bool ok = a2p_payload::flag(p, "ok").value_or(false);
  const bool restored = a2p_payload::flag(p, "restored").value_or(false);
  const std::string result = text(p, "result");
  const std::string error = text(p, "error");
  const std::string task_label = task_id.empty() ? std::string("task") : task_id;
  // Deriving the block id from the task id lets a repeated completion find the block it already
  // has.
  const std::string block_id = task_id.empty() ? default_completion_block_id(m) : "background-" + task_id;

  // A restore returns before any block is made or outcome recorded. One without an id cannot name
  // a row and goes on as an ordinary completion.
  if (restored && !task_id.empty()) {
    // The task came back to the foreground: its row goes, and stays gone.
    m.bg_tasks.erase_if([&task_id](const BgTaskChrome& r) { return r.task_id == task_id; });
    m.dismissed_bg_task_ids.insert(task_id);
    // The list may just have become shorter, so the selection is clamped after the erase.
    m.clamp_task_switcher_selected();
    m.status = "restored background " + task_id + " to foreground";
    return;
  }

  const std::string session_id = text(p, "sessionId");
  const std::string state = ok ? "completed" : "failed";
  if (!task_id.empty()) {
    if (BgTaskChrome* row = a2p_tools_rows::find_row(m, task_id)) {
      row->state = state;
      row->outcome = ok;
      row->ended_at = m.clock.now();
      if (!session_id.empty()) row->session_id = session_id;
      // A result is preferred even for a failed task, then the error, then the bare state word.
      row->detail = !result.empty()  ? journal_format::first_line(result)
                    : !error.empty() ? journal_format::first_line(error)
                                     : state;
      // Success fills an unfinished counter, so 7 of 9 becomes 9 of 9. A failed task keeps the
      // point it reached.
      if (ok && row->progress_done && row->progress_total && *row->progress_done < *row->progress_total)
        row->progress_done = row->progress_total;
    } else {
      std::string detail = ok ? first_line_or(result, "completed") : first_line_or(error, "failed");
      BgTaskChrome& added =
          a2p_tools_rows::append_row(m, task_id, "background", "Background · " + task_id, std::move(detail), state);
      added.session_id = session_id;
      // The real start is unknown, so the row begins and ends at the same instant. The end time
      // also makes a later start message treat it as finished.
      added.ended_at = added.started_at;
      added.outcome = ok;
    }
  }

  const std::string status = "background " + task_label + " · " + state;
  // A repeated completion has refreshed the row by now; it updates the status but adds no second
  // block.
  if (a2p_blocks::find_block(m, block_id)) {
    m.status = status;
    return;
  }

  model::Block b;
  b.id = block_id;
  if (ok) {
    b.title = "◆ Background · " + task_label + " · ok";
    model::assign_bounded(
        b.body, result.empty() ? std::string_view("Background task completed without a text result.") : result);
  } else {
    b.title = "⚠ Background · " + task_label + " · FAILED";
    model::assign_bounded(b.body,
                          error.empty() ? std::string_view("Background task failed without an error message.") : error);
  }
  // A success is folded, while a failure stays open with its error text showing.
  b.collapsed = ok;
  b.state = ok ? 1 : 0;
  b.kind = model::BlockKind::System;
  b.tier = ok ? 1 : 0;
  m.push_block(std::move(b));
  m.status = status;

  if (!ok) {
    // A failure is brought into view.
    m.selected = m.blocks.empty() ? 0 : m.blocks.size() - 1;
    m.follow_tail = true;
  }
}

}  // namespace a2p_tools
