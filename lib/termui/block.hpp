#pragma once
// A frame of border lines with titles, drawn around an inner area.

#include <cstdint>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

enum class Borders : std::uint8_t {
  None = 0,
  Top = 1 << 0,
  Right = 1 << 1,
  Bottom = 1 << 2,
  Left = 1 << 3,
  All = 0xf,
};
constexpr Borders operator|(Borders a, Borders b) {
  return static_cast<Borders>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Borders set, Borders b) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(b)) != 0;
}

// Plain: ┌ ┐ └ ┘ │ ─; Rounded: ╭ ╮ ╰ ╯ │ ─.
enum class BorderType : std::uint8_t { Plain, Rounded };

enum class TitlePosition : std::uint8_t { Top, Bottom };

struct Title {
  Line content;
  // Falls back to the line's own alignment, then to Left.
  std::optional<Alignment> alignment;
  TitlePosition position = TitlePosition::Top;
};

struct Block {
  Borders borders = Borders::None;
  BorderType border_type = BorderType::Plain;
  Style border_style;  // laid over `style` on the border cells
  Style style;         // laid over the whole area first
  std::vector<Title> titles;

  static Block bordered() { return Block{}.with_borders(Borders::All); }

  Block with_borders(Borders b) const { Block k = *this; k.borders = b; return k; }
  Block with_border_type(BorderType t) const { Block k = *this; k.border_type = t; return k; }
  Block with_border_style(Style s) const { Block k = *this; k.border_style = s; return k; }
  Block with_style(Style s) const { Block k = *this; k.style = s; return k; }
  Block title(Line l, std::optional<Alignment> a = std::nullopt) const {
    Block k = *this;
    k.titles.push_back({std::move(l), a, TitlePosition::Top});
    return k;
  }
  Block title_bottom(Line l, std::optional<Alignment> a = std::nullopt) const {
    Block k = *this;
    k.titles.push_back({std::move(l), a, TitlePosition::Bottom});
    return k;
  }

  // The area inside the borders; a title row without a border on its side
  // also takes a row.
  Rect inner(Rect area) const;
  void render(Rect area, Buffer& buf) const;
};

}  // namespace termui
