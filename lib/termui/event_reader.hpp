#pragma once
// Events from a tty: waits with a time-out, reads, parses, and turns
// SIGWINCH and SIGCONT into resize events.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "termui/events.hpp"
#include "termui/input_parser.hpp"

namespace termui {

class EventReader {
 public:
  // Reads from `tty_fd`; resize events carry the size of that terminal.
  explicit EventReader(int tty_fd);

  // Waits up to `timeout` for an event; true when read() has one at once.
  // An ESC held by the parser becomes the Esc key once no byte has come for
  // the escape delay.
  bool poll(std::chrono::milliseconds timeout, std::error_code& ec);
  // The next event, waiting as long as it takes; none on error. A paste
  // whose end has not come with its start is announced by PasteStart as
  // soon as its start is read.
  std::optional<Event> read(std::error_code& ec);

  void set_escape_delay(std::chrono::milliseconds d) { escape_delay_ = d; }
  // Also ends a wait, without an event, once `fd` is readable, but at most
  // once per `gap`: the caller's other work (another thread's messages)
  // is taken at once and still coalesced. The caller drains `fd`.
  void set_wake_fd(int fd, std::chrono::milliseconds gap) {
    wake_fd_ = fd;
    wake_gap_ = gap;
  }
  // A paste with no byte for this long is taken as ended: its end marker
  // was lost, and every key after it (the quit chord too) would be
  // swallowed as text. A terminal sends a paste in one go; a second of quiet
  // still leaves room for a slow link, whose late bytes would act as keys.
  void set_paste_timeout(std::chrono::milliseconds d) { paste_timeout_ = d; }

 private:
  void take(std::vector<Event>& events);

  int fd_;
  int signal_fd_;
  InputParser parser_;
  std::deque<Event> queue_;
  std::chrono::steady_clock::time_point last_input_;
  std::chrono::milliseconds escape_delay_{50};
  int wake_fd_ = -1;
  std::chrono::milliseconds wake_gap_{0};
  std::chrono::steady_clock::time_point last_wake_;
  std::chrono::milliseconds paste_timeout_{1000};
};

}  // namespace termui
