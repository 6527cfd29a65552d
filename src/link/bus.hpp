#pragma once
// The event bus: what the reader and probe threads post to the interface
// thread. One first-in-first-out channel, any number of senders, one
// receiver. It is bounded: a sender waits for room, so a busy interface
// slows the reader (and through the pipe the engine) instead of letting
// memory grow, and no message is ever dropped for lack of room.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "link/protocol.hpp"

struct BusMsg {
  using Envelope = protocol::Envelope;
  // The a2p stream has ended: end of input, a read error, or the reader gave up.
  struct AgentClosed {};
  // The outcome of one clipboard-image probe.
  struct ImageProbeDone {
    std::optional<std::string> path;  // the saved image, on success
    std::string error;                // why it failed, otherwise
    // The session the probe was started in: a result for a session since
    // cleared is dropped.
    std::uint64_t epoch = 0;
  };

  std::variant<Envelope, AgentClosed, ImageProbeDone> value;
};

// Room of the bus. A message that alone exceeds `max_bytes` still passes
// once the bus is empty.
struct BusLimits {
  std::size_t max_bytes = std::size_t{64} << 20;  // estimated memory of the queued messages
  std::size_t max_messages = 100'000;
};

// Estimated memory a message holds, its payload included.
std::size_t bus_msg_bytes(const BusMsg& msg);

struct BusShared;

class BusSender {
 public:
  explicit BusSender(std::shared_ptr<BusShared> shared);
  BusSender(const BusSender& other);
  BusSender(BusSender&& other) noexcept;
  BusSender& operator=(const BusSender& other);
  BusSender& operator=(BusSender&& other) noexcept;
  ~BusSender();

  // Waits while the bus is full. False, with the message dropped, once the
  // receiver is gone (also while waiting).
  bool send(BusMsg msg) const;

 private:
  void release();
  std::shared_ptr<BusShared> shared_;
};

class BusReceiver {
 public:
  explicit BusReceiver(std::shared_ptr<BusShared> shared);
  BusReceiver(BusReceiver&&) noexcept = default;
  BusReceiver& operator=(BusReceiver&&) noexcept = default;
  BusReceiver(const BusReceiver&) = delete;
  BusReceiver& operator=(const BusReceiver&) = delete;
  ~BusReceiver();

  // The oldest message, without waiting.
  std::optional<BusMsg> try_recv();
  // The oldest message, waiting up to `timeout` for one to arrive.
  std::optional<BusMsg> recv_timeout(std::chrono::milliseconds timeout);
  // No message is left and no sender exists that could post one.
  bool disconnected() const;
  // A descriptor readable while a message waits or the last sender has
  // left, for a poll beside other descriptors; made on the first call,
  // -1 when none could be made.
  int wake_fd() const;

 private:
  std::shared_ptr<BusShared> shared_;
};

struct BusChannel {
  BusSender tx;
  BusReceiver rx;
};
BusChannel bus_channel(BusLimits limits = {});

// The sender kept process-wide for clipboard-image probe threads.
class ImageBusTx {
 public:
  void store(BusSender tx);
  // A copy of the stored sender, if one was registered.
  std::optional<BusSender> clone();

 private:
  std::mutex lock_;
  std::optional<BusSender> tx_;
};

extern ImageBusTx IMAGE_BUS_TX;

// Keeps `tx` in IMAGE_BUS_TX, dropping the sender stored before.
void register_image_bus_tx(BusSender tx);
