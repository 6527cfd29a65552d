#pragma once
// The terminal's colour level and the mapping of any colour to the nearest
// one that level can show. The level is decided once at process start.

#include <cstdint>
#include <optional>

#include "termui/style.hpp"

namespace theme_quantize {

// 0 monochrome, 1 sixteen colours, 2 256 colours, 3 true colour.
// Written once at start, before any thread exists; read without a lock.
extern std::uint8_t DETECTED;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Decides the level (QUORLE_COLOR first, then the environment) and stores it.
void detect_and_store();
// The level that NO_COLOR, COLORTERM and TERM imply.
std::uint8_t detect_from_env();
// The stored level, capped at 3.
std::uint8_t color_level();

termui::Color quantize(termui::Color c);
termui::Color quantize_to(termui::Color c, std::uint8_t level);
// None for the terminal's default colour.
std::optional<Rgb> rgb_of(termui::Color c);

}  // namespace theme_quantize
