#pragma once
// Task rows as the tool and background-task handlers address them: by task
// id, first match in list order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tasks/model_tasks.hpp"

namespace model {
struct AppModel;
}

namespace a2p_tools_rows {

model_tasks::BgTaskChrome* find_row(model::AppModel& m, std::string_view task_id);

// Appends a row started now: no progress, no tokens, not finished, not
// dismissed, no outcome.
model_tasks::BgTaskChrome& append_row(model::AppModel& m, std::string task_id, std::string kind, std::string title,
                                      std::string detail, std::string state);

// The row ended ("completed" or "failed").
bool is_settled(const model_tasks::BgTaskChrome& row);

// Keeps the largest token count reported so far.
void raise_tokens(model_tasks::BgTaskChrome& row, std::optional<std::uint64_t> tokens);

}  // namespace a2p_tools_rows
