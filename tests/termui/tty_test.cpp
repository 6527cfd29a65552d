/*
 * Runs TerminalGuard on a pseudo-terminal: the guard gets the slave end, and what it writes is
 * read from the master end. Line settings are checked apart from those bytes, through tcgetattr on
 * the slave. Since drain empties the master, each comparison covers just the bytes written since
 * the previous drain, so the order of drains and guard calls matters. The last test swaps in a
 * pipe to get a failure.
 */
#include "termui/tty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace termui;

namespace {

// Non-blocking mode makes read fail once nothing is left, which ends the loop; a blocking read
// would hang there. The old flags are put back afterwards.
std::string drain(int fd) {
  std::string out;
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  char buf[1024];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  fcntl(fd, F_SETFL, flags);
  return out;
}

// A null new action makes sigaction report the current handler without changing it.
void (*handler_of(int sig))(int) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

}  // namespace

TEST(TerminalGuard, UndoesEveryModeInReverseOrderAndOnlyOnce) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  // Taken before the guard exists, because constructing the guard already replaces the handler.
  const auto int_handler = handler_of(SIGINT);
  {
    TerminalGuard guard(slave);
    EXPECT_NE(handler_of(SIGINT), int_handler);
    ASSERT_FALSE(guard.enable_raw_mode());
    termios raw{};
    tcgetattr(slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    ASSERT_FALSE(guard.save_title());
    ASSERT_FALSE(guard.enter_alternate_screen());
    ASSERT_FALSE(guard.enable_mouse_capture());
    ASSERT_FALSE(guard.enable_bracketed_paste());
    ASSERT_FALSE(guard.push_keyboard_flags(keyboard_flags::DisambiguateEscapeCodes | keyboard_flags::ReportEventTypes));
    ASSERT_FALSE(guard.hide_cursor());
    EXPECT_EQ(drain(master), "\x1b[22;0t\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b[>3u\x1b[?25l");
    const std::string restore =
        "\x1b[?2026l\x1b]8;;\x1b\\\x1b[0m"  // whatever a cut-off frame left
        "\x1b[?25h\x1b[<1u\x1b[?2004l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[r\x1b[?1049l"
        "\x1b[23;0t\x1b[?25h";  // the user's title comes back last
    EXPECT_EQ(guard.restore_sequence(), restore);
    guard.restore();
    EXPECT_EQ(drain(master), restore);
    guard.restore();  // a second time writes nothing
  }
  // Covers both the second restore and the destructor: neither may write anything more.
  EXPECT_EQ(drain(master), "");
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(handler_of(SIGINT), int_handler);
  close(master);
  close(slave);
}

TEST(TerminalGuard, SuspendHandsTheTerminalOverAndResumeTakesItBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  TerminalGuard guard(slave);
  ASSERT_FALSE(guard.enable_raw_mode());
  ASSERT_FALSE(guard.enter_alternate_screen());
  ASSERT_FALSE(guard.enable_bracketed_paste());
  // Throws away the setup bytes so that the next drain holds just what suspend writes.
  drain(master);

  ASSERT_FALSE(guard.suspend());
  EXPECT_EQ(drain(master), guard.restore_sequence());
  termios t{};
  tcgetattr(slave, &t);
  EXPECT_EQ(t.c_lflag, before.c_lflag);

  const unsigned resumes = resume_count();
  ASSERT_FALSE(guard.resume());
  // The two modes come back in the order they were enabled; raw mode sends no bytes and is checked
  // through tcgetattr below.
  EXPECT_EQ(drain(master), "\x1b[?1049h\x1b[?2004h");
  tcgetattr(slave, &t);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(resume_count(), resumes + 1);  // the next frame repaints everything

  guard.restore();
  tcgetattr(slave, &t);
  EXPECT_EQ(t.c_lflag, before.c_lflag);
  close(master);
  close(slave);
}

TEST(TerminalGuard, RawModeOnSomethingThatIsNotATerminalFails) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalGuard guard(fds[0], fds[1]);
    // A pipe has no terminal settings to read or change, so a truthy error code is expected.
    EXPECT_TRUE(guard.enable_raw_mode());
  }
  close(fds[0]);
  close(fds[1]);
}
