/*
 * Measures text in terminal columns and converts it between UTF-8 and code points. The functions
 * that take whole strings walk them with decode_utf8, which moves the index at least one byte per
 * call, so their loops end even on bad input. The width and replacement tests go through two
 * process-wide function pointers that can be swapped at run time; str_width asks only the first.
 */
#include "termui/width.hpp"

#include <atomic>

namespace termui {
namespace {

unsigned builtin_width(char32_t c) {
  if (is_control(c)) return 0;
  if ((c >= 0x300 && c <= 0x36f) || (c >= 0x200b && c <= 0x200d) || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff)
    return 0;
  if ((c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
      (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe6f) || (c >= 0xff00 && c <= 0xff60) ||
      (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff) || (c >= 0x20000 && c <= 0x3fffd))
    return 2;
  return 1;
}

bool builtin_replaced(char32_t c) {
  // The mask drops the lowest bit and the plane number, so the last two code points of each plane
  // match: 0x1ffff & 0xfffe is 0xfffe.
  return c == 0x2028 || c == 0x2029 || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe;
}

// Neither pointer is ever null: the setters put the built-in back for a null argument, so the
// readers call through without a check.
std::atomic<CharWidthFn> g_width{&builtin_width};
std::atomic<ReplacedCharFn> g_replaced{&builtin_replaced};

}  // namespace

void set_char_width_fn(CharWidthFn fn) { g_width.store(fn ? fn : &builtin_width, std::memory_order_relaxed); }

unsigned char_width(char32_t c) { return g_width.load(std::memory_order_relaxed)(c); }

void set_replaced_char_fn(ReplacedCharFn fn) {
  g_replaced.store(fn ? fn : &builtin_replaced, std::memory_order_relaxed);
}

bool is_replaced_char(char32_t c) { return g_replaced.load(std::memory_order_relaxed)(c); }

char32_t decode_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  // Smallest value that needs this length; a lower result is an overlong form, such as C0 80,
  // which gives 0.
  char32_t min = 0;
  if ((b0 & 0xe0) == 0xc0) {
    len = 2, cp = b0 & 0x1f, min = 0x80;
  } else if ((b0 & 0xf0) == 0xe0) {
    len = 3, cp = b0 & 0x0f, min = 0x800;
  } else if ((b0 & 0xf8) == 0xf0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xfffd;
  }
  if (i + len > s.size()) {
    ++i;
    return 0xfffd;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xc0) != 0x80) {
      ++i;
      return 0xfffd;
    }
    cp = (cp << 6) | (b & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
    ++i;
    return 0xfffd;
  }
  i += len;
  return cp;
}

void append_utf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so U+FFFD takes the three-byte branch.
  if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) c = 0xfffd;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

std::string filter_controls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = decode_utf8(s, i);
    // Line feed and tab are controls too, so they are let through before is_filtered is asked.
    if (c == U'\n' || c == U'\t' || !is_filtered(c)) append_utf8(out, c);
  }
  return out;
}

std::size_t str_width(std::string_view s) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < s.size();) w += char_width(decode_utf8(s, i));
  return w;
}

}  // namespace termui
