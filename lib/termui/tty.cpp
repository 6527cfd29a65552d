/*
 * Switches terminal modes on and makes sure they can be undone from ordinary code, from exit() and
 * from signal handlers. The state lives in one global, g, because handlers get no object to work
 * on. Each mode entered is added to g.modes, from which publish() prepares the restore and enter
 * strings that handlers write without allocating. Stops and resumes replay those strings and raise
 * a counter that tells Terminal::draw to repaint, while a pipe passes window changes and resumes
 * on to an event loop.
 */
#include "termui/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace termui {
namespace {

enum class Mode : std::uint8_t { Raw, Title, AltScreen, HiddenCursor, Mouse, Paste, Focus, Keyboard };

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
// Switched off in the reverse of the order above.
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";

// Everything the signal handlers read. Strings are prepared on the main
// thread into the slot not in use, then published by switching the index.
struct Prepared {
  // A fixed array, since a handler must not allocate or touch a std::string that may be half
  // changed.
  std::array<char, 512> bytes{};
  std::size_t len = 0;
};

struct GuardState {
  std::atomic<bool> live{false};
  std::atomic<int> tty_fd{-1};
  std::atomic<int> out_fd{-1};
  // Holds real settings only once have_saved is true, so the flag is set after the copy is filled.
  termios saved{};
  std::atomic<bool> have_saved{false};
  termios raw{};
  std::atomic<bool> raw_on{false};
  Prepared restore[2];
  Prepared enter[2];
  std::atomic<int> slot{0};
  // Set by the first handler that restores and cleared on re-entry, so the restore string goes out
  // once per stop or ending.
  std::atomic<bool> restored_by_signal{false};
  std::vector<std::pair<Mode, std::uint8_t>> modes;  // main thread only
};

GuardState g;
std::atomic<unsigned> g_resumes{0};
std::atomic<int> g_pipe_write{-1};
std::atomic<int> g_pipe_read{-1};

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction g_old_actions[sizeof kTerminating / sizeof kTerminating[0]];
struct sigaction g_old_tstp;
struct sigaction g_old_cont;
bool g_handlers_installed = false;

void write_fully(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      // Other errors end the attempt quietly: a handler has nobody to report them to.
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

int output_fd() {
  const int out = g.out_fd.load();
  return out >= 0 ? out : g.tty_fd.load();
}

// Async-signal-safe: one write of the prepared string, then the saved termios.
void restore_in_signal() {
  // live is tested first, so without a guard the flag stays untouched. The exchange lets one
  // caller through and turns later ones away.
  if (!g.live.load() || g.restored_by_signal.exchange(true)) return;
  const Prepared& r = g.restore[g.slot.load()];
  const int fd = output_fd();
  if (fd >= 0 && r.len > 0) write_fully(fd, r.bytes.data(), r.len);
  if (g.have_saved.load()) tcsetattr(g.tty_fd.load(), TCSANOW, &g.saved);
}

void notify(char c) {
  const int fd = g_pipe_write.load();
  // Before signal_pipe() has been called there is no pipe, and the byte is dropped. The pipe is
  // non-blocking, so a full one drops it too instead of hanging the handler.
  if (fd >= 0) {
    const ssize_t ignored = ::write(fd, &c, 1);
    (void)ignored;
  }
}

void set_default_and_raise(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // A signal is blocked while its own handler runs, so raise() alone would leave it pending until
  // the return. Unblocked, it takes its default action right here.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

std::atomic<void (*)()> g_signal_hook{nullptr};
std::atomic<bool> g_ending{false};

void on_terminating_signal(int sig) {
  const int saved_errno = errno;
  // One ending at a time: a signal caught on another thread meanwhile waits
  // here for the first to end the process.
  if (g_ending.exchange(true)) {
    for (;;) ::pause();
  }
  // The hook first: a program it ends may have held the terminal (an
  // external editor killed in raw mode), and the restore comes after it.
  if (const auto hook = g_signal_hook.load()) hook();
  restore_in_signal();
  set_default_and_raise(sig);
  errno = saved_errno;
}

void on_tstp(int sig);

void install_tstp() {
  struct sigaction sa {};
  sa.sa_handler = on_tstp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

// Async-signal-safe: the raw settings and the mode sequences once more.
void reenter_in_signal() {
  if (!g.live.load()) return;
  // The raw settings return before the sequences are sent, the reverse of the restore, which puts
  // the saved settings back last.
  if (g.raw_on.load()) tcsetattr(g.tty_fd.load(), TCSANOW, &g.raw);
  const Prepared& e = g.enter[g.slot.load()];
  const int fd = output_fd();
  if (fd >= 0 && e.len > 0) write_fully(fd, e.bytes.data(), e.len);
  // Re-arms the restore for the next stop or ending.
  g.restored_by_signal.store(false);
}

void on_tstp(int sig) {
  const int saved_errno = errno;
  restore_in_signal();
  set_default_and_raise(sig);  // stops here until SIGCONT
  // The default action is still in place after the raise; without this the next Ctrl-Z would stop
  // the process with its modes on.
  install_tstp();
  // The kernel drops the stop in an orphaned process group; then no SIGCONT
  // comes to enter the modes again.
  if (g.restored_by_signal.load()) {
    reenter_in_signal();
    g_resumes.fetch_add(1);
    notify('c');
  }
  errno = saved_errno;
}

void on_cont(int) {
  // write and tcsetattr may change errno, which the interrupted code could be about to read.
  const int saved_errno = errno;
  reenter_in_signal();
  g_resumes.fetch_add(1);
  notify('c');
  errno = saved_errno;
}

void on_winch(int) {
  const int saved_errno = errno;
  notify('w');
  errno = saved_errno;
}

void install_handlers() {
  // A second pass would save our own handlers as the old ones, and uninstalling could no longer
  // bring the originals back.
  if (g_handlers_installed) return;
  struct sigaction sa {};
  sa.sa_handler = on_terminating_signal;
  // The others wait while one is handled on this thread.
  sigemptyset(&sa.sa_mask);
  for (const int sig : kTerminating) sigaddset(&sa.sa_mask, sig);
  for (std::size_t i = 0; i < std::size(kTerminating); ++i) sigaction(kTerminating[i], &sa, &g_old_actions[i]);
  // The old action is fetched separately because install_tstp() also runs from on_tstp, where it
  // must not be overwritten.
  sigaction(SIGTSTP, nullptr, &g_old_tstp);
  install_tstp();
  struct sigaction cont {};
  cont.sa_handler = on_cont;
  sigemptyset(&cont.sa_mask);
  cont.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &cont, &g_old_cont);
  g_handlers_installed = true;
}

void uninstall_handlers() {
  if (!g_handlers_installed) return;
  for (std::size_t i = 0; i < std::size(kTerminating); ++i) sigaction(kTerminating[i], &g_old_actions[i], nullptr);
  sigaction(SIGTSTP, &g_old_tstp, nullptr);
  sigaction(SIGCONT, &g_old_cont, nullptr);
  g_handlers_installed = false;
}

const char* enter_bytes(Mode m) {
  switch (m) {
    case Mode::Title: return "\x1b[22;0t";
    case Mode::AltScreen: return "\x1b[?1049h";
    case Mode::HiddenCursor: return "\x1b[?25l";
    case Mode::Mouse: return kMouseOn;
    case Mode::Paste: return "\x1b[?2004h";
    case Mode::Focus: return "\x1b[?1004h";
    // Raw mode is a termios change and has no sequence; the keyboard push depends on its flags and
    // comes from keyboard_push().
    case Mode::Raw:
    case Mode::Keyboard: return "";
  }
  return "";
}

const char* leave_bytes(Mode m) {
  switch (m) {
    // The scroll region a frame may have left is reset before the main
    // screen comes back.
    case Mode::Title: return "\x1b[23;0t";
    case Mode::AltScreen: return "\x1b[r\x1b[?1049l";
    case Mode::HiddenCursor: return "\x1b[?25h";
    case Mode::Mouse: return kMouseOff;
    case Mode::Paste: return "\x1b[?2004l";
    case Mode::Focus: return "\x1b[?1004l";
    case Mode::Keyboard: return "\x1b[<1u";
    case Mode::Raw: return "";
  }
  return "";
}

std::string keyboard_push(std::uint8_t flags) { return "\x1b[>" + std::to_string(flags) + "u"; }

std::string build_restore() {
  // A frame cut off by a crash may leave synchronized output, a link or a
  // pen behind; the cursor is shown whoever hid it.
  std::string s = "\x1b[?2026l\x1b]8;;\x1b\\\x1b[0m";
  // Newest first: after Raw, Title and AltScreen, the main screen comes back before the title is
  // popped, and Raw adds nothing.
  for (auto it = g.modes.rbegin(); it != g.modes.rend(); ++it) s += leave_bytes(it->first);
  s += "\x1b[?25h";
  return s;
}

std::string build_enter() {
  std::string s;
  for (const auto& [m, flags] : g.modes) s += m == Mode::Keyboard ? keyboard_push(flags) : enter_bytes(m);
  return s;
}

void publish() {
  // With slot 0 in use, slot 1 is filled and only then made current, so a handler interrupting the
  // copy still finds the finished strings in slot 0.
  const int next = 1 - g.slot.load();
  for (auto [text, dst] : {std::pair{build_restore(), &g.restore[next]}, std::pair{build_enter(), &g.enter[next]}}) {
    // At most 512 bytes are kept, so the copy stays inside the array.
    dst->len = std::min(text.size(), dst->bytes.size());
    std::memcpy(dst->bytes.data(), text.data(), dst->len);
  }
  g.slot.store(next);
}

std::error_code enter(Mode m, std::uint8_t flags = 0) {
  // Recorded and published before the bytes go out: a signal arriving between the two undoes a
  // mode that may already be on. If the write fails, the mode stays listed and is undone as well.
  g.modes.emplace_back(m, flags);
  publish();
  const std::string bytes = m == Mode::Keyboard ? keyboard_push(flags) : std::string(enter_bytes(m));
  return write_all(output_fd(), bytes);
}

void restore_at_exit() {
  // Covers exit() called while a guard is alive, whose destructor may then not run. After
  // restore() live is false and nothing is written twice.
  if (!g.live.load()) return;
  const Prepared& r = g.restore[g.slot.load()];
  write_fully(output_fd(), r.bytes.data(), r.len);
  if (g.have_saved.load()) tcsetattr(g.tty_fd.load(), TCSANOW, &g.saved);
}

}  // namespace

std::optional<Size> terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  return Size{ws.ws_col, ws.ws_row};
}

std::error_code write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor with a full buffer is waited on for up to 100 ms at a time,
        // then tried again, so a slow terminal delays the frame instead of cutting it.
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return {errno, std::system_category()};
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return {};
}

