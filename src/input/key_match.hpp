#pragma once
// Tests on a key press that every key table asks.

#include <string_view>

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

}  // namespace key_match
