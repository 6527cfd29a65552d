#pragma once
// The session screen's key map, one step after another in a fixed order:
// draft clearing and line editing, the toggles, then the tail of queue,
// send-now, history, newline and Esc keys, and last the focus tables (draft
// editing and moves, Enter, paging from the prompt).

#include <cstdint>

#include "termui/events.hpp"

namespace model {
struct AppModel;
}

namespace prompt_keys {

// One key on the session screen, after the global chords.
void handle_session_key(model::AppModel& m, const termui::KeyEvent& key);

// PageUp (-1) / PageDown (+1) inside a draft taller than the dock; false
// when the draft fits or the caret is already at that end.
bool scroll_prompt_page(model::AppModel& m, std::int32_t dir);

// The wrap width of the draft: the dock's width less its frame (at least 8).
std::size_t prompt_wrap_width(const model::AppModel& m);

}  // namespace prompt_keys
