/*
 * Appends task and worker rows directly to the model's lists and returns a reference to the stored
 * row, so a test can set further fields in place. A task's start time is read from the model's
 * clock at the call; a worker row gets no time here.
 */
#pragma once
// Background tasks and workers as the engine reports them, for the tasks and
// dashboard tests.

#include <string>

#include "model/model.hpp"

namespace tasks_fixture {

inline model_tasks::BgTaskChrome& add_task(model::AppModel& m, std::string id, std::string state, std::string title,
                                           std::string kind = "background") {
  model_tasks::BgTaskChrome row;
  row.task_id = std::move(id);
  row.kind = std::move(kind);
  row.state = std::move(state);
  row.title = std::move(title);
  row.started_at = m.clock.now();
  return m.bg_tasks.emplace_back(std::move(row));
}

inline model_tasks::WorkerPaneRow& add_worker(model::AppModel& m, std::string name, std::string phase,
                                              std::string model_name = "") {
  model_tasks::WorkerPaneRow w;
  w.name = std::move(name);
  w.phase = std::move(phase);
  w.model = std::move(model_name);
  return m.worker_rows.emplace_back(std::move(w));
}

}  // namespace tasks_fixture
