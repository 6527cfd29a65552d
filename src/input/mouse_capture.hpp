#pragma once
// Whether the pager asks the terminal for mouse events, and the hook the
// focus changes call so capture stays what start-up chose.

namespace input {

// True unless QUORLE_PAGER_MOUSE is "0", "no", "off" or "false" (trimmed,
// any case); unset means true.
bool mouse_capture_enabled();

// The prompt took the focus back (or a turn was stopped): capture is the
// start-up choice again. A user who switched capture off keeps the
// terminal's own selection; nothing here turns capture on over that choice.
void set_mouse_capture_active();

}  // namespace input
