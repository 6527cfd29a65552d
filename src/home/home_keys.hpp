#pragma once
// Keys and clicks of the screens before a session: the home menu with its
// one-line task prompt, the language picker and the changelog. These
// handlers get the key code only: Ctrl or Alt with a letter acts as the
// letter.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace home_keys {

// The home menu row whose hotkey is `c` (either case), while the task line
// is empty; none otherwise.
std::optional<std::size_t> home_hotkey_row(const model::AppModel& m, char32_t c);
void handle_home_key(model::AppModel& m, termui::KeyCode key);
// Runs the row at `index` of the decorated menu; past the end nothing.
void activate_home_item(model::AppModel& m, std::size_t index);

void handle_language_key(model::AppModel& m, termui::KeyCode key);
// Chooses language row `index` (0 Chinese, 1 English, 2 Japanese).
void activate_language(model::AppModel& m, std::size_t index);

void handle_changelog_key(model::AppModel& m, termui::KeyCode key);

// The resume picker needs Ctrl: it tells typed letters from Ctrl+/ search.
void handle_resume_key(model::AppModel& m, termui::KeyCode key, termui::KeyModifiers mods);
// The question an armed deletion asks, naming the entry by `name`.
std::string delete_prompt(std::string_view name);
// How the question names the entry armed for deletion; none when nothing
// (or an entry no longer listed) is armed.
std::optional<std::string> armed_delete_name(const model::AppModel& m);
// A deletion is armed only while its question shows: every key but a plain
// y on the picker's list withdraws it. True when the key was the answer
// (Esc, q) and has no other work.
bool withdraw_unconfirmed_delete(model::AppModel& m, const termui::KeyEvent& k);
// Resumes an own session or asks the engine to import a foreign one;
// `index` is into `resume_items`.
void activate_resume_item(model::AppModel& m, std::size_t index);

// A left-button press on a screen before a session (home, language,
// changelog, resume and project pickers); false on any other screen.
bool click(model::AppModel& m, std::uint16_t column, std::uint16_t row);

}  // namespace home_keys
