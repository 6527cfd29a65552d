#include "termui/event_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "termui/tty.hpp"

namespace termui {

using Clock = std::chrono::steady_clock;

EventReader::EventReader(int tty_fd) : fd_(tty_fd), signal_fd_(signal_pipe()) {}

void EventReader::take(std::vector<Event>& events) {
  for (auto& e : events) queue_.push_back(std::move(e));
  events.clear();
}

bool EventReader::poll(std::chrono::milliseconds timeout, std::error_code& ec) {
  ec.clear();
  const auto deadline = Clock::now() + timeout;
  std::vector<Event> events;
  bool polled = false;
  for (;;) {
    if (!queue_.empty()) return true;
    const auto now = Clock::now();
    const auto decide_at = last_input_ + escape_delay_;
    if (parser_.has_pending() && now >= decide_at) {
      parser_.flush(events);
      take(events);
      continue;
    }
    const auto paste_given_up_at = last_input_ + paste_timeout_;
    if (parser_.in_paste() && now >= paste_given_up_at) {
      parser_.end_paste(events);
      take(events);
      continue;
    }
    if (polled && now >= deadline) return false;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    if (parser_.has_pending()) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(decide_at - now));
    // The wake descriptor is watched once its gap since the last wake has passed.
    const auto wake_at = last_wake_ + wake_gap_;
    const bool watch_wake = wake_fd_ >= 0 && now >= wake_at;
    if (wake_fd_ >= 0 && !watch_wake) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(wake_at - now));
    if (parser_.in_paste())
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(paste_given_up_at - now));
    wait = std::clamp(wait, std::chrono::milliseconds(0), std::chrono::milliseconds(1 << 30));

    pollfd fds[3] = {{fd_, POLLIN, 0}, {signal_fd_ >= 0 ? signal_fd_ : -1, POLLIN, 0}, {watch_wake ? wake_fd_ : -1, POLLIN, 0}};
    const int n = ::poll(fds, 3, static_cast<int>(wait.count()));
    polled = true;
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = {errno, std::system_category()};
      return false;
    }
    if (n == 0) continue;
    if (watch_wake && (fds[2].revents & POLLIN) && !(fds[0].revents & POLLIN)) {
      last_wake_ = Clock::now();
      return false;
    }
    if (signal_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (::read(signal_fd_, drain, sizeof drain) > 0) {
      }
      if (auto size = terminal_size(fd_)) queue_.emplace_back(std::in_place_type<ResizeEvent>, ResizeEvent{size->width, size->height});
    }
    if (fds[0].revents & POLLIN) {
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
      const bool was_pasting = parser_.in_paste();
      parser_.feed(std::string_view(buf, static_cast<std::size_t>(got)), events);
      // A paste still arriving is reported at once, not only at its end: a
      // key held for a moment must not act while the paste comes in.
      const bool one_ended = std::any_of(events.begin(), events.end(), [](const Event& e) {
        const auto* paste = std::get_if<PasteEvent>(&e);
        return paste && !paste->more;
      });
      const bool begun = parser_.in_paste() && (!was_pasting || one_ended);
      take(events);
      if (begun) queue_.emplace_back(PasteStart{});
      last_input_ = Clock::now();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      ec = std::make_error_code(std::errc::io_error);
      return false;
    }
  }
}

std::optional<Event> EventReader::read(std::error_code& ec) {
  while (!poll(std::chrono::hours(1), ec)) {
    if (ec) return std::nullopt;
  }
  Event e = std::move(queue_.front());
  queue_.pop_front();
  return e;
}

}  // namespace termui
