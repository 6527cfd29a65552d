#pragma once
// Answers to the pager's requests: the resume list, the rewind picker and
// its result, and the answer to a side question.

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_resume {

void apply_resume_list(model::AppModel& m, const Json& payload);
void apply_rewind_open(model::AppModel& m, const Json& payload);
void apply_rewind_result(model::AppModel& m, const Json& payload);
// "side_question.result" and "session.side_question.result".
void apply_side_question_result(model::AppModel& m, const Json& payload);

}  // namespace a2p_resume
