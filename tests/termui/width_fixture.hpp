#pragma once
// Installs a width table like the application's for one test: tab 4,
// controls and joining marks 0, CJK and emoji 2.

#include <gtest/gtest.h>

#include "termui/width.hpp"

class AppWidths : public ::testing::Test {
 protected:
  static unsigned width(char32_t c) {
    if (c == U'\t') return 4;
    if (termui::is_control(c)) return 0;
    if ((c >= 0x300 && c <= 0x36f) || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f)) return 0;
    if ((c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
        (c >= 0xff00 && c <= 0xff60) || (c >= 0x1f300 && c <= 0x1faff))
      return 2;
    return 1;
  }
  void SetUp() override { termui::set_char_width_fn(&width); }
  void TearDown() override { termui::set_char_width_fn(nullptr); }
};
