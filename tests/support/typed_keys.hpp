#pragma once
// Keys as a user types them: at a real rhythm, capitals with Shift.

#include <chrono>

#include "termui/events.hpp"

namespace test_support {

inline constexpr std::chrono::milliseconds kBeat{125};  // 8 keys a second

// A character as a terminal reports it: capitals come with Shift.
inline termui::KeyEvent typed(char32_t c) {
  const bool capital = c >= U'A' && c <= U'Z';
  return termui::KeyEvent{termui::KeyCode::Char(c), capital ? termui::KeyModifiers::Shift : termui::KeyModifiers::None};
}

}  // namespace test_support
