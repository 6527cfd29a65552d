/*
 * Exercises the queue that carries messages from sending threads to one receiver, and the thread
 * that turns lines read from a descriptor into messages on it. Senders can be copied, and the bus
 * counts as disconnected once the last of them has gone and the queue is empty, so the tests move
 * or scope senders to end them on purpose. A bounded bus makes a send wait, which holds back the
 * reader thread and, through the pipe, whoever writes to it. The last tests cover the shared image
 * sender and the descriptor that lets a poll loop wait for messages.
 */
#include "link/bus.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "link/agent_link.hpp"
#include "support/process.hpp"

using namespace std::chrono_literals;

namespace {

BusMsg probe(std::string path) { return BusMsg{BusMsg::ImageProbeDone{std::move(path), ""}}; }

// Fit only for probes that carry a path: std::get throws on another kind of message, and the path
// is dereferenced unchecked.
std::string probe_path(const BusMsg& m) { return *std::get<BusMsg::ImageProbeDone>(m.value).path; }

// Everything the bus delivers until its last sender has gone.
std::vector<BusMsg> drain_until_disconnected(BusReceiver& rx) {
  std::vector<BusMsg> out;
  // The caller must have given up its own sender, or this never ends. The timeout merely bounds
  // each wait; an empty result leads to another look at disconnected().
  while (!rx.disconnected()) {
    if (auto m = rx.recv_timeout(100ms)) out.push_back(std::move(*m));
  }
  return out;
}

// Posts messages from another thread, counting the sends that returned.
struct Poster {
  std::atomic<int> posted{0};
  std::atomic<int> refused{0};
  // Declared after the counters so that they are initialized before the thread, which writes to
  // them, starts.
  std::thread thread;

  Poster(BusSender tx, std::vector<BusMsg> msgs)
      : thread([this, tx = std::move(tx), msgs = std::move(msgs)]() mutable {
          // A counter moves after its send has returned, so a send still waiting shows up in
          // neither.
          for (auto& m : msgs) ++(tx.send(std::move(m)) ? posted : refused);
        }) {}
  // Destroying a joinable std::thread would end the process. The join waits for a blocked send, so
  // the receiver must make room or go away first.
  ~Poster() { join(); }
  void join() {
    if (thread.joinable()) thread.join();
  }

  // Waits until `n` sends have returned, then a little longer to see that
  // the next one does not.
  int settled_at(int n) {
    // Gives up after 5000 rounds of at least 1 ms. The count is returned as it stands, so both too
    // few and too many sends show up in the caller's comparison.
    for (int i = 0; i < 5000 && posted < n; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);
    return posted;
  }
};

std::vector<BusMsg> probes(int n, std::size_t length) {
  std::vector<BusMsg> out;
  for (int i = 0; i < n; ++i) {
    std::string path = std::to_string(i);
    // Padding gives the messages equal length, which the byte limits rely on; the number ends at
    // the first dot. With length 4, message 7 becomes "7...". A length below the digit count would
    // cut the number.
    path.resize(length, '.');
    out.push_back(probe(std::move(path)));
  }
  return out;
}

}  // namespace

TEST(Bus, DeliversInOrderAndKnowsWhenNoSenderIsLeft) {
  auto [tx, rx] = bus_channel();
  EXPECT_FALSE(rx.try_recv());
  EXPECT_FALSE(rx.disconnected());
  {
    BusSender copy = tx;
    EXPECT_TRUE(tx.send(probe("a")));
    EXPECT_TRUE(copy.send(probe("b")));
  }
  EXPECT_TRUE(tx.send(BusMsg{BusMsg::AgentClosed{}}));
  { BusSender gone = std::move(tx); }
  // Messages posted before the last sender left are still delivered.
  EXPECT_FALSE(rx.disconnected());
  auto a = rx.try_recv();
  auto b = rx.recv_timeout(0ms);
  auto closed = rx.try_recv();
  ASSERT_TRUE(a && b && closed);
  EXPECT_EQ(probe_path(*a), "a");
  EXPECT_EQ(probe_path(*b), "b");
  EXPECT_TRUE(std::holds_alternative<BusMsg::AgentClosed>(closed->value));
  EXPECT_FALSE(rx.try_recv());
  // Both conditions are met only now: the senders left earlier, but three messages were still
  // queued then.
  EXPECT_TRUE(rx.disconnected());
  EXPECT_FALSE(rx.recv_timeout(10s));  // returns at once: nothing can arrive
}

