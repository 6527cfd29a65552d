#include "link/bus.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

// A rough count of the heap a parsed JSON value holds: its nodes, strings,
// object members and array slots.
std::size_t json_bytes(const json& root) {
  std::size_t total = 0;
  std::vector<const json*> todo{&root};
  while (!todo.empty()) {
    const json& v = *todo.back();
    todo.pop_back();
    total += sizeof(json);
    if (v.is_string()) {
      total += v.get_ref<const std::string&>().capacity();
    } else if (v.is_object()) {
      for (const auto& [key, member] : v.items()) {
        total += key.capacity() + sizeof(std::string) + 4 * sizeof(void*);  // a map node
        todo.push_back(&member);
      }
    } else if (v.is_array()) {
      for (const auto& element : v) todo.push_back(&element);
    }
  }
  return total;
}

std::size_t text_bytes(const std::string& s) { return s.capacity(); }

}  // namespace

std::size_t bus_msg_bytes(const BusMsg& msg) {
  std::size_t total = sizeof(BusMsg);
  if (const auto* e = std::get_if<BusMsg::Envelope>(&msg.value)) {
    total += text_bytes(e->v) + text_bytes(e->dir) + text_bytes(e->type);
    if (e->id) total += text_bytes(*e->id);
    if (e->ts) total += text_bytes(*e->ts);
    total += json_bytes(*e->payload);
  } else if (const auto* p = std::get_if<BusMsg::ImageProbeDone>(&msg.value)) {
    total += text_bytes(p->error);
    if (p->path) total += text_bytes(*p->path);
  }
  return total;
}

struct BusShared {
  explicit BusShared(BusLimits l) : limits(l) {}
  ~BusShared() {
    if (wake_fd >= 0) ::close(wake_fd);
  }
  BusShared(const BusShared&) = delete;
  BusShared& operator=(const BusShared&) = delete;

  // The wake descriptor is readable exactly while a message waits or the
  // last sender has left; both called under the lock.
  void raise_wake() const {
    const std::uint64_t one = 1;
    if (wake_fd >= 0) (void)!::write(wake_fd, &one, sizeof one);
  }
  void lower_wake() const {
    std::uint64_t count = 0;
    if (wake_fd >= 0) (void)!::read(wake_fd, &count, sizeof count);
  }

  // Whether a message of `bytes` must wait; a lone message always fits.
  bool full(std::size_t bytes) const {
    if (queue.empty()) return false;
    return queue.size() >= limits.max_messages || queued_bytes + bytes > limits.max_bytes;
  }

  BusMsg pop() {
    BusMsg msg = std::move(queue.front().first);
    queued_bytes -= queue.front().second;
    queue.pop_front();
    if (queue.empty() && senders > 0) lower_wake();
    return msg;
  }

  const BusLimits limits;
  std::mutex lock;
  std::condition_variable arrived;                   // a message was posted or the last sender left
  std::condition_variable room;                      // a message was taken or the receiver left
  std::deque<std::pair<BusMsg, std::size_t>> queue;  // with each message's estimated bytes
  std::size_t queued_bytes = 0;
  std::size_t senders = 0;
  bool receiver_alive = true;
  // An eventfd made on first request, so that it never takes a descriptor
  // number the process still expects to inherit; -1 until then or when none
  // could be made.
  int wake_fd = -1;
};

BusChannel bus_channel(BusLimits limits) {
  auto shared = std::make_shared<BusShared>(limits);
  return BusChannel{BusSender(shared), BusReceiver(shared)};
}

BusSender::BusSender(std::shared_ptr<BusShared> shared) : shared_(std::move(shared)) {
  std::lock_guard guard(shared_->lock);
  ++shared_->senders;
}

BusSender::BusSender(const BusSender& other) : BusSender(other.shared_) {}

BusSender::BusSender(BusSender&& other) noexcept : shared_(std::move(other.shared_)) {}

BusSender& BusSender::operator=(const BusSender& other) {
  if (this != &other) *this = BusSender(other);
  return *this;
}

BusSender& BusSender::operator=(BusSender&& other) noexcept {
  if (this != &other) {
    release();
    shared_ = std::move(other.shared_);
  }
  return *this;
}

BusSender::~BusSender() { release(); }

void BusSender::release() {
  if (!shared_) return;
  {
    std::lock_guard guard(shared_->lock);
    if (--shared_->senders == 0) shared_->raise_wake();
  }
  shared_->arrived.notify_all();
  shared_.reset();
}

bool BusSender::send(BusMsg msg) const {
  const std::size_t bytes = bus_msg_bytes(msg);
  {
    std::unique_lock guard(shared_->lock);
    shared_->room.wait(guard, [&] { return !shared_->receiver_alive || !shared_->full(bytes); });
    if (!shared_->receiver_alive) return false;
    if (shared_->queue.empty()) shared_->raise_wake();
    shared_->queue.emplace_back(std::move(msg), bytes);
    shared_->queued_bytes += bytes;
  }
  shared_->arrived.notify_one();
  return true;
}

BusReceiver::BusReceiver(std::shared_ptr<BusShared> shared) : shared_(std::move(shared)) {}

BusReceiver::~BusReceiver() {
  if (!shared_) return;
  std::deque<std::pair<BusMsg, std::size_t>> dropped;  // freed outside the lock
  {
    std::lock_guard guard(shared_->lock);
    shared_->receiver_alive = false;
    shared_->queued_bytes = 0;
    dropped.swap(shared_->queue);
  }
  shared_->room.notify_all();  // waiting senders give up
}

std::optional<BusMsg> BusReceiver::try_recv() {
  std::optional<BusMsg> msg;
  {
    std::lock_guard guard(shared_->lock);
    if (shared_->queue.empty()) return std::nullopt;
    msg = shared_->pop();
  }
  shared_->room.notify_all();
  return msg;
}

std::optional<BusMsg> BusReceiver::recv_timeout(std::chrono::milliseconds timeout) {
  std::optional<BusMsg> msg;
  {
    std::unique_lock guard(shared_->lock);
    shared_->arrived.wait_for(guard, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (shared_->queue.empty()) return std::nullopt;
    msg = shared_->pop();
  }
  shared_->room.notify_all();
  return msg;
}

int BusReceiver::wake_fd() const {
  std::lock_guard guard(shared_->lock);
  if (shared_->wake_fd < 0) {
    shared_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!shared_->queue.empty() || shared_->senders == 0) shared_->raise_wake();
  }
  return shared_->wake_fd;
}

bool BusReceiver::disconnected() const {
  std::lock_guard guard(shared_->lock);
  return shared_->queue.empty() && shared_->senders == 0;
}

ImageBusTx IMAGE_BUS_TX;

void ImageBusTx::store(BusSender tx) {
  std::optional<BusSender> previous;  // dropped outside the lock
  std::lock_guard guard(lock_);
  previous.swap(tx_);
  tx_.emplace(std::move(tx));
}

std::optional<BusSender> ImageBusTx::clone() {
  std::lock_guard guard(lock_);
  return tx_;
}

void register_image_bus_tx(BusSender tx) { IMAGE_BUS_TX.store(std::move(tx)); }
