#pragma once
// Typing is told from deliberate keys: a printable key a moment ago means
// the user is typing, and the keys of typing go on into the prompt draft.

#include <string_view>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace typing_guard {

// What a surface says while its shortcut keys wait for typing to stop.
inline constexpr std::string_view kHeldText = "typing goes to the prompt · shortcut keys wait until you stop";
inline constexpr std::string_view kHeldTextZh = "输入进入提示框 · 停止输入后快捷键生效";

// A character typed as text: no Ctrl, Alt or Super, not a control character.
bool printable(const termui::KeyEvent& k);
// A printable key was typed as text just now.
void note_typed(model::AppModel& m);
// Text was typed less than a pause ago.
bool holds(const model::AppModel& m);
// A printable key goes into the draft at the caret and Backspace deletes
// there, both as typing; false (and nothing done) for every other key.
bool type_into_draft(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace typing_guard
