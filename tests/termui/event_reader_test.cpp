#include "termui/event_reader.hpp"

#include <poll.h>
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
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read when asked");
    Pty p;
    EventReader r(p.slave);
    if (ahead) r.read_ahead();
    r.set_escape_delay(200ms);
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
}

TEST(EventReader, APasteThatNeverEndsGivesTheKeysBackAfterAQuietWhile) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read when asked");
    Pty p;
    EventReader r(p.slave);
    if (ahead) r.read_ahead();
    r.set_paste_timeout(300ms);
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
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read when asked");
    Pty p;
    EventReader r(p.slave);
    if (ahead) r.read_ahead();
    close(p.master);
    p.master = -1;
    std::error_code ec;
    EXPECT_FALSE(r.poll(5s, ec));
    EXPECT_TRUE(ec);
  }
}

// A key's instant is when it came from the terminal. Read ahead, that holds
// while the caller is busy elsewhere (a slow frame); read when asked, the key
// counts from the read.
TEST(EventReader, AKeyReadAheadKeepsTheInstantItCame) {
  struct Case {
    bool ahead;
    bool stamped_before_the_read;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.ahead ? "read ahead" : "read when asked");
    Pty p;
    EventReader r(p.slave);
    if (c.ahead) r.read_ahead();
    const auto typed = std::chrono::steady_clock::now();
    p.type("\x11");
    std::this_thread::sleep_for(300ms);  // the caller draws a slow frame
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(next(r), "Ctrl+Char(q)");
    EXPECT_GE(r.last_read_at(), typed);
    EXPECT_EQ(r.last_read_at() < asked, c.stamped_before_the_read);
    // Two keys of one write share their instant.
    p.type("ab");
    EXPECT_EQ(next(r), "Char(a)");
    const auto a_at = r.last_read_at();
    EXPECT_EQ(next(r), "Char(b)");
    EXPECT_EQ(r.last_read_at(), a_at);
    EXPECT_GE(a_at, asked);
  }
}

// While another program has the terminal the thread reads none of its
// bytes; after resume() it reads again.
TEST(EventReader, APausedReadAheadLeavesTheBytesInTheTerminal) {
  Pty p;
  EventReader r(p.slave);
  r.read_ahead();
  p.type("a");
  EXPECT_EQ(next(r), "Char(a)");
  r.pause();
  p.type("x");
  pollfd fd{p.slave, POLLIN, 0};
  ASSERT_EQ(::poll(&fd, 1, 5000), 1);
  char got = 0;
  ASSERT_EQ(::read(p.slave, &got, 1), 1);
  EXPECT_EQ(got, 'x');
  std::error_code ec;
  EXPECT_FALSE(r.poll(50ms, ec));
  EXPECT_FALSE(ec);
  r.resume();
  p.type("y");
  EXPECT_EQ(next(r), "Char(y)");
}