TEST(Bus, SendFailsOnceTheReceiverIsGone) {
  auto channel = bus_channel();
  // channel.tx stays alive as well, so the refusal below comes from the missing receiver alone.
  // The first send succeeds although nobody reads it: the result reports queueing, not receipt.
  BusSender tx = channel.tx;
  EXPECT_TRUE(tx.send(probe("kept")));
  { BusReceiver gone = std::move(channel.rx); }
  EXPECT_FALSE(tx.send(probe("lost")));
}

TEST(Bus, TimedWaitWakesForAMessageFromAnotherThread) {
  auto [tx, rx] = bus_channel();
  EXPECT_FALSE(rx.recv_timeout(5ms));
  std::thread poster([tx = tx] {
    std::this_thread::sleep_for(20ms);
    tx.send(probe("late"));
  });
  std::optional<BusMsg> got;
  // Repeated waits keep a slow machine from failing the test; the outer tx is still held, so the
  // bus does not disconnect meanwhile.
  for (int i = 0; i < 100 && !got; ++i) got = rx.recv_timeout(1s);
  poster.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(probe_path(*got), "late");
}

TEST(Bus, ManySendersKeepTheirOwnOrder) {
  constexpr int SENDERS = 4, EACH = 2000;
  auto [tx, rx] = bus_channel();
  std::vector<std::thread> threads;
  for (int s = 0; s < SENDERS; ++s) {
    threads.emplace_back([s, tx = tx] {
      for (int i = 0; i < EACH; ++i) tx.send(probe(std::to_string(s) + ":" + std::to_string(i)));
    });
  }
  { BusSender gone = std::move(tx); }
  const auto got = drain_until_disconnected(rx);
  for (auto& t : threads) t.join();
  ASSERT_EQ(got.size(), std::size_t{SENDERS * EACH});
  std::vector<int> next(SENDERS, 0);
  for (const auto& m : got) {
    const std::string path = probe_path(m);
    const int s = std::stoi(path.substr(0, path.find(':')));
    // next[s] is the number expected next from sender s. "2:0", "0:0", "2:1" passes, while "2:1"
    // before "2:0" fails; how the senders interleave is left open.
    EXPECT_EQ(std::stoi(path.substr(path.find(':') + 1)), next[s]++);
  }
}

TEST(Bus, FullBusMakesTheSenderWaitAndLosesNothing) {
  const std::size_t one = bus_msg_bytes(probes(1, 4000).front());
  struct Case {
    const char* name;
    // Bytes come first, then messages. Each row makes one bound the tight one: 3 messages under 1
    // GiB, or the measured size of three messages under a limit of 1000.
    BusLimits limits;
    std::size_t length;
  } cases[] = {
      {"by messages", {std::size_t{1} << 30, 3}, 10},
      {"by bytes", {3 * one, 1000}, 4000},
  };
  for (const auto& c : cases) {
    auto [tx, rx] = bus_channel(c.limits);
    Poster poster(std::move(tx), probes(10, c.length));
    EXPECT_EQ(poster.settled_at(3), 3) << c.name;
    std::vector<std::string> got;
    got.push_back(probe_path(*rx.try_recv()));
    EXPECT_EQ(poster.settled_at(4), 4) << c.name;  // one taken, one more let in
    while (got.size() < 10) {
      if (auto m = rx.recv_timeout(1s)) got.push_back(probe_path(*m));
    }
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].substr(0, got[i].find('.')), std::to_string(i));
    EXPECT_EQ(poster.refused, 0) << c.name;
  }
}

