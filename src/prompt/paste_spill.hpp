#pragma once
// Long pastes saved as files below the session directory, and the short
// @aliases that stand for long paths in the draft until a prompt leaves.

#include <string>
#include <string_view>

namespace model {
struct AppModel;
}

namespace paste_spill {

// "@" + a short alias for the absolute path `abs`, made from `base_name`;
// the same path keeps its alias. The table keeps the newest 80.
std::string register_path_alias(model::AppModel& m, std::string_view abs, std::string_view base_name);

// `text` with every "@alias" replaced by "@" + its path (spaces written as
// "\ "); longer aliases first, so no alias eats the head of a longer one.
std::string expand_path_aliases_for_send(const model::AppModel& m, std::string_view text);

}  // namespace paste_spill
