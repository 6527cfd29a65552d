#include "termui/event_reader.hpp"

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "termui/tty.hpp"

using namespace termui;
using namespace std::chrono_literals;

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    winsize ws{30, 100, 0, 0};
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void type(std::string_view s) const { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
};

std::string next(EventReader& r) {
  std::error_code ec;
  if (!r.poll(2s, ec)) return ec ? "error " + ec.message() : "nothing";
  auto e = r.read(ec);
  return e ? describe(*e) : "error";
}

}  // namespace

TEST(EventReader, ReadsEventsAndTimesOutWhenThereAreNone) {
  Pty p;
  EventReader r(p.slave);
  std::error_code ec;
  EXPECT_FALSE(r.poll(0ms, ec));
  EXPECT_FALSE(r.poll(20ms, ec));
  EXPECT_FALSE(ec);
  p.type("a\x1b[B");
  EXPECT_EQ(next(r), "Char(a)");
  EXPECT_EQ(next(r), "Down");
}

TEST(EventReader, LoneEscIsDecidedAfterTheEscapeDelay) {
  Pty p;
  EventReader r(p.slave);
  r.set_escape_delay(20ms);
  p.type("\x1b");
  std::error_code ec;
  EXPECT_FALSE(r.poll(0ms, ec));  // held: it may start a sequence
  EXPECT_EQ(next(r), "Esc");

  // A sequence split across reads, within the delay, stays one key.
  r.set_escape_delay(2s);
  p.type("\x1b[1;");
  EXPECT_FALSE(r.poll(0ms, ec));
  p.type("5A");
  EXPECT_EQ(next(r), "Ctrl+Up");
}

TEST(EventReader, APasteThatNeverEndsGivesTheKeysBackAfterAQuietWhile) {
  Pty p;
  EventReader r(p.slave);
  r.set_paste_timeout(100ms);
  p.type("\x1b[200~half a paste");
  std::error_code ec;
  EXPECT_EQ(next(r), "paste start");  // at once, before its text
  EXPECT_FALSE(r.poll(20ms, ec));     // still open
  EXPECT_EQ(next(r), "paste 12 bytes");
  p.type("\x11");
  EXPECT_EQ(next(r), "Ctrl+Char(q)");

  // A paste that keeps coming is not cut between its parts, and starts once.
  r.set_paste_timeout(5s);
  p.type("a\x1b[200~one");
  EXPECT_EQ(next(r), "Char(a)");
  EXPECT_EQ(next(r), "paste start");
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(r.poll(0ms, ec));
  p.type(" two\x1b[201~");
  EXPECT_EQ(next(r), "paste 7 bytes");

  // One whole in a read has nothing to announce; one that ends and another
  // that begins in the same read announce the second.
  p.type("\x1b[200~whole\x1b[201~");
  EXPECT_EQ(next(r), "paste 5 bytes");
  p.type("\x1b[200~first");
  EXPECT_EQ(next(r), "paste start");
  p.type("\x1b[201~b\x1b[200~second");
  EXPECT_EQ(next(r), "paste 5 bytes");
  EXPECT_EQ(next(r), "Char(b)");
  EXPECT_EQ(next(r), "paste start");
}

TEST(EventReader, WindowSizeChangesBecomeResizeEvents) {
  Pty p;
  EventReader r(p.slave);
  winsize ws{40, 120, 0, 0};
  ASSERT_EQ(ioctl(p.master, TIOCSWINSZ, &ws), 0);
  raise(SIGWINCH);
  EXPECT_EQ(next(r), "resize 120x40");
  EXPECT_EQ(terminal_size(p.slave), (Size{120, 40}));
  EXPECT_EQ(terminal_size(-1), std::nullopt);
}

TEST(EventReader, AVanishedTerminalIsAnError) {
  Pty p;
  EventReader r(p.slave);
  close(p.master);
  p.master = -1;
  std::error_code ec;
  EXPECT_FALSE(r.poll(1s, ec));
  EXPECT_TRUE(ec);
}
