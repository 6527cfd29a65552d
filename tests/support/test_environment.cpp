// Linked into every test program: the tests see the same environment
// wherever they run (a terminal inside tmux or screen, a desktop session,
// a user's colour and layout settings), so none of it moves a row.
#include <stdlib.h>

#include <initializer_list>

namespace {

const bool kCleared = [] {
  for (const char* name :
       {"TMUX", "TMUX_PANE", "STY", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "COLORTERM", "COLUMNS", "LINES",
        "NO_COLOR", "QUORLE_COLOR", "QUORLE_CONFIG_DIR", "QUORLE_PAGER_COMPACT", "QUORLE_PAGER_HPAD",
        "QUORLE_PAGER_MOUSE", "QUORLE_PAGER_MINIMAL", "QUORLE_PAGER_OSC8", "QUORLE_PAGER_SHELL_LAYOUT",
        "QUORLE_PAGER_SKIP_HOME", "QUORLE_PAGER_AGENT", "QUORLE_PAGER_FORCE_TUI", "QUORLE_PAGER_TOML",
        "QUORLE_PAGER_UI_JSON", "QUORLE_COPY_FILE", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL", "EDITOR"})
    ::unsetenv(name);
  ::setenv("TERM", "xterm-256color", 1);
  return true;
}();

}  // namespace
