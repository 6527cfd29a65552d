#include "permission/entry_text.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/key_match.hpp"

namespace permission {

std::string entry_text(std::string_view text, bool free_text) {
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

}  // namespace permission