unsigned resume_count() { return g_resumes.load(); }

int signal_pipe() {
  // Runs once per process: later calls return the same descriptor, or the same -1 if the pipe
  // could not be made. The pipe ends are stored before the SIGWINCH handler goes in, so its first
  // byte has somewhere to go.
  static const int fd = [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_pipe_read.store(fds[0]);
    g_pipe_write.store(fds[1]);
    struct sigaction sa {};
    sa.sa_handler = on_winch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    return fds[0];
  }();
  return fd;
}

void set_terminating_signal_hook(void (*hook)()) { g_signal_hook.store(hook); }

TerminalGuard::TerminalGuard(int tty_fd, int out_fd) {
  static const bool at_exit_registered = [] { return std::atexit(restore_at_exit) == 0; }();
  (void)at_exit_registered;
  g.modes.clear();
  g.tty_fd.store(tty_fd);
  g.out_fd.store(out_fd);
  g.have_saved.store(false);
  g.raw_on.store(false);
  g.restored_by_signal.store(false);
  // Strings without any modes are published before live is set, so a handler does not pick up
  // those of an earlier guard.
  publish();
  g.live.store(true);
  install_handlers();
}

TerminalGuard::~TerminalGuard() { restore(); }

void TerminalGuard::set_output_fd(int out_fd) { g.out_fd.store(out_fd); }

