#pragma once
// The full-screen frame: draw into the next buffer, write only what differs
// from the screen in one write wrapped in synchronized output, swap.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "termui/buffer.hpp"
#include "termui/encoder.hpp"
#include "termui/frame.hpp"
#include "termui/rect.hpp"

namespace termui {

class Terminal {
 public:
  using Sink = std::function<std::error_code(std::string_view)>;

  // Writes to `fd` (standard output or an opened "/dev/tty"); the size is
  // read from it again at every draw, falling back to `size`.
  Terminal(int fd, Size size, EncodeOptions options = {});
  // Writes through `sink`, at a size that changes only through resize().
  Terminal(Sink sink, Size size, EncodeOptions options = {});

  // Paints the next frame with `paint` and writes the difference. After a
  // write error the next draw repaints everything.
  std::error_code draw(const std::function<void(Frame&)>& paint);

  // The next draw repaints the whole screen (after resize, or to recover a
  // screen that something else wrote to).
  void clear() { full_ = true; }
  void resize(Size size);
  Size size() const { return {screen_.area().width, screen_.area().height}; }

  // Bytes outside the frame (window title, tab progress, clipboard) through
  // the same writer, so they never land inside a frame. They must leave the
  // cursor and the colours as they were, as OSC sequences do.
  std::error_code write_raw(std::string_view bytes);

  // What the terminal shows since the last draw.
  const Buffer& screen() const { return screen_; }

 private:
  Sink sink_;
  int fd_ = -1;
  EncodeOptions options_;
  Buffer screen_;
  Buffer next_;
  ScreenState state_;
  bool full_ = true;
  unsigned resume_seen_ = 0;
  std::string out_;
  std::mutex write_mutex_;
};

}  // namespace termui
