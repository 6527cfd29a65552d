#pragma once
// Parallel-worker events: the ledger line, the worker roster, workers that
// wait for the user, and the merge and aggregate cards that close a run.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_parallel {

void apply_ledger(model::AppModel& m, const Json& payload);
void apply_roster(model::AppModel& m, const Json& payload);
void apply_needs_input(model::AppModel& m, const Json& payload);
void apply_merge(model::AppModel& m, const Json& payload);
void apply_aggregate(model::AppModel& m, const Json& payload);

}  // namespace a2p_parallel
