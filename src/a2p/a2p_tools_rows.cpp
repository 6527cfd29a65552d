/*
 * Lookup and update helpers for the rows in `m.bg_tasks`, the one list the handlers share; a
 * failed lookup gives null, on which callers append a row or do nothing.
 */
#include "a2p/a2p_tools_rows.hpp"

#include <algorithm>

#include "model/model.hpp"

namespace a2p_tools_rows {

model_tasks::BgTaskChrome* find_row(model::AppModel& m, std::string_view task_id) { return m.bg_tasks.find(task_id); }

model_tasks::BgTaskChrome& append_row(model::AppModel& m, std::string task_id, std::string kind, std::string title,
                                      std::string detail, std::string state) {
  model_tasks::BgTaskChrome row;
  row.task_id = std::move(task_id);
  row.kind = std::move(kind);
  row.title = std::move(title);
  row.detail = std::move(detail);
  row.state = std::move(state);
  // The model's clock also stamps the end of a task, so both times are comparable.
  row.started_at = m.clock.now();
  return m.bg_tasks.emplace_back(std::move(row));
}

bool is_settled(const model_tasks::BgTaskChrome& row) { return row.state == "completed" || row.state == "failed"; }

void raise_tokens(model_tasks::BgTaskChrome& row, std::optional<std::uint64_t> tokens) {
  // After 900, a report of 400 leaves 900; an absent count changes nothing.
  if (tokens) row.tokens = std::max(row.tokens.value_or(0), *tokens);
}

}  // namespace a2p_tools_rows
