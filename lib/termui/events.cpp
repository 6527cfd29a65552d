/*
 * Formats an event as one line of text. The Event overload of describe() tries the variant's
 * alternatives in turn, passing keys to the KeyEvent overload and mouse events to
 * describe_mouse(), and formats the rest in place. Both paths share modifier_prefix(), whose
 * trailing '+' joins onto a key name but is cut off for the mouse.
 */
#include "termui/events.hpp"

#include "termui/width.hpp"

namespace termui {
namespace {

// The order is fixed by these tests, not by the bit values: Shift is the lowest bit yet comes
// last. No modifiers give an empty string.
std::string modifier_prefix(KeyModifiers m) {
  std::string s;
  if (has(m, KeyModifiers::Ctrl)) s += "Ctrl+";
  if (has(m, KeyModifiers::Alt)) s += "Alt+";
  if (has(m, KeyModifiers::Super)) s += "Super+";
  if (has(m, KeyModifiers::Shift)) s += "Shift+";
  return s;
}

const char* key_name(Key k) {
  switch (k) {
    case Key::Char: return "Char";
    case Key::Backspace: return "Backspace";
    case Key::Enter: return "Enter";
    case Key::Left: return "Left";
    case Key::Right: return "Right";
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Home: return "Home";
    case Key::End: return "End";
    case Key::PageUp: return "PageUp";
    case Key::PageDown: return "PageDown";
    case Key::Tab: return "Tab";
    case Key::BackTab: return "BackTab";
    case Key::Delete: return "Delete";
    case Key::Insert: return "Insert";
    case Key::F: return "F";
    case Key::Null: return "Null";
    case Key::Esc: return "Esc";
    case Key::CapsLock: return "CapsLock";
    case Key::ScrollLock: return "ScrollLock";
    case Key::NumLock: return "NumLock";
    case Key::PrintScreen: return "PrintScreen";
    case Key::Pause: return "Pause";
    case Key::Menu: return "Menu";
    case Key::KeypadBegin: return "KeypadBegin";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // about a key missing above.
  return "?";
}

const char* button_name(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return "left";
    case MouseButton::Middle: return "middle";
    case MouseButton::Right: return "right";
  }
  return "?";
}

// The button is printed only for down, up and drag, as its field means nothing for the other
// kinds. A scroll up at column 10, row 2 with Ctrl and Shift gives "mouse scroll up 10,2
// Ctrl+Shift".
std::string describe_mouse(const MouseEvent& m) {
  std::string s = "mouse ";
  switch (m.kind) {
    case MouseKind::Down: s += std::string("down ") + button_name(m.button); break;
    case MouseKind::Up: s += std::string("up ") + button_name(m.button); break;
    case MouseKind::Drag: s += std::string("drag ") + button_name(m.button); break;
    case MouseKind::Moved: s += "moved"; break;
    case MouseKind::ScrollUp: s += "scroll up"; break;
    case MouseKind::ScrollDown: s += "scroll down"; break;
    case MouseKind::ScrollLeft: s += "scroll left"; break;
    case MouseKind::ScrollRight: s += "scroll right"; break;
  }
  s += ' ' + std::to_string(m.column) + ',' + std::to_string(m.row);
  std::string mods = modifier_prefix(m.modifiers);
  if (!mods.empty()) {
    mods.pop_back();  // the last '+'
    s += ' ' + mods;
  }
  return s;
}

}  // namespace

std::string describe(const KeyEvent& e) {
  std::string s = modifier_prefix(e.modifiers);
  if (e.code.key == Key::Char) {
    s += "Char(";
    append_utf8(s, e.code.ch);
    s += ')';
  } else if (e.code.key == Key::F) {
    // Here ch holds a number, not a character: 5 becomes "F5".
    s += 'F' + std::to_string(e.code.ch);
  } else {
    s += key_name(e.code.key);
  }
  // A plain press adds no suffix.
  if (e.kind == KeyKind::Repeat) s += " repeat";
  if (e.kind == KeyKind::Release) s += " release";
  return s;
}

std::string describe(const Event& e) {
  if (const auto* k = std::get_if<KeyEvent>(&e)) return describe(*k);
  if (const auto* m = std::get_if<MouseEvent>(&e)) return describe_mouse(*m);
  // Gives only the size, so pasted text stays out of the result; it counts UTF-8 bytes, making "é"
  // 2.
  if (const auto* p = std::get_if<PasteEvent>(&e)) return "paste " + std::to_string(p->text.size()) + " bytes";
  if (std::holds_alternative<PasteStart>(e)) return "paste start";
  if (const auto* r = std::get_if<ResizeEvent>(&e)) {
    return "resize " + std::to_string(r->width) + 'x' + std::to_string(r->height);
  }
  // FocusEvent is the one alternative left. A type added to Event needs its own branch above, or
  // std::get throws here.
  return std::get<FocusEvent>(e).gained ? "focus gained" : "focus lost";
}

}  // namespace termui
