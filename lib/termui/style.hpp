/*
 * Builds colours and text styles as small constexpr values that are copied rather than changed in
 * place. A Color is a kind plus up to three bytes, and a Style pairs two optional colours with two
 * modifier sets, one to add and one to take away. The with_, add and remove helpers each return an
 * altered copy, so calls chain from an empty Style. patch() then lays one style over another, the
 * later one winning wherever it sets something.
 */
#pragma once
// Colours, text modifiers and styles that patch one another.

#include <cstdint>
#include <optional>

namespace termui {

// The sixteen colours every terminal names, in the order of their SGR codes
// (30..37 normal, 90..97 bright).
enum class NamedColor : std::uint8_t {
  // Values run from 0 to 15 in this order and serve as array indexes, as in the test backend's
  // name table, so the order must not change.
  Black, Red, Green, Yellow, Blue, Magenta, Cyan, Gray,
  DarkGray, LightRed, LightGreen, LightYellow, LightBlue, LightMagenta, LightCyan, White,
};

struct Color {
  enum class Kind : std::uint8_t { Reset, Named, Indexed, Rgb };

  // A default Color is Reset, which is why reset() can return an empty initialiser.
  Kind kind = Kind::Reset;
  // Named: the NamedColor value; Indexed: the palette index; Rgb: red.
  std::uint8_t v0 = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;

  static constexpr Color reset() { return {}; }
  static constexpr Color named(NamedColor c) { return {Kind::Named, static_cast<std::uint8_t>(c), 0, 0}; }
  static constexpr Color indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0}; }
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, r, g, b}; }

  constexpr bool is_reset() const { return kind == Kind::Reset; }
  // The accessors don't check kind: name() has meaning only for Named, index() for Indexed and r()
  // for Rgb, since all three read v0.
  constexpr NamedColor name() const { return static_cast<NamedColor>(v0); }
  constexpr std::uint8_t index() const { return v0; }
  constexpr std::uint8_t r() const { return v0; }

  friend constexpr bool operator==(const Color& a, const Color& b) {
    // The kind is compared first because v0 is shared: named(Red) and indexed(1) both hold 1
    // there, yet are different colours.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Reset: return true;
      case Kind::Named:
      case Kind::Indexed: return a.v0 == b.v0;
      case Kind::Rgb: return a.v0 == b.v0 && a.g == b.g && a.b == b.b;
    }
    return false;
  }
};

namespace colors {
inline constexpr Color Reset = Color::reset();
inline constexpr Color Black = Color::named(NamedColor::Black);
inline constexpr Color Red = Color::named(NamedColor::Red);
inline constexpr Color Green = Color::named(NamedColor::Green);
inline constexpr Color Yellow = Color::named(NamedColor::Yellow);
inline constexpr Color Blue = Color::named(NamedColor::Blue);
inline constexpr Color Magenta = Color::named(NamedColor::Magenta);
inline constexpr Color Cyan = Color::named(NamedColor::Cyan);
inline constexpr Color Gray = Color::named(NamedColor::Gray);
inline constexpr Color DarkGray = Color::named(NamedColor::DarkGray);
inline constexpr Color LightRed = Color::named(NamedColor::LightRed);
inline constexpr Color LightGreen = Color::named(NamedColor::LightGreen);
inline constexpr Color LightYellow = Color::named(NamedColor::LightYellow);
inline constexpr Color LightBlue = Color::named(NamedColor::LightBlue);
inline constexpr Color LightMagenta = Color::named(NamedColor::LightMagenta);
inline constexpr Color LightCyan = Color::named(NamedColor::LightCyan);
inline constexpr Color White = Color::named(NamedColor::White);
}  // namespace colors

// Text attributes as a bit set.
enum class Modifier : std::uint8_t {
  None = 0,
  Bold = 1 << 0,
  Dim = 1 << 1,
  Italic = 1 << 2,
  Underlined = 1 << 3,
  Reversed = 1 << 4,
  CrossedOut = 1 << 5,
};

constexpr Modifier operator|(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Modifier operator&(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
// The complement is cut to the six defined bits, so ~Bold is 0x3e, not 0xfe. A seventh modifier
// needs a wider mask here.
constexpr Modifier operator~(Modifier a) { return static_cast<Modifier>(~static_cast<std::uint8_t>(a) & 0x3f); }
constexpr Modifier& operator|=(Modifier& a, Modifier b) { return a = a | b; }
constexpr Modifier& operator&=(Modifier& a, Modifier b) { return a = a & b; }
// True only when every bit of m is in the set: Bold|Dim has Bold, but Bold alone does not have
// Bold|Dim. None is never reported as present.
constexpr bool has(Modifier set, Modifier m) { return (set & m) == m && m != Modifier::None; }

// A style only says what it sets: an unset colour inherits from the style it
// is patched onto; modifiers are added and removed as sets.
struct Style {
  // An empty colour inherits, while a stored Color::reset() is a set colour and replaces the one
  // beneath.
  std::optional<Color> fg;
  std::optional<Color> bg;
  Modifier add_modifier = Modifier::None;
  Modifier sub_modifier = Modifier::None;

  constexpr Style with_fg(Color c) const { Style s = *this; s.fg = c; return s; }
  constexpr Style with_bg(Color c) const { Style s = *this; s.bg = c; return s; }
  constexpr Style add(Modifier m) const {
    Style s = *this;
    // Taking the bit out of the opposite set keeps the two disjoint, so of add() and remove() on
    // one modifier the last call decides.
    s.sub_modifier &= ~m;
    s.add_modifier |= m;
    return s;
  }
  constexpr Style remove(Modifier m) const {
    Style s = *this;
    s.add_modifier &= ~m;
    s.sub_modifier |= m;
    return s;
  }
  constexpr Style bold() const { return add(Modifier::Bold); }
  constexpr Style dim() const { return add(Modifier::Dim); }
  constexpr Style italic() const { return add(Modifier::Italic); }
  constexpr Style underlined() const { return add(Modifier::Underlined); }
  constexpr Style reversed() const { return add(Modifier::Reversed); }
  constexpr Style crossed_out() const { return add(Modifier::CrossedOut); }

  // `other` laid over this style: its set colours win, its modifier sets apply last.
  constexpr Style patch(const Style& other) const {
    Style s = *this;
    if (other.fg) s.fg = other.fg;
    if (other.bg) s.bg = other.bg;
    // With Bold|Dim (3) here, and an other that removes Dim (2) and adds Italic (4), this gives (3
    // & ~2) | 4 = 5, Bold|Italic.
    s.add_modifier = (s.add_modifier & ~other.sub_modifier) | other.add_modifier;
    // Removals are carried along, so the patched result still takes Dim away when it is itself
    // laid over a third style.
    s.sub_modifier = (s.sub_modifier & ~other.add_modifier) | other.sub_modifier;
    return s;
  }

  friend constexpr bool operator==(const Style&, const Style&) = default;
};

}  // namespace termui
