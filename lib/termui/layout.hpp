#pragma once
// Splitting a rectangle into rows or columns by constraints.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "termui/rect.hpp"

namespace termui {

struct Constraint {
  enum class Kind : std::uint8_t { Length, Min, Max, Percentage, Ratio };

  Kind kind = Kind::Length;
  std::uint16_t a = 0;  // cells, percent or numerator
  std::uint16_t b = 0;  // denominator of a ratio

  // Exactly n cells.
  static constexpr Constraint Length(std::uint16_t n) { return {Kind::Length, n, 0}; }
  // At least n cells; takes the space nobody else wants.
  static constexpr Constraint Min(std::uint16_t n) { return {Kind::Min, n, 0}; }
  // At most n cells.
  static constexpr Constraint Max(std::uint16_t n) { return {Kind::Max, n, 0}; }
  // p percent of the area (above 100 counts as 100).
  static constexpr Constraint Percentage(std::uint16_t p) { return {Kind::Percentage, p, 0}; }
  // num / den of the area (a zero denominator gives nothing).
  static constexpr Constraint Ratio(std::uint16_t num, std::uint16_t den) { return {Kind::Ratio, num, den}; }

  friend constexpr bool operator==(const Constraint&, const Constraint&) = default;
};

enum class Direction : std::uint8_t { Vertical, Horizontal };

// Sizes are settled in three steps, always inside `area` and in order:
//  1. Length, Min and Max ask for their number; Percentage and Ratio for their
//     share, rounded so that consecutive shares add up without gaps.
//  2. Space left over goes to the Min constraints, evenly, earlier ones taking
//     the remainder; without a Min it stays unused after the last rectangle.
//  3. When the asks exceed the area, Max, Percentage and Ratio give back first,
//     then Length, then Min, each group from the last constraint backwards.
std::vector<Rect> split(Rect area, Direction direction, const std::vector<Constraint>& constraints);

inline std::vector<Rect> split_rows(Rect area, std::initializer_list<Constraint> c) {
  return split(area, Direction::Vertical, std::vector<Constraint>(c));
}
inline std::vector<Rect> split_columns(Rect area, std::initializer_list<Constraint> c) {
  return split(area, Direction::Horizontal, std::vector<Constraint>(c));
}

}  // namespace termui
