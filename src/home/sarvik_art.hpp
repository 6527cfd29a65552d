#pragma once
// The home screen's block art: the product word as a banner in three sizes
// and the emblem portrait in two. Colours are fixed gradients.

#include <cstdint>
#include <vector>

#include "termui/text.hpp"

namespace sarvik_art {

// The largest banner form that fits `width` x `height`: large 60 x 12,
// medium 55 x 6 (with its lead-in), small 23 x 3; none below 24 columns.
std::vector<termui::Line> quorle_banner_lines(std::uint16_t width, std::uint16_t height);
// The emblem, 34 x 17 or 25 x 13, centred in `width`; none when neither fits.
std::vector<termui::Line> sarvik_portrait_lines(std::uint16_t width, std::uint16_t height);

}  // namespace sarvik_art
