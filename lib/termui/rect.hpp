#pragma once
// Rectangles of terminal cells. Coordinates and sizes are 16-bit; every sum
// stops at 65535 so a rectangle near the edge can never wrap around.

#include <algorithm>
#include <cstdint>

namespace termui {

struct Position {
  std::uint16_t x = 0;
  std::uint16_t y = 0;

  friend constexpr bool operator==(const Position&, const Position&) = default;
};

struct Size {
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Margin {
  std::uint16_t horizontal = 0;
  std::uint16_t vertical = 0;
};

constexpr std::uint16_t sat_add(std::uint16_t a, std::uint32_t b) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::uint32_t{a} + b, 0xffff));
}
constexpr std::uint16_t sat_sub(std::uint16_t a, std::uint32_t b) {
  return static_cast<std::uint16_t>(a > b ? a - b : 0);
}

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // A rectangle whose right and bottom edges stay within 65535.
  static constexpr Rect clamped(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    return {x, y, std::min<std::uint16_t>(w, static_cast<std::uint16_t>(0xffff - x)),
            std::min<std::uint16_t>(h, static_cast<std::uint16_t>(0xffff - y))};
  }

  constexpr std::uint16_t left() const { return x; }
  constexpr std::uint16_t top() const { return y; }
  // One past the last column / row.
  constexpr std::uint16_t right() const { return sat_add(x, width); }
  constexpr std::uint16_t bottom() const { return sat_add(y, height); }
  constexpr std::uint32_t area() const { return std::uint32_t{width} * height; }
  constexpr bool is_empty() const { return width == 0 || height == 0; }

  constexpr bool contains(Position p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }

  // The overlap of two rectangles; empty (at the clamped corner) when they do not meet.
  constexpr Rect intersection(const Rect& o) const {
    const std::uint16_t l = std::max(x, o.x);
    const std::uint16_t t = std::max(y, o.y);
    const std::uint16_t r = std::min(right(), o.right());
    const std::uint16_t b = std::min(bottom(), o.bottom());
    return {l, t, sat_sub(r, l), sat_sub(b, t)};
  }
  constexpr bool intersects(const Rect& o) const { return !intersection(o).is_empty(); }

  // The rectangle shrunk by the margin on every side; empty when the margin does not fit.
  constexpr Rect inner(Margin m) const {
    if (width < 2u * m.horizontal || height < 2u * m.vertical) return {x, y, 0, 0};
    return {sat_add(x, m.horizontal), sat_add(y, m.vertical), static_cast<std::uint16_t>(width - 2 * m.horizontal),
            static_cast<std::uint16_t>(height - 2 * m.vertical)};
  }

  // One row of this rectangle (empty when `row` lies outside).
  constexpr Rect row(std::uint16_t row_index) const {
    if (row_index >= height) return {x, y, 0, 0};
    return {x, static_cast<std::uint16_t>(y + row_index), width, 1};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace termui
