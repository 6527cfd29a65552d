/*
 * Draws the visible lines of a text in the part of the area that lies inside the buffer, after the
 * base style and the optional block, whose inner rectangle then bounds the text.
 */
#include "termui/paragraph.hpp"

namespace termui {

void Paragraph::render(Rect area, Buffer& buf) const {
  area = area.intersection(buf.area());
  if (area.is_empty()) return;
  buf.set_style(area, style);
  Rect inner = area;
  if (block) {
    block->render(area, buf);
    inner = block->inner(area);
  }
  if (inner.is_empty()) return;

  const Alignment fallback = text.alignment.value_or(alignment);
  for (std::uint16_t row = 0; row < inner.height; ++row) {
    // Added in a wider type, so a large scroll cannot wrap back to the first lines.
    const std::size_t index = std::size_t{scroll} + row;
    if (index >= text.lines.size()) break;
    const Line& line = text.lines[index];
    // Only a centred or right-aligned line needs its width measured.
    const Alignment a = line.alignment.value_or(fallback);
    std::size_t offset = 0;
    if (a != Alignment::Left) {
      const std::size_t width = line.width();
      // A width of 4 in 10 cells starts at 3 when centred, 6 when right-aligned.
      if (width < inner.width) offset = a == Alignment::Center ? (inner.width - width) / 2 : inner.width - width;
    }
    buf.set_line(static_cast<std::uint16_t>(inner.x + offset), static_cast<std::uint16_t>(inner.y + row), line,
                 inner.width - offset, text.style);
  }
}

}  // namespace termui
