/*
 * Applies strip clicks to the model and words the outcome in m.status. Closing finds the item by
 * id in the current list: the queue returns early with its panel open, while other items go
 * through dismiss_bg_task, whose result decides whether a kill is sent.
 */
#include "tasks/tasks_strip.hpp"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "link/protocol.hpp"
#include "model/model.hpp"

namespace tasks_strip {

void toggle_tasks_pane(model::AppModel& m) {
  m.tasks_expanded = !m.tasks_expanded;
  // Copied from the new value rather than flipped by itself, so the two flags agree after this
  // call even if they differed before.
  m.dashboard_open = m.tasks_expanded;
  if (m.tasks_expanded) m.todos_pane_open = false;
  m.status = m.tasks_expanded ? model::t3(m.locale, "任务面板 · 再点条/↗ 或 Ctrl+B 关闭",
                                          "tasks pane · click strip/↗ or Ctrl+B to close",
                                          "タスクパネル · 帯/↗ または Ctrl+B で閉じる")
                              : model::t3(m.locale, "任务条已折叠", "tasks strip collapsed", "タスク帯を折りたたみ");
}

void close_tasks_strip_head(model::AppModel& m, std::string_view item_id) {
  const bool zh = model::locale_is_zh(m.locale);
  const auto items = m.task_strip_items();
  if (items.empty()) {
    m.status = "no tasks";
    return;
  }
  // An item gone since the frame was drawn: nothing of what the user saw is left to close.
  const auto item = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.id == item_id; });
  if (item == items.end()) return;
  const std::string id = item->id;
  if (item->kind == "queue") {
    m.open_prompt_queue_panel();
    send_p2a("prompt.queue.open", Json::object());
    m.status = zh ? "队列优先 · 已打开面板（你的消息优先）" : "queue first · panel open (your messages first)";
    return;
  }
  // Runs for every kind but the queue. The branches below only word the status, so hiding the item
  // rests on this call; they still read `item`, so `items` must stay valid while the model
  // changes.
  if (m.dismiss_bg_task(id)) {
    send_p2a("background.task.kill", Json{{"taskId", id}});
    m.status = zh ? "后台 " + id + " · 终止中…" : "background " + id + " · kill…";
  } else if (item->kind == "checkpoint") {
    m.status = zh ? "检查点已隐藏 · 耐久文件仍在 · /checkpoint clear 清除"
                  : "checkpoint hidden · durable file kept · /checkpoint clear";
  } else if (item->kind == "worker") {
    // Only the strip lets go of it: the worker goes on, and the dashboard lists it.
    const std::string name = item->title.substr(0, item->title.find(" — "));
    m.status = zh ? "工人 " + name + " · 已从任务条隐藏 · 仍在工作（仪表盘可见）"
                  : "worker " + name + " · hidden from the strip · keeps working (dashboard)";
  } else {
    m.status = zh ? "任务 " + id + " · 已关闭" : "task " + id + " · dismissed";
  }
  // Counted afresh after the dismissal; the total is not capped by the 0 passed in, so the strip
  // folds only when no item is left.
  if (m.task_strip(0).total == 0) m.tasks_expanded = false;
}

}  // namespace tasks_strip
