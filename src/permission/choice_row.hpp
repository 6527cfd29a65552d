#pragma once
// Where a frame painted one choice row of the request box, and the cursor
// position it stands for: a click there moves the cursor, nothing more.

#include <cstddef>

#include "termui/rect.hpp"

namespace permission {

struct ChoiceRow {
  termui::Rect rows;
  std::size_t cursor = 0;
};

}  // namespace permission
