#pragma once
// Events of the work a turn does: tool runs from start to receipt, streamed
// thinking and answers, verification results and background tasks. Each
// handler folds one message into the model; none sends anything back.

#include <string_view>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_tools {

// "tool.start" and "tool.progress": one live Tool block per run, keyed by
// `blockId`; "Task" and "Agent" runs also keep a task row.
void apply_tool_start(model::AppModel& m, const Json& payload);
void apply_tool_progress(model::AppModel& m, const Json& payload);
// Moves the todo counters from a label that reports "Todos" ('Todos 2/5',
// 'Todos: 4'); other labels change nothing.
void seed_plan_todos_from_todowrite_summary(model::AppModel& m, std::string_view tool_name, std::string_view label);

// "tool.end": settles the run's block into a one-line receipt.
void apply_tool_end(model::AppModel& m, const Json& payload);
// Durations not worth a receipt segment: '0.0s', '<1s', '0ms', ...
bool is_noise_duration_token(std::string_view text);

// "thinking.delta" and "thinking.end".
void apply_thinking_delta(model::AppModel& m, const Json& payload);
void apply_thinking_end(model::AppModel& m, const Json& payload);
// "assistant.delta" appends, "assistant.final" replaces; `type` tells which.
void apply_assistant(model::AppModel& m, const Json& payload, std::string_view type);

// "verify.result": a Verify block of its own, or a note on the Tool block
// that ran the check.
void apply_verify_result(model::AppModel& m, const Json& payload);

// "background.task.started", "…progress", "…permission", "…completed".
void apply_background_started(model::AppModel& m, const Json& payload);
void apply_background_progress(model::AppModel& m, const Json& payload);
void apply_background_permission(model::AppModel& m, const Json& payload);
void apply_background_completed(model::AppModel& m, const Json& payload);

}  // namespace a2p_tools
