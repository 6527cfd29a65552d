/*
 * Walks UTF-8 text character by character on top of termui's decoder and encoder. decode() moves
 * the caller's index forward, and the counting, offset and trimming functions are built on it, so
 * they agree on what one character is, malformed bytes included. Positions come in bytes or in
 * characters; byte_offset() and char_index() convert between them by walking from the start, so
 * their cost grows with the position.
 */
#include "base/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>

#include <locale.h>

#include "termui/width.hpp"

namespace utf8 {

char32_t decode(std::string_view s, std::size_t& i) { return termui::decode_utf8(s, i); }

void append(std::string& out, char32_t c) { termui::append_utf8(out, c); }

std::string lossy(std::string_view bytes) {
  // Well-formed text is copied whole; only malformed text pays for decoding and encoding again.
  if (valid(bytes)) return std::string(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) append(out, decode(bytes, i));
  return out;
}

bool valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII needs no decoding; every a2p line is checked, so skip it eight
    // bytes at a time.
    std::uint64_t word;
    // The size test keeps the eight-byte read inside the text, and memcpy makes it legal at any
    // alignment.
    if (s.size() - i >= sizeof word) {
      std::memcpy(&word, s.data() + i, sizeof word);
      // The mask picks the top bit of each byte, which is clear in ASCII, so the test works in
      // either byte order. When a bit is set, one character is handled below and the fast path is
      // tried again.
      if ((word & 0x8080808080808080u) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    // A real U+FFFD takes three bytes; a replacement takes one.
    if (decode(s, i) == 0xfffd && i == start + 1) return false;
  }
  return true;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) decode(s, i);
  return n;
}

std::size_t byte_offset(std::string_view s, std::size_t index) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < index && i < s.size(); ++n) decode(s, i);
  return i;
}

// An offset inside a character counts that character: in "éa", offsets 1 and 2 both give 1.
std::size_t char_index(std::string_view s, std::size_t offset) {
  std::size_t i = 0;
  std::size_t n = 0;
  while (i < s.size() && i < offset) {
    decode(s, i);
    ++n;
  }
  return n;
}

std::string_view first_chars(std::string_view s, std::size_t n) { return s.substr(0, byte_offset(s, n)); }

void pop_back(std::string& s) {
  // The empty test keeps the count from wrapping below zero.
  if (!s.empty()) s.resize(byte_offset(s, char_count(s) - 1));
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Decoding moves a copy, so `i` stays on the first character that is not white space.
    std::size_t next = i;
    if (!is_white_space(decode(s, next))) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Steps back over continuation bytes (10xxxxxx) to a possible lead byte, looking at four bytes
    // at most, the longest UTF-8 sequence.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80 && end - start < 4) --start;
    std::size_t probe = start;
    const char32_t c = decode(s, probe);
    // The decoded character must end exactly at `end`. For a space followed by a stray 0x80,
    // `start` lands on the space, which ends one byte early, so both bytes are kept.
    if (probe != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

int ascii_lower_compare(std::string_view a, std::string_view b) {
  const auto fold = [](char c) {
    // Comparing as unsigned char puts bytes from 0x80 up after ASCII, whether or not plain char is
    // signed.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = fold(a[i]);
    const unsigned char y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With the common part equal, the shorter text sorts first.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

std::string lower(std::string_view s) {
  // The C library's Unicode case table, independent of the process locale.
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      const char ch = s[i++];
      out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
      continue;
    }
    const char32_t c = decode(s, i);
    // If the locale could not be created, characters outside ASCII stay unchanged; ASCII letters
    // were already lowered above without it.
    append(out, utf8_locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8_locale)) : c);
  }
  return out;
}

}  // namespace utf8
