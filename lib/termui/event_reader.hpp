#pragma once
// Events from a tty: waits with a time-out, reads, parses, and turns
// SIGWINCH and SIGCONT into resize events.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "termui/events.hpp"
#include "termui/input_parser.hpp"

namespace termui {

class EventReader {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // Reads from `tty_fd`; resize events carry the size of that terminal.
  explicit EventReader(int tty_fd);
  ~EventReader();
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // Waits up to `timeout` for an event; true when read() has one at once.
  // An ESC held by the parser becomes the Esc key once no byte has come for
  // the escape delay.
  bool poll(std::chrono::milliseconds timeout, std::error_code& ec);
  // The next event, waiting as long as it takes; none on error. A paste
  // whose end has not come with its start is announced by PasteStart as
  // soon as its start is read.
  std::optional<Event> read(std::error_code& ec);
  // When the bytes of the event read() gave last came from the terminal.
  Instant last_read_at() const { return last_read_at_; }

  // From here on a thread of its own reads the terminal as its bytes come,
  // so an event's instant is its arrival even while the caller is busy
  // (a slow frame): two presses keep the time that lay between them.
  void read_ahead();
  // The thread leaves the terminal alone until resume(): while another
  // program has it, and from the end of the interface on. Returns once the
  // thread has stopped reading.
  void pause();
  void resume();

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
  void take(std::vector<Event>& events, Instant at);
  // Parses bytes read at `at` into the queue, with a PasteStart where a
  // paste began and has not ended yet.
  void feed(std::string_view bytes, Instant at, std::vector<Event>& events);
  // Feeds the bytes the thread has read to the parser; an error it met.
  std::error_code take_read_ahead(std::vector<Event>& events);
  void read_ahead_loop();

  int fd_;
  int signal_fd_;
  InputParser parser_;
  std::deque<std::pair<Event, Instant>> queue_;
  Instant last_read_at_;
  Instant last_input_;
  std::chrono::milliseconds escape_delay_{50};
  int wake_fd_ = -1;
  std::chrono::milliseconds wake_gap_{0};
  std::chrono::steady_clock::time_point last_wake_;
  std::chrono::milliseconds paste_timeout_{1000};

  // The read-ahead thread and what it hands over: the bytes with the
  // instant each read took them, or the error that ended it. `notify_`
  // wakes poll(), `control_` wakes the thread.
  struct Chunk {
    std::string bytes;
    Instant at;
  };
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> chunks_;
  std::error_code ahead_error_;
  bool paused_ = false;
  bool parked_ = false;
  bool ended_ = false;
  bool stopping_ = false;
  int notify_[2] = {-1, -1};
  int control_[2] = {-1, -1};
};

}  // namespace termui