std::error_code TerminalGuard::enable_raw_mode() {
  const int fd = g.tty_fd.load();
  // Read once per guard: on a second call the terminal is already raw, and saving that would lose
  // the user's settings.
  if (!g.have_saved.load()) {
    if (tcgetattr(fd, &g.saved) != 0) return {errno, std::system_category()};
    g.have_saved.store(true);
  }
  termios raw = g.saved;
  cfmakeraw(&raw);
  // A read waits for at least one byte, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Stored before raw_on is set, as the resume handler applies g.raw once it sees that flag.
  g.raw = raw;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return {errno, std::system_category()};
  g.raw_on.store(true);
  g.modes.emplace_back(Mode::Raw, 0);
  publish();
  return {};
}

std::error_code TerminalGuard::save_title() { return enter(Mode::Title); }
std::error_code TerminalGuard::enter_alternate_screen() { return enter(Mode::AltScreen); }
std::error_code TerminalGuard::hide_cursor() { return enter(Mode::HiddenCursor); }
std::error_code TerminalGuard::enable_mouse_capture() { return enter(Mode::Mouse); }
std::error_code TerminalGuard::enable_bracketed_paste() { return enter(Mode::Paste); }
std::error_code TerminalGuard::enable_focus_reporting() { return enter(Mode::Focus); }
std::error_code TerminalGuard::push_keyboard_flags(std::uint8_t flags) { return enter(Mode::Keyboard, flags); }

