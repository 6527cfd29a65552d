#pragma once
// Columns of a journal row: the gutter bar, gutter spaces, content, margin.

#include <algorithm>
#include <cstdint>

namespace scrollback::layout {

struct HorizontalLayout {
  std::uint16_t left = 1;  // the gutter bar
  std::uint16_t gutter = 2;
  std::uint16_t right = 1;  // margin

  static constexpr HorizontalLayout for_narrow(bool narrow) {
    return narrow ? HorizontalLayout{1, 1, 0} : HorizontalLayout{1, 2, 1};
  }
  constexpr std::uint16_t content_width(std::uint16_t width) const {
    const int w = int(width) - left - gutter - right;
    return static_cast<std::uint16_t>(std::max(w, 1));
  }
  constexpr std::uint16_t content_col0() const { return static_cast<std::uint16_t>(left + gutter); }
};

}  // namespace scrollback::layout
