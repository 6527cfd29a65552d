#pragma once
// Keys that answer count only as deliberate presses. While the user is
// typing (a printable key less than a pause ago), and in the instant a
// surface that asks comes up, the keys of typing go on into the prompt draft
// and the keys that answer wait. Every surface that answers, approves or
// submits asks this one guard.

#include <optional>
#include <string>
#include <string_view>

#include "base/time_source.hpp"
#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace typing_guard {

// What a surface says while its answer keys wait.
inline constexpr std::string_view kHeldText = "typing goes to the prompt · pause, then answer";
inline constexpr std::string_view kHeldTextZh = "输入进入提示框 · 停顿后再作答";

// A character typed as text: no Ctrl, Alt or Super, not a control character.
bool printable(const termui::KeyEvent& k);
// A printable key was typed as text just now.
void note_typed(model::AppModel& m);
// Answer keys wait: text was typed less than a pause ago, or the surface
// came up at `shown` less than a reaction time ago.
bool holds(const model::AppModel& m, std::optional<time_source::Instant> shown = std::nullopt);
// Keys that move a marker and answer nothing; they reach a surface that holds.
bool navigation(const termui::KeyEvent& k);
// The status for a key held back: it says what happened and what to do, so
// it stays true once the pause has come.
std::string held_status(const termui::KeyEvent& k);
// A printable key goes into the draft at the caret and Backspace deletes
// there, both as typing; false (and nothing done) for every other key.
bool type_into_draft(model::AppModel& m, const termui::KeyEvent& k);

}  // namespace typing_guard
