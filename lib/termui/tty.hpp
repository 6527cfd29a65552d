#pragma once
// Terminal control on a tty: size, raw mode and the modes a full-screen
// interface enters, undone by one guard on every way out of the process.

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include "termui/rect.hpp"

namespace termui {

// The window size of the terminal behind `fd` (TIOCGWINSZ); none when `fd`
// is not a terminal or reports a zero size.
std::optional<Size> terminal_size(int fd);

// Writes all of `bytes`, going on after partial writes and interruptions.
std::error_code write_all(int fd, std::string_view bytes);

// Counts the times the process came back from a stop (SIGCONT); a frame
// drawn after a change must repaint everything.
unsigned resume_count();

// The read end of a pipe that receives one byte per SIGWINCH ('w') and per
// SIGCONT ('c'); SIGWINCH is watched from the first call on.
int signal_pipe();

// Runs in the handler of every terminating signal, before the terminal is
// restored and the signal takes its default action (the program's last
// words, such as ending its children). It must be safe in a signal handler.
// Null: none.
void set_terminating_signal_hook(void (*hook)());

// Keyboard enhancement flags (progressive enhancement of the keyboard protocol).
namespace keyboard_flags {
inline constexpr std::uint8_t DisambiguateEscapeCodes = 1;
inline constexpr std::uint8_t ReportEventTypes = 2;
inline constexpr std::uint8_t ReportAlternateKeys = 4;
inline constexpr std::uint8_t ReportAllKeysAsEscapeCodes = 8;
}  // namespace keyboard_flags

// Enters terminal modes and undoes every one of them, in reverse order:
// on restore() or destruction, at exit(), on SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (then the signal is raised again with its default action), and on
// SIGSEGV, SIGABRT, SIGBUS and SIGFPE (one write of a prepared restore
// string and tcsetattr, both safe in a signal handler). SIGTSTP restores and
// stops; SIGCONT enters the modes again and counts a resume, after which
// the next frame repaints everything.
//
// One guard at a time: the signal handlers serve the live one.
class TerminalGuard {
 public:
  // `tty_fd`: the terminal whose settings change (its termios are saved
  // once, before the first change). `out_fd`: where mode sequences go; -1
  // means `tty_fd`.
  explicit TerminalGuard(int tty_fd, int out_fd = -1);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Where later mode sequences and the restore string go.
  void set_output_fd(int out_fd);

  std::error_code enable_raw_mode();
  // Pushes the window and icon titles on the terminal's title stack, so the
  // title the program sets is replaced by the user's own when it leaves.
  std::error_code save_title();
  std::error_code enter_alternate_screen();
  std::error_code hide_cursor();
  // Button presses, drags and plain moves, reported in the SGR encoding.
  std::error_code enable_mouse_capture();
  std::error_code enable_bracketed_paste();
  std::error_code enable_focus_reporting();
  std::error_code push_keyboard_flags(std::uint8_t flags);

  // Hands the terminal over for a while (an external editor, a shell):
  // every mode undone as restore() does, but kept for resume(), which enters
  // them again and counts a resume so the next frame repaints everything.
  // While a terminating signal is handled, resume() never returns: the
  // terminal stays restored until the process ends.
  std::error_code suspend();
  std::error_code resume();

  // Undoes every mode entered, newest first; the signal handlers go back to
  // what they were. Safe to call more than once.
  void restore();

  // The bytes restore() writes, for tests.
  std::string_view restore_sequence() const;
};

}  // namespace termui