std::error_code TerminalGuard::suspend() {
  // g.modes, raw_on and live are left alone, which is what lets resume() rebuild the same state.
  const std::error_code ec = write_all(output_fd(), build_restore());
  if (g.have_saved.load() && tcsetattr(g.tty_fd.load(), TCSANOW, &g.saved) != 0) {
    return {errno, std::system_category()};
  }
  return ec;
}

std::error_code TerminalGuard::resume() {
  // A terminating signal is being handled on another thread (it may have
  // just ended the program that had the terminal): the process is about to
  // end, and this thread leaves the terminal to the handler.
  while (g_ending.load()) ::pause();
  if (g.raw_on.load() && tcsetattr(g.tty_fd.load(), TCSANOW, &g.raw) != 0) return {errno, std::system_category()};
  // Terminal::draw compares this count with the one it last saw and repaints in full when they
  // differ.
  g_resumes.fetch_add(1);
  return write_all(output_fd(), build_enter());
}

void TerminalGuard::restore() {
  if (!g.live.load()) return;
  // If a handler has already put the terminal back, only the bookkeeping below remains.
  if (!g.restored_by_signal.load()) {
    const std::string bytes = build_restore();
    (void)write_all(output_fd(), bytes);
    if (g.have_saved.load()) tcsetattr(g.tty_fd.load(), TCSANOW, &g.saved);
  }
  // Cleared before the modes, so a signal from here on finds no live guard and leaves the terminal
  // alone.
  g.live.store(false);
  g.raw_on.store(false);
  g.modes.clear();
  publish();
  uninstall_handlers();
}

std::string_view TerminalGuard::restore_sequence() const {
  // The view points into the current slot, which the second publish() from now overwrites.
  const Prepared& r = g.restore[g.slot.load()];
  return {r.bytes.data(), r.len};
}

}  // namespace termui
