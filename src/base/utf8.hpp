#pragma once
// UTF-8 basics shared by every text rule: characters (Unicode scalar values)
// versus bytes, Unicode white space, trimming and ASCII case folding.

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// Decodes the character at byte `i` and advances `i` past it. Invalid or
// truncated sequences give U+FFFD and advance by one byte.
char32_t decode(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t c);
// Well-formed UTF-8: no byte that decode() has to replace on its own.
bool valid(std::string_view s);
// The bytes as text: every invalid or truncated sequence becomes U+FFFD.
std::string lossy(std::string_view bytes);

std::size_t char_count(std::string_view s);
// Byte offset of character `index`; the text's size when index >= count.
std::size_t byte_offset(std::string_view s, std::size_t index);
// Number of characters that start before byte `offset`.
std::size_t char_index(std::string_view s, std::size_t offset);
// The first `n` characters (never cut inside a sequence).
std::string_view first_chars(std::string_view s, std::size_t n);
// Removes the last character (Backspace in a one-line text); nothing when empty.
void pop_back(std::string& s);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Lower-cases A..Z only; every other byte is kept.
std::string ascii_lower(std::string_view s);
// ascii_lower(a) compared with ascii_lower(b) (<0, 0, >0), without building either.
int ascii_lower_compare(std::string_view a, std::string_view b);
// Lower-cases every character by its Unicode simple case mapping.
std::string lower(std::string_view s);

}  // namespace utf8
