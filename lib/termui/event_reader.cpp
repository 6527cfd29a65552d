/*
 * Collects terminal input and resize signals into one queue of timestamped events, which poll()
 * fills and read() empties. Without a read-ahead thread poll() reads the tty itself; with one, the
 * thread stores chunks and writes to notify_, and poll() fetches them through take_read_ahead().
 * The parser, the queue and the timing fields have no lock and belong to the calling thread, while
 * the chunks, the thread's error and its state flags are shared under mutex_.
 */
#include "termui/event_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "termui/tty.hpp"

namespace termui {

using Clock = std::chrono::steady_clock;

namespace {

// Reads until nothing is left, so the descriptor must be non-blocking: otherwise the read after
// the last byte would hang.
void drain(int fd) {
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

void close_pipe(int (&fds)[2]) {
  for (int& fd : fds) {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 makes a second call harmless and lets read_ahead() clean up when only one
    // pipe was opened.
    fd = -1;
  }
}

}  // namespace

EventReader::EventReader(int tty_fd) : fd_(tty_fd), signal_fd_(signal_pipe()) {}

EventReader::~EventReader() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // The thread may be parked on changed_ or blocked in ::poll, so both the notification and the
    // control byte are needed to reach it.
    changed_.notify_all();
    (void)!::write(control_[1], "s", 1);
    thread_.join();
  }
  // Closed only after the join, since the thread polls and writes these descriptors until it ends.
  close_pipe(notify_);
  close_pipe(control_);
}

void EventReader::take(std::vector<Event>& events, Instant at) {
  for (auto& e : events) queue_.emplace_back(std::move(e), at);
  events.clear();
}

void EventReader::feed(std::string_view bytes, Instant at, std::vector<Event>& events) {
  const bool was_pasting = parser_.in_paste();
  parser_.feed(bytes, events);
  // A paste still arriving is reported at once, not only at its end: a
  // key held for a moment must not act while the paste comes in.
  const bool one_ended = std::any_of(events.begin(), events.end(), [](const Event& e) {
    const auto* paste = std::get_if<PasteEvent>(&e);
    return paste && !paste->more;
  });
  // A chunk that closes one paste and opens another leaves in_paste() true before and after;
  // one_ended is what reveals the new start.
  const bool begun = parser_.in_paste() && (!was_pasting || one_ended);
  take(events, at);
  if (begun) queue_.emplace_back(PasteStart{}, at);
}

void EventReader::read_ahead() {
  if (thread_.joinable()) return;
  if (::pipe2(notify_, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(control_, O_CLOEXEC | O_NONBLOCK) != 0) {
    close_pipe(notify_);
    close_pipe(control_);
    return;  // the caller's own reads still work, stamped when they happen
  }
  // Signals stay with the caller's thread, where their handlers expect to run.
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so all signals are blocked before it starts and the
  // old mask is put back afterwards.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  thread_ = std::thread([this] { read_ahead_loop(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void EventReader::read_ahead_loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && !ahead_error_) {
    if (paused_) {
      // Nothing is read between here and resume(): the bytes are another program's.
      parked_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !paused_ || stopping_; });
      parked_ = false;
      continue;
    }
    lock.unlock();
    pollfd fds[2] = {{fd_, POLLIN, 0}, {control_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, -1);
    // Saved at once, because taking the lock could overwrite errno.
    const int poll_errno = errno;
    lock.lock();
    if (fds[1].revents & POLLIN) drain(control_[0]);
    // Checked again under the lock, which is then held through the read, so pause() cannot return
    // while a read is under way.
    if (stopping_ || paused_) continue;
    if (n < 0 && poll_errno != EINTR) {
      ahead_error_ = {poll_errno, std::system_category()};
    } else if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      char buf[8192];
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got > 0) {
        chunks_.push_back({std::string(buf, static_cast<std::size_t>(got)), Clock::now()});
      } else if (got == 0) {
        ahead_error_ = std::make_error_code(std::errc::io_error);  // the terminal went away
      } else if (errno != EINTR && errno != EAGAIN) {
        ahead_error_ = {errno, std::system_category()};
      }
    }
    if (ahead_error_ || !chunks_.empty()) (void)!::write(notify_[1], "n", 1);
  }
  // Lets a pause() waiting on a thread that stopped after an error return, as parked_ would never
  // become true.
  ended_ = true;
  changed_.notify_all();
}

void EventReader::pause() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  paused_ = true;
  (void)!::write(control_[1], "p", 1);
  changed_.wait(lock, [this] { return parked_ || ended_; });
}

void EventReader::resume() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

