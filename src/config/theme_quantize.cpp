/*
 * Reduces colours to what the terminal can show, at one of four levels: 0 none, 1 sixteen colours,
 * 2 the 256-colour palette, 3 unchanged. detect_and_store sets the level from the environment, and
 * quantize applies it to a colour by way of its RGB value. Until detection has run, full colour is
 * assumed.
 */
#include "config/theme_quantize.hpp"

#include <algorithm>
#include <string_view>

#include "base/env.hpp"
#include "base/utf8.hpp"

namespace theme_quantize {

std::uint8_t DETECTED = 3;

namespace {

using termui::Color;

// RGB of the sixteen named colours; also the candidates at level 1, where the
// earlier row wins a tie.
constexpr Rgb kSixteen[16] = {
    {0, 0, 0},      {205, 49, 49},   {13, 188, 121},  {229, 229, 16},  {36, 114, 200}, {188, 63, 188},
    {17, 168, 205}, {192, 192, 192}, {102, 102, 102}, {241, 76, 76},   {35, 209, 139}, {245, 245, 67},
    {59, 142, 234}, {214, 112, 214}, {41, 184, 219},  {229, 229, 229},
};

// The digits 1, 2 and 3 are not accepted; an unknown word gives none, and detection falls back to
// the other variables.
std::optional<std::uint8_t> level_word(std::string_view value) {
  const std::string v = utf8::ascii_lower(value);
  if (v == "0" || v == "none" || v == "mono") return 0;
  if (v == "16" || v == "ansi") return 1;
  if (v == "256") return 2;
  if (v == "true" || v == "24bit" || v == "truecolor") return 3;
  return std::nullopt;
}

// Nearest of the cube's steps 0, 95, 135, 175, 215 and 255: 154 gives 2 (135), 155 gives 3 (175).
std::uint8_t cube_level(unsigned c) {
  if (c < 48) return 0;
  if (c < 114) return 1;
  return static_cast<std::uint8_t>(std::min((c - 35) / 40, 5u));
}

Color to_256(Rgb c) {
  const unsigned hi = std::max({c.r, c.g, c.b});
  const unsigned lo = std::min({c.r, c.g, c.b});
  // Nearly equal channels use the finer grey ramp: {118, 118, 118} sums to 354 and gives 232 + 11
  // = 243. The two sum tests keep the ramp offset within 0 to 23.
  if (hi - lo < 12) {
    const unsigned s = unsigned{c.r} + c.g + c.b;
    if (s < 24) return Color::indexed(16);
    if (s > 716) return Color::indexed(231);
    return Color::indexed(static_cast<std::uint8_t>(232 + (s / 3 - 8) / 10));
  }
  // {125, 207, 255} has levels 2, 4 and 5, so 16 + 72 + 24 + 5 = 117.
  return Color::indexed(static_cast<std::uint8_t>(16 + 36 * cube_level(c.r) + 6 * cube_level(c.g) + cube_level(c.b)));
}

Color to_16(Rgb c) {
  std::size_t best = 0;
  unsigned best_d = ~0u;
  for (std::size_t i = 0; i < 16; ++i) {
    const int dr = int{c.r} - kSixteen[i].r;
    const int dg = int{c.g} - kSixteen[i].g;
    const int db = int{c.b} - kSixteen[i].b;
    const auto d = static_cast<unsigned>(dr * dr + dg * dg + db * db);
    // Strictly less, so the earlier row keeps a tie.
    if (d < best_d) best = i, best_d = d;
  }
  return Color::named(static_cast<termui::NamedColor>(best));
}

}  // namespace

void detect_and_store() {
  std::optional<std::uint8_t> level;
  // A recognised word here wins even over NO_COLOR.
  if (auto v = env::var("QUORLE_COLOR")) level = level_word(*v);
  DETECTED = level ? *level : detect_from_env();
}

std::uint8_t detect_from_env() {
  if (env::present("NO_COLOR")) return 0;
  const std::string colorterm = env::var("COLORTERM").value_or("");
  if (colorterm.find("truecolor") != std::string::npos || colorterm.find("24bit") != std::string::npos) return 3;
  const std::string term = env::var("TERM").value_or("");
  // Tested before the names below, so "xterm-256color" gives 2 while plain "xterm" gives 3.
  if (term.find("256") != std::string::npos) return 2;
  if (term.empty() || term == "dumb") return 1;
  if (term.find("xterm") != std::string::npos || term.find("screen") != std::string::npos ||
      term.find("tmux") != std::string::npos)
    return 3;
  return 2;
}

std::uint8_t color_level() { return std::min<std::uint8_t>(DETECTED, 3); }

Color quantize(Color c) { return quantize_to(c, color_level()); }

Color quantize_to(Color c, std::uint8_t level) {
  // Monochrome leaves every colour to the terminal; emphasis stays with the
  // modifiers, so text stays readable on any background.
  if (level == 0) return Color::reset();
  // Reset has no RGB value; returning it here keeps the dereference below valid.
  if (level >= 3 || c.is_reset()) return c;
  const Rgb rgb = *rgb_of(c);
  return level == 1 ? to_16(rgb) : to_256(rgb);
}

std::optional<Rgb> rgb_of(Color c) {
  switch (c.kind) {
    case Color::Kind::Reset:
      return std::nullopt;
    case Color::Kind::Named:
      return kSixteen[c.v0 & 15];
    case Color::Kind::Rgb:
      return Rgb{c.r(), c.g, c.b};
    case Color::Kind::Indexed:
      break;
  }
  const unsigned i = c.index();
  if (i < 16) return kSixteen[i];
  if (i >= 232) {
    const auto v = static_cast<std::uint8_t>(8 + 10 * (i - 232));
    return Rgb{v, v, v};
  }
  // Undoes the cube formula: 117 leaves 101, levels 2, 4 and 5, hence {135, 215, 255}.
  const unsigned k = i - 16;
  auto channel = [](unsigned level) { return static_cast<std::uint8_t>(level == 0 ? 0 : 40 * level + 55); };
  return Rgb{channel(k / 36), channel(k % 36 / 6), channel(k % 6)};
}

}  // namespace theme_quantize
