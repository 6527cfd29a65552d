#pragma once
// Tests on a key press that every key table asks.

#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "termui/events.hpp"

namespace key_match {

inline bool has(const termui::KeyEvent& k, termui::KeyModifiers mod) { return termui::has(k.modifiers, mod); }
inline bool ctrl(const termui::KeyEvent& k) { return has(k, termui::KeyModifiers::Ctrl); }
inline bool alt(const termui::KeyEvent& k) { return has(k, termui::KeyModifiers::Alt); }
inline bool shift(const termui::KeyEvent& k) { return has(k, termui::KeyModifiers::Shift); }
// The key is a character from `set` (each case that counts is listed).
inline bool char_in(const termui::KeyEvent& k, std::u32string_view set) {
  return k.code.key == termui::Key::Char && set.find(k.code.ch) != std::u32string_view::npos;
}
inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }
// Ctrl or Alt with a character: a chord, which never types its letter.
inline bool letter_chord(const termui::KeyEvent& k) { return k.code.key == termui::Key::Char && (ctrl(k) || alt(k)); }
// The chord as the user would write it: "Ctrl+B", "Alt+M", "Ctrl+Alt+X".
inline std::string chord_label(const termui::KeyEvent& k) {
  std::string s;
  if (ctrl(k)) s += "Ctrl+";
  if (alt(k)) s += "Alt+";
  const char32_t c = k.code.ch;
  if (c == U' ') {
    s += "Space";
  } else {
    utf8::append(s, c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c);
  }
  return s;
}
// What the status says when a chord has no action where it was pressed.
inline std::string no_action_status(const termui::KeyEvent& k) { return chord_label(k) + " · no action"; }

}  // namespace key_match
