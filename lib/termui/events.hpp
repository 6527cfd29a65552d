#pragma once
// Input events: keys, mouse, paste, resize and focus.

#include <cstdint>
#include <string>
#include <variant>

namespace termui {

enum class KeyModifiers : std::uint8_t {
  None = 0,
  Shift = 1 << 0,
  Ctrl = 1 << 1,
  Alt = 1 << 2,
  Super = 1 << 3,
};
constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
  return static_cast<KeyModifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr KeyModifiers operator&(KeyModifiers a, KeyModifiers b) {
  return static_cast<KeyModifiers>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr KeyModifiers& operator|=(KeyModifiers& a, KeyModifiers b) { return a = a | b; }
constexpr bool has(KeyModifiers set, KeyModifiers m) { return (set & m) == m && m != KeyModifiers::None; }

enum class Key : std::uint8_t {
  Char,  // the character is in KeyCode::ch
  Backspace,
  Enter,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Tab,
  BackTab,  // Shift+Tab
  Delete,
  Insert,
  F,  // the number is in KeyCode::ch
  Null,
  Esc,
  CapsLock,
  ScrollLock,
  NumLock,
  PrintScreen,
  Pause,
  Menu,
  KeypadBegin,
};

struct KeyCode {
  Key key = Key::Null;
  char32_t ch = 0;

  static constexpr KeyCode Char(char32_t c) { return {Key::Char, c}; }
  static constexpr KeyCode F(unsigned n) { return {Key::F, static_cast<char32_t>(n)}; }
  constexpr KeyCode() = default;
  constexpr KeyCode(Key k, char32_t c = 0) : key(k), ch(c) {}  // NOLINT: Key converts

  constexpr bool is_char(char32_t c) const { return key == Key::Char && ch == c; }

  friend constexpr bool operator==(const KeyCode&, const KeyCode&) = default;
};

enum class KeyKind : std::uint8_t { Press, Repeat, Release };

struct KeyEvent {
  KeyCode code;
  KeyModifiers modifiers = KeyModifiers::None;
  KeyKind kind = KeyKind::Press;

  friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right };

enum class MouseKind : std::uint8_t { Down, Up, Drag, Moved, ScrollUp, ScrollDown, ScrollLeft, ScrollRight };

struct MouseEvent {
  MouseKind kind = MouseKind::Moved;
  MouseButton button = MouseButton::Left;  // for Down, Up and Drag
  std::uint16_t column = 0;                // 0-based cells
  std::uint16_t row = 0;
  KeyModifiers modifiers = KeyModifiers::None;

  friend constexpr bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Bracketed paste: the text between the markers, valid UTF-8. A paste
// too large for one event comes in parts, all but the last with `more` set.
struct PasteEvent {
  std::string text;
  bool more = false;

  friend bool operator==(const PasteEvent&, const PasteEvent&) = default;
};

// A bracketed paste has begun: its text comes with the PasteEvent at its
// end, which may be a while later on a slow link.
struct PasteStart {
  friend constexpr bool operator==(const PasteStart&, const PasteStart&) = default;
};

struct ResizeEvent {
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  friend constexpr bool operator==(const ResizeEvent&, const ResizeEvent&) = default;
};

struct FocusEvent {
  bool gained = true;

  friend constexpr bool operator==(const FocusEvent&, const FocusEvent&) = default;
};

using Event = std::variant<KeyEvent, MouseEvent, PasteEvent, PasteStart, ResizeEvent, FocusEvent>;

// A short readable form, for logs and tests: "Ctrl+Shift+Left", "Char(a)",
// "F5 release", "mouse down left 3,4 Alt", "paste start", "paste 12 bytes",
// "resize 80x24", "focus gained".
std::string describe(const KeyEvent& e);
std::string describe(const Event& e);

}  // namespace termui
