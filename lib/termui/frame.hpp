#pragma once
// What a draw callback paints into: the buffer of the next frame and the
// place of the terminal's cursor once it is shown.

#include <optional>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"

namespace termui {

class Frame {
 public:
  explicit Frame(Buffer& buffer) : buffer_(&buffer) {}

  Rect area() const { return buffer_->area(); }
  Buffer& buffer() { return *buffer_; }

  // Any widget: a value with `render(Rect, Buffer&) const`.
  template <class Widget>
  void render_widget(const Widget& widget, Rect area) {
    widget.render(area, *buffer_);
  }

  // Shows the cursor at `p` after the frame; without a call it stays hidden.
  void set_cursor(Position p) { cursor_ = p; }
  std::optional<Position> cursor() const { return cursor_; }

 private:
  Buffer* buffer_;
  std::optional<Position> cursor_;
};

}  // namespace termui
