#pragma once
// Whether the pager asks the terminal for mouse events.

namespace input {

// True unless QUORLE_PAGER_MOUSE is "0", "no", "off" or "false" (trimmed,
// any case); unset means true.
bool mouse_capture_enabled();

}  // namespace input