TEST(Bus, MessageLargerThanTheBoundPassesAnEmptyBus) {
  auto [tx, rx] = bus_channel({100, 10});
  // The path alone is ten times the byte limit. Waiting for room would hang here, since no other
  // thread could ever make any.
  EXPECT_TRUE(tx.send(probes(1, 1000).front()));
  EXPECT_EQ(probe_path(*rx.try_recv()).size(), 1000u);
}

TEST(Bus, WaitingSenderGivesUpWhenTheReceiverGoes) {
  auto channel = bus_channel({std::size_t{1} << 20, 1});
  ASSERT_TRUE(channel.tx.send(probe("first")));
  Poster poster(channel.tx, probes(1, 1));
  // The count is meant to stay at 0, so this runs through all the rounds and takes at least five
  // seconds.
  EXPECT_EQ(poster.settled_at(1), 0);
  { BusReceiver gone = std::move(channel.rx); }
  poster.join();
  EXPECT_EQ(poster.refused, 1);
}

TEST(Bus, EstimatedBytesGrowWithThePayload) {
  auto envelope = [](const std::string& line) { return BusMsg{*protocol::Envelope::parse_line(line)}; };
  const std::size_t small = bus_msg_bytes(envelope(R"({"v":"ui/v1","dir":"a2p","type":"t","payload":{}})"));
  const std::string text(100000, 'x');
  const std::size_t big = bus_msg_bytes(
      envelope(R"({"v":"ui/v1","dir":"a2p","type":"t","payload":{"a":[{"b":")" + text + R"("}, 1, 2]}})"));
  // The estimate may be rough, but must reach text nested in an object inside an array: the 100000
  // bytes have to add at least 100000 and less than 200000.
  EXPECT_GE(big, small + text.size());
  EXPECT_LT(big, small + 2 * text.size());
}

TEST(ReaderThread, PostsEveryEnvelopeThenOneAgentClosed) {
  test_support::Pipe pipe;
  auto [tx, rx] = bus_channel();
  spawn_fd_reader(pipe.read, std::move(tx)).detach();
  pipe.read = -1;  // the reader owns and closes it
  // The garbage line is skipped without ending the reader, and the last line counts although no
  // line feed follows it. That gives three envelopes plus the closing message.
  test_support::write_all(pipe.write, R"({"v":"ui/v1","dir":"a2p","type":"one"})"
                                      "\n"
                                      "garbage\n"
                                      R"({"v":"ui/v1","dir":"p2a","type":"two"})"
                                      "\n"
                                      R"({"v":"ui/v1","dir":"a2p","type":"three"})");
  pipe.close_write();
  const auto got = drain_until_disconnected(rx);
  ASSERT_EQ(got.size(), 4u);
  std::vector<std::string> types;
  for (std::size_t i = 0; i < 3; ++i) types.push_back(std::get<protocol::Envelope>(got[i].value).type);
  EXPECT_EQ(types, (std::vector<std::string>{"one", "two", "three"}));  // p2a lines are posted too
  EXPECT_TRUE(std::holds_alternative<BusMsg::AgentClosed>(got[3].value));
}

TEST(ReaderThread, ReadErrorEndsLikeEndOfInput) {
  auto [tx, rx] = bus_channel();
  const int write_only = ::dup(test_support::Pipe().write);  // reading it fails
  ASSERT_GE(write_only, 0);
  spawn_fd_reader(write_only, std::move(tx)).detach();
  const auto got = drain_until_disconnected(rx);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<BusMsg::AgentClosed>(got[0].value));
}

