#pragma once
// The session screen's keys for the journal: the Esc-rewind picker and its
// confirm step, the journal search and side-question keys, focus switches,
// the journal-focus table (vim keys, folds, turn jumps), and the single-key
// shortcuts (always-approve, multi-line, settings, resume, permission cycle).
// Each function is one step of the session key map; a false result passes
// the key on to the next step.

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace journal_keys {

// Every key while the rewind picker is open.
void handle_esc_rewind_key(model::AppModel& m, const termui::KeyEvent& key);

// Ctrl+o: the always-approve toggle, or send-now in Apple Terminal.
bool handle_ctrl_o(model::AppModel& m, const termui::KeyEvent& key);

// Ctrl+m (multi-line, or the model command from the journal), Ctrl+. and
// Ctrl+X (close the context panel).
bool handle_mode_chords(model::AppModel& m, const termui::KeyEvent& key);

// Space back to the prompt, Ctrl+, and F2 (settings), Ctrl+l (last fold or
// send-now), Shift+Tab (permission mode).
bool handle_focus_and_settings_keys(model::AppModel& m, const termui::KeyEvent& key);

// Ctrl+F, the keys of an open journal search, Esc on the side question, and
// "/" in vim mode.
bool handle_search_keys(model::AppModel& m, const termui::KeyEvent& key);

// Ctrl+S: the resume command.
bool handle_ctrl_s(model::AppModel& m, const termui::KeyEvent& key);

// Tab: focus between the prompt and the journal.
bool handle_tab(model::AppModel& m, const termui::KeyEvent& key);

// Ctrl+Y and y: a finished journal selection; Ctrl+Y in prompt focus: the
// prompt selection or the whole draft.
bool handle_copy_keys(model::AppModel& m, const termui::KeyEvent& key);

// Every other key while the journal has the focus (y, Y and Ctrl+y copy
// the block, its title or the whole journal).
void handle_journal_focus_key(model::AppModel& m, const termui::KeyEvent& key);

}  // namespace journal_keys
