#include "link/bus.hpp"

#include <condition_variable>
#include <deque>

struct BusShared {
  std::mutex lock;
  std::condition_variable arrived;  // a message was posted or the last sender left
  std::deque<BusMsg> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
};

BusChannel bus_channel() {
  auto shared = std::make_shared<BusShared>();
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
    --shared_->senders;
  }
  shared_->arrived.notify_all();
  shared_.reset();
}

bool BusSender::send(BusMsg msg) const {
  {
    std::lock_guard guard(shared_->lock);
    if (!shared_->receiver_alive) return false;
    shared_->queue.push_back(std::move(msg));
  }
  shared_->arrived.notify_one();
  return true;
}

BusReceiver::BusReceiver(std::shared_ptr<BusShared> shared) : shared_(std::move(shared)) {}

BusReceiver::~BusReceiver() {
  if (!shared_) return;
  std::deque<BusMsg> dropped;  // freed outside the lock
  std::lock_guard guard(shared_->lock);
  shared_->receiver_alive = false;
  dropped.swap(shared_->queue);
}

std::optional<BusMsg> BusReceiver::try_recv() {
  std::lock_guard guard(shared_->lock);
  if (shared_->queue.empty()) return std::nullopt;
  BusMsg msg = std::move(shared_->queue.front());
  shared_->queue.pop_front();
  return msg;
}

std::optional<BusMsg> BusReceiver::recv_timeout(std::chrono::milliseconds timeout) {
  std::unique_lock guard(shared_->lock);
  shared_->arrived.wait_for(guard, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
  if (shared_->queue.empty()) return std::nullopt;
  BusMsg msg = std::move(shared_->queue.front());
  shared_->queue.pop_front();
  return msg;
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
