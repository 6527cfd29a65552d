// The input parser on arbitrary bytes: fed whole or in pieces it must give
// the same events, and every event must be well formed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "termui/input_parser.hpp"
#include "termui/width.hpp"

namespace {

bool valid_char(char32_t c) { return c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff); }

void check(const termui::Event& e) {
  if (const auto* k = std::get_if<termui::KeyEvent>(&e)) {
    if (k->code.key == termui::Key::Char && (!valid_char(k->code.ch))) std::abort();
  } else if (const auto* p = std::get_if<termui::PasteEvent>(&e)) {
    for (std::size_t i = 0; i < p->text.size();) {
      const std::size_t at = i;
      if (termui::decode_utf8(p->text, i) == 0xfffd && p->text.compare(at, 3, "\xef\xbf\xbd") != 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the piece sizes.
  const unsigned seed = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  termui::InputParser whole;
  std::vector<termui::Event> a;
  whole.feed(input, a);
  whole.flush(a);

  termui::InputParser pieces;
  std::vector<termui::Event> b;
  unsigned state = seed;
  for (std::size_t i = 0; i < input.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(input.size() - i, 1 + (state >> 16) % 9);
    pieces.feed(input.substr(i, n), b);
    i += n;
  }
  pieces.flush(b);

  if (a != b) std::abort();
  for (const auto& e : a) check(e);
  return 0;
}