TEST(ReaderThread, StopsReadingOnceTheInterfaceIsGone) {
  ::signal(SIGPIPE, SIG_IGN);
  test_support::Pipe pipe;
  {
    auto [tx, rx] = bus_channel();
    spawn_fd_reader(pipe.read, std::move(tx)).detach();
    pipe.read = -1;
  }
  // The first line fails to post; the reader then closes its end, which
  // the writer sees as a broken pipe.
  const std::string line = R"({"v":"ui/v1","dir":"a2p","type":"t"})"
                           "\n";
  bool broken = false;
  for (int i = 0; i < 2000 && !broken; ++i) {
    // With SIGPIPE ignored, writing to a pipe without a reader returns EPIPE instead of ending the
    // process. Early writes may still succeed, hence the retries.
    broken = ::write(pipe.write, line.data(), line.size()) < 0 && errno == EPIPE;
    if (!broken) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(broken);
}

TEST(ReaderThread, FullBusHoldsTheReaderBackWithoutDroppingALine) {
  constexpr int LINES = 5000;  // far more than the pipe buffers
  test_support::Pipe pipe;
  auto [tx, rx] = bus_channel({std::size_t{1} << 20, 2});
  spawn_fd_reader(pipe.read, std::move(tx)).detach();
  pipe.read = -1;
  // Writing needs its own thread: with two messages queued the reader stops, the pipe fills, and a
  // writer on this thread would block before the draining below could begin.
  std::thread writer([&] {
    for (int i = 0; i < LINES; ++i)
      test_support::write_all(pipe.write,
                              R"({"v":"ui/v1","dir":"a2p","type":"t","payload":{"n":)" + std::to_string(i) + "}}\n");
    pipe.close_write();
  });
  const auto got = drain_until_disconnected(rx);
  writer.join();
  ASSERT_EQ(got.size(), std::size_t{LINES + 1});
  for (int i = 0; i < LINES; ++i) EXPECT_EQ((*std::get<protocol::Envelope>(got[i].value).payload)["n"], i);
  EXPECT_TRUE(std::holds_alternative<BusMsg::AgentClosed>(got.back().value));
}

TEST(ImageBusTx, HoldsTheLastRegisteredSender) {
  EXPECT_FALSE(IMAGE_BUS_TX.clone());
  auto first = bus_channel();
  register_image_bus_tx(std::move(first.tx));
  ASSERT_TRUE(IMAGE_BUS_TX.clone());
  // Each clone is a temporary that dies with its statement. A clone kept in a variable would hold
  // the first bus open and break the disconnected check below.
  IMAGE_BUS_TX.clone()->send(probe("to first"));
  auto got = first.rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(probe_path(*got), "to first");

  auto second = bus_channel();
  register_image_bus_tx(std::move(second.tx));
  EXPECT_TRUE(first.rx.disconnected());  // the replaced sender was dropped
  IMAGE_BUS_TX.clone()->send(BusMsg{BusMsg::ImageProbeDone{std::nullopt, "no image"}});
  got = second.rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<BusMsg::ImageProbeDone>(got->value).error, "no image");
  EXPECT_FALSE(second.rx.disconnected());  // kept for the rest of the run
}

// The loop polls the wake descriptor beside the terminal: it must be
// readable exactly while a message waits, and once the last sender leaves.
TEST(Bus, WakeDescriptorIsReadableWhileAMessageWaits) {
  auto bus = bus_channel();
  bus.tx.send(probe("before"));  // made on first request, already raised
  const int fd = bus.rx.wake_fd();
  ASSERT_GE(fd, 0);
  pollfd first{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&first, 1, 0), 1);
  ASSERT_TRUE(bus.rx.try_recv());
  auto readable = [fd] {
    // The zero timeout makes poll report the present state without waiting, and the POLLIN test
    // keeps a bare error or hang-up from counting as readable.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  };
  EXPECT_FALSE(readable());
  bus.tx.send(probe("one"));
  bus.tx.send(probe("two"));
  EXPECT_TRUE(readable());
  ASSERT_TRUE(bus.rx.try_recv());
  EXPECT_TRUE(readable());  // the second still waits
  ASSERT_TRUE(bus.rx.recv_timeout(1ms));
  EXPECT_FALSE(readable());
  { BusSender gone = std::move(bus.tx); }
  // No message waits now; the descriptor is raised so that a polling loop wakes up and finds the
  // bus disconnected.
  EXPECT_TRUE(readable());
  EXPECT_TRUE(bus.rx.disconnected());
}
