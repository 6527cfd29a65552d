#pragma once
// Styled lines in a rectangle: no wrapping, lines cut at the right edge,
// rows past the last line left as they are.

#include <cstdint>
#include <optional>

#include "termui/block.hpp"
#include "termui/buffer.hpp"
#include "termui/text.hpp"

namespace termui {

struct Paragraph {
  Text text;
  Style style;  // laid over the whole area (block included) first
  std::optional<Block> block;
  Alignment alignment = Alignment::Left;  // for lines without their own
  std::uint16_t scroll = 0;               // lines skipped at the top

  Paragraph() = default;
  Paragraph(Text t) : text(std::move(t)) {}  // NOLINT: implicit by design
  Paragraph(std::vector<Line> lines) : text(std::move(lines)) {}  // NOLINT

  Paragraph with_style(Style s) const { Paragraph p = *this; p.style = s; return p; }
  Paragraph with_block(Block b) const { Paragraph p = *this; p.block = std::move(b); return p; }
  Paragraph with_alignment(Alignment a) const { Paragraph p = *this; p.alignment = a; return p; }
  Paragraph with_scroll(std::uint16_t lines) const { Paragraph p = *this; p.scroll = lines; return p; }

  void render(Rect area, Buffer& buf) const;
};

}  // namespace termui
