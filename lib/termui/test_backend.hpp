#pragma once
// A backend for painter and screen tests: paint into memory, read the result
// back as rows of text and as a compact dump of the styles.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/frame.hpp"

namespace termui::test_backend {

struct Rendered {
  Buffer buffer;
  std::optional<Position> cursor;
};

// Paints one frame of `width` x `height` cells.
Rendered render(std::uint16_t width, std::uint16_t height, const std::function<void(Frame&)>& paint);

// Each row's symbols in order; the tail of a wide character adds nothing,
// so a row of width w shows w columns. Trailing blanks are kept.
std::vector<std::string> rows(const Buffer& buf);

// One line per row listing its runs of one style, e.g.
//   "0: 0-3 fg=red bold; 4-9 -"
// Colours: a name ("red", "lightblue"), an index ("#196") or "#rrggbb";
// modifiers: bold dim italic underlined reversed crossedout; link=<target>.
std::string style_dump(const Buffer& buf);

// The style of one cell in the same words ("fg=red bg=#303030 bold", "-").
std::string describe_style(const Buffer& buf, std::uint16_t x, std::uint16_t y);

}  // namespace termui::test_backend
