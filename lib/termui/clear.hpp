#pragma once
// Resets every cell of an area, for overlays painted over earlier content.

#include "termui/buffer.hpp"

namespace termui {

struct Clear {
  void render(Rect area, Buffer& buf) const {
    const Rect r = area.intersection(buf.area());
    for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
      // Start at the row's edge of the area so a wide character cut at the
      // left border loses its other half too.
      if (Cell* first = buf.get(r.x, y); first && first->is_tail()) buf.set_stringn(r.x, y, " ", 1, {});
      for (std::uint16_t x = r.x; x < r.right(); ++x) buf.at(x, y).reset();
      if (Cell* after = buf.get(r.right(), y); after && after->is_tail()) buf.set_stringn(r.right(), y, " ", 1, {});
    }
  }
};

}  // namespace termui
