/*
 * Cleans typed or pasted text and appends it under a character cap; append_entry cleans first, so
 * dropped controls use none of it.
 */
#include "permission/entry_text.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_match.hpp"

namespace permission {

std::string entry_text(std::string_view text, bool free_text) {
  // Pairs go first, or CR LF would become two line feeds.
  const std::string lf = strings::replace_all(strings::replace_all(text, "\r\n", "\n"), "\r", "\n");
  std::string out;
  out.reserve(lf.size());
  for (std::size_t i = 0; i < lf.size();) {
    const char32_t c = utf8::decode(lf, i);
    if (key_match::is_control(c) && !(free_text && (c == '\n' || c == '\t'))) continue;
    utf8::append(out, c);
  }
  return out;
}

bool append_entry(std::string& entry, std::string_view text, bool free_text) {
  const std::string clean = entry_text(text, free_text);
  std::size_t held = utf8::char_count(entry);
  std::size_t i = 0;
  // With 16383 held, "ab" adds "a" and returns false.
  for (; i < clean.size() && held < kEntryCap; ++held) utf8::append(entry, utf8::decode(clean, i));
  return i == clean.size();
}

}  // namespace permission
