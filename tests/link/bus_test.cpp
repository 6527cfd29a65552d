#include "link/bus.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "link/agent_link.hpp"
#include "support/process.hpp"

using namespace std::chrono_literals;

namespace {

BusMsg probe(std::string path) { return BusMsg{BusMsg::ImageProbeDone{std::move(path), ""}}; }

std::string probe_path(const BusMsg& m) { return *std::get<BusMsg::ImageProbeDone>(m.value).path; }

// Everything the bus delivers until its last sender has gone.
std::vector<BusMsg> drain_until_disconnected(BusReceiver& rx) {
  std::vector<BusMsg> out;
  while (!rx.disconnected()) {
    if (auto m = rx.recv_timeout(100ms)) out.push_back(std::move(*m));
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
  EXPECT_TRUE(rx.disconnected());
  EXPECT_FALSE(rx.recv_timeout(10s));  // returns at once: nothing can arrive
}

TEST(Bus, SendFailsOnceTheReceiverIsGone) {
  auto channel = bus_channel();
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
    EXPECT_EQ(std::stoi(path.substr(path.find(':') + 1)), next[s]++);
  }
}

TEST(ReaderThread, PostsEveryEnvelopeThenOneAgentClosed) {
  test_support::Pipe pipe;
  auto [tx, rx] = bus_channel();
  spawn_fd_reader(pipe.read, std::move(tx)).detach();
  pipe.read = -1;  // the reader owns and closes it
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
    broken = ::write(pipe.write, line.data(), line.size()) < 0 && errno == EPIPE;
    if (!broken) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(broken);
}

TEST(ImageBusTx, HoldsTheLastRegisteredSender) {
  EXPECT_FALSE(IMAGE_BUS_TX.clone());
  auto first = bus_channel();
  register_image_bus_tx(std::move(first.tx));
  ASSERT_TRUE(IMAGE_BUS_TX.clone());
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
