#pragma once
// Text from the engine for the journal or the status line: user prompts as
// the engine saw them, answers of engine-side slash commands, and notices
// and errors.

#include <string_view>

#include "base/json_value.hpp"

namespace model {
struct AppModel;
}

namespace a2p_notice {

// "user.message": completes the pager's own block for the prompt, or the
// matching last user block, and appends only when none matches.
void apply_user_message(model::AppModel& m, const Json& payload);
// "slash.result": shows the answer and ends the wait for it.
void apply_slash_result(model::AppModel& m, const Json& payload);
// "system.notice" and "error": short notices go to the status line, the
// rest become System blocks.
void apply_notice(model::AppModel& m, std::string_view type, const Json& payload);

}  // namespace a2p_notice
