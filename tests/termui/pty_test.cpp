// The demo program on a pseudo-terminal: whichever way it ends, the
// terminal's settings and modes come back.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "vt_screen.hpp"

namespace {

constexpr std::uint16_t kCols = 80;
constexpr std::uint16_t kRows = 24;

// The demo runs under a small stand-in for a shell: its own process group,
// in the foreground of the pseudo-terminal, with a parent in the same
// session, so job-control stops work as they do under a real shell. The
// stand-in ends the way the demo ended.
struct Demo {
  pid_t shell = -1;
  pid_t pid = -1;  // the demo itself
  int master = -1;
  termios initial{};
  std::string output;
  vt::Screen screen{kCols, kRows};

  Demo() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    winsize ws{kRows, kCols, 0, 0};
    termios t{};
    cfmakeraw(&t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    cfsetspeed(&t, B38400);
    // The settings to come back to are read before the demo can change them.
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, &t, &ws), 0);
    tcgetattr(master, &initial);
    shell = fork();
    if (shell == 0) {
      close(master);
      if (login_tty(slave) != 0) _exit(124);
      close(fds[0]);
      const pid_t demo = fork();
      if (demo == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        ::setenv("ASAN_OPTIONS", "handle_segv=0:handle_abort=0", 1);
        execl(TERMUI_DEMO_BIN, TERMUI_DEMO_BIN, static_cast<char*>(nullptr));
        _exit(127);
      }
      if (write(fds[1], &demo, sizeof demo) != sizeof demo) _exit(126);
      int status = 0;
      while (waitpid(demo, &status, 0) < 0) {
      }
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    close(slave);
    close(fds[1]);
    EXPECT_EQ(read(fds[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    close(fds[0]);
  }

  ~Demo() {
    if (pid > 0) kill(pid, SIGKILL);
    if (shell > 0) waitpid(shell, nullptr, 0);
    if (master >= 0) close(master);
  }

  // 'T' while stopped, 'S' or 'R' while running.
  char state() const {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return '?';
    char buf[512] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* close_paren = std::strrchr(buf, ')');
    return close_paren && close_paren + 2 < buf + n ? close_paren[2] : '?';
  }

  bool wait_for_state(char want) {
    for (int i = 0; i < 500; ++i) {
      if (state() == want) return true;
      usleep(10000);
    }
    return false;
  }

  // Reads output until `done` holds or the time is up.
  template <class Pred>
  bool read_until(Pred done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return done();  // the child side closed
      output.append(buf, static_cast<std::size_t>(n));
      screen.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    return true;
  }

  bool shows(const std::string& text) {
    return read_until([&] {
      for (std::uint16_t y = 0; y < kRows; ++y) {
        if (screen.row(y).find(text) != std::string::npos) return true;
      }
      return false;
    });
  }

  void type(std::string_view bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Waits for the end and keeps what was still written.
  int wait_status() {
    int status = 0;
    waitpid(shell, &status, 0);
    shell = pid = -1;
    read_until([] { return false; }, 200);
    return status;
  }

  termios settings() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
  }

  bool raw() const { return (settings().c_lflag & (ICANON | ECHO)) == 0; }

  bool same_settings_as_at_start() const {
    const termios t = settings();
    return t.c_iflag == initial.c_iflag && t.c_oflag == initial.c_oflag && t.c_lflag == initial.c_lflag &&
           t.c_cflag == initial.c_cflag && std::memcmp(t.c_cc, initial.c_cc, sizeof t.c_cc) == 0;
  }

  // Every mode entered is left after the last time it was entered.
  void expect_modes_left() const {
    const std::size_t entered = output.rfind("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    const std::string after = output.substr(entered);
    for (const char* leave : {"\x1b[?1049l", "\x1b[?2004l", "\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l",
                              "\x1b[?1004l", "\x1b[?25h", "\x1b[?2026l"}) {
      EXPECT_NE(after.find(leave), std::string::npos) << "missing " << leave + 1;
    }
  }
};

}  // namespace

TEST(DemoOnPty, ShowsABorderedBoxStyledTextAndTheKeysItReceives) {
  Demo d;
  ASSERT_TRUE(d.shows("termui demo"));
  EXPECT_TRUE(d.raw());
  EXPECT_TRUE(d.shows("漢字かな and 😀"));
  EXPECT_EQ(d.screen.row(0).substr(0, std::strlen("╭ termui demo ─")), "╭ termui demo ─");
  EXPECT_TRUE(d.screen.at(2, 0).mods == termui::Modifier::Bold);

  d.type("a\x1b[A\x1b[1;5C\x03");
  EXPECT_TRUE(d.shows("Char(a)"));
  EXPECT_TRUE(d.shows("Up"));
  EXPECT_TRUE(d.shows("Ctrl+Right"));
  EXPECT_TRUE(d.shows("Ctrl+Char(c)"));  // raw mode: Ctrl+C is a key, not a signal
  d.type("\x1b[200~pasted\x1b[201~\x1b[<0;5;6M");
  EXPECT_TRUE(d.shows("paste 6 bytes"));
  EXPECT_TRUE(d.shows("mouse down left 4,5"));

  d.type("q");
  const int status = d.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(d.same_settings_as_at_start());
  d.expect_modes_left();
}

TEST(DemoOnPty, RestoresTheTerminalWhenKilledOrCrashing) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    Demo d;
    ASSERT_TRUE(d.shows("termui demo"));
    ASSERT_TRUE(d.raw());
    kill(d.pid, sig);
    const int status = d.wait_status();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);  // the signal is raised again after restoring
    EXPECT_TRUE(d.same_settings_as_at_start());
    d.expect_modes_left();
  }
}

TEST(DemoOnPty, RestoresTheTerminalWhenAnExceptionLeavesIt) {
  Demo d;
  ASSERT_TRUE(d.shows("termui demo"));
  d.type("t");
  const int status = d.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_TRUE(d.same_settings_as_at_start());
  d.expect_modes_left();
}

TEST(DemoOnPty, StopRestoresAndContinueReentersAndRepaints) {
  Demo d;
  ASSERT_TRUE(d.shows("termui demo"));
  d.type("x");
  ASSERT_TRUE(d.shows("Char(x)"));

  kill(d.pid, SIGTSTP);
  ASSERT_TRUE(d.wait_for_state('T'));
  d.read_until([] { return false; }, 200);
  EXPECT_TRUE(d.same_settings_as_at_start());
  d.expect_modes_left();

  // Something else draws on the screen while the demo is stopped.
  d.screen.feed("\x1b[2J\x1b[Hshell prompt");
  const std::size_t before = d.output.size();
  kill(d.pid, SIGCONT);
  ASSERT_TRUE(d.read_until([&] { return d.output.find("\x1b[?1049h", before) != std::string::npos; }));
  d.type("y");  // any event brings a frame; the resume forces all of it
  EXPECT_TRUE(d.shows("Char(y)"));
  EXPECT_TRUE(d.shows("termui demo"));
  EXPECT_TRUE(d.shows("Char(x)"));
  EXPECT_TRUE(d.raw());

  d.type("q");
  const int status = d.wait_status();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(d.same_settings_as_at_start());
}