std::error_code EventReader::take_read_ahead(std::vector<Event>& events) {
  // Drained before the swap: a chunk arriving in between leaves its byte in the pipe and costs at
  // most an empty wake-up, whereas the reverse order could swallow the notice for a chunk not yet
  // taken.
  drain(notify_[0]);
  std::deque<Chunk> chunks;
  std::error_code ec;
  {
    const std::lock_guard lock(mutex_);
    chunks.swap(chunks_);
    ec = ahead_error_;
  }
  // Every byte waiting is parsed before an escape is decided, as one read
  // would have taken them.
  for (const Chunk& c : chunks) {
    feed(c.bytes, c.at, events);
    last_input_ = c.at;
  }
  if (chunks.empty()) return ec;
  if (ec) (void)!::write(notify_[1], "n", 1);  // the error is told once these events are read
  return {};
}

bool EventReader::poll(std::chrono::milliseconds timeout, std::error_code& ec) {
  ec.clear();
  const auto deadline = Clock::now() + timeout;
  std::vector<Event> events;
  // Ensures the descriptors are checked once even with a zero timeout.
  bool polled = false;
  for (;;) {
    if (!queue_.empty()) return true;
    const auto now = Clock::now();
    const auto decide_at = last_input_ + escape_delay_;
    // With a 50 ms delay and the last byte at 100 ms, a pass at 120 ms waits at most 30 ms more,
    // and one at 150 ms flushes. The event is stamped with the byte's arrival, not with the
    // expiry.
    if (parser_.has_pending() && now >= decide_at) {
      parser_.flush(events);
      take(events, last_input_);
      continue;
    }
    const auto paste_given_up_at = last_input_ + paste_timeout_;
    if (parser_.in_paste() && now >= paste_given_up_at) {
      parser_.end_paste(events);
      take(events, last_input_);
      continue;
    }
    if (polled && now >= deadline) return false;
    // Rounded up, since a remainder of 0.4 ms cut to 0 would spin until the deadline.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (parser_.has_pending()) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(decide_at - now));
    // The wake descriptor is watched once its gap since the last wake has passed.
    const auto wake_at = last_wake_ + wake_gap_;
    const bool watch_wake = wake_fd_ >= 0 && now >= wake_at;
    // With a gap of 10 ms and a wake 4 ms ago, the descriptor is left out and the wait is cut to 6
    // ms.
    if (wake_fd_ >= 0 && !watch_wake) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(wake_at - now));
    if (parser_.in_paste())
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(paste_given_up_at - now));
    // A negative timeout would make ::poll wait forever, and the upper bound keeps the count
    // within an int.
    wait = std::clamp(wait, std::chrono::milliseconds(0), std::chrono::milliseconds(1 << 30));

    // With a read-ahead thread its bytes come through the notify pipe.
    const bool ahead = thread_.joinable();
    // ::poll ignores entries with descriptor -1, so the indices stay fixed whichever sources are
    // active.
    pollfd fds[3] = {{ahead ? notify_[0] : fd_, POLLIN, 0}, {signal_fd_ >= 0 ? signal_fd_ : -1, POLLIN, 0}, {watch_wake ? wake_fd_ : -1, POLLIN, 0}};
    const int n = ::poll(fds, 3, static_cast<int>(wait.count()));
    polled = true;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = {errno, std::system_category()};
      return false;
    }
    if (n == 0) continue;
    // Terminal input goes first: when both are ready the wake is not counted, and last_wake_ stays
    // as it was.
    if (watch_wake && (fds[2].revents & POLLIN) && !(fds[0].revents & POLLIN)) {
      last_wake_ = Clock::now();
      return false;
    }
    if (signal_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      // Several signals waiting in the pipe collapse into one resize event with the size read now.
      drain(signal_fd_);
      if (auto size = terminal_size(fd_)) queue_.emplace_back(ResizeEvent{size->width, size->height}, Clock::now());
    }
    if (ahead && (fds[0].revents & POLLIN)) {
      ec = take_read_ahead(events);
      if (ec) return false;
    } else if (fds[0].revents & POLLIN) {
      char buf[8192];
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        ec = {errno, std::system_category()};
        return false;
      }
      if (got == 0) {
        ec = std::make_error_code(std::errc::io_error);  // the terminal went away
        return false;
      }
      last_input_ = Clock::now();
      feed(std::string_view(buf, static_cast<std::size_t>(got)), last_input_, events);
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Reached only without POLLIN, so bytes still readable at a hang-up are taken before the
      // error is told.
      ec = std::make_error_code(std::errc::io_error);
      return false;
    }
  }
}

std::optional<Event> EventReader::read(std::error_code& ec) {
  // False without an error means a timeout or a wake, and neither ends read(): it simply waits
  // again.
  while (!poll(std::chrono::hours(1), ec)) {
    if (ec) return std::nullopt;
  }
  Event e = std::move(queue_.front().first);
  last_read_at_ = queue_.front().second;
  queue_.pop_front();
  return e;
}

}  // namespace termui
