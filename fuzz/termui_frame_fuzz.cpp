// Frames built from arbitrary bytes, drawn one after another: a model
// terminal fed the written bytes must show exactly each buffer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "termui/terminal.hpp"
#include "vt_screen.hpp"

namespace {

// Reads the input as a script of edits to six styled rows and redraws after each edit, so that a
// frame is drawn on top of the one before it. Reader hands out bytes and then zeros once they run
// out, which ends the script loop. The written bytes feed a vt::Screen that must match the
// terminal's buffer after each draw; both sides get the same bce flag.
struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::string text() {
    std::string s;
    for (std::uint8_t len = byte() % 12; len > 0 && n > 0; --len) s += static_cast<char>(byte());
    return s;
  }
};

termui::Color color(std::uint8_t b) {
  // The low two bits choose the kind and named colours use the high four: 0x35 is 53, 53 % 4 is 1,
  // so it gives named colour 3.
  switch (b % 4) {
    case 0: return termui::Color{};
    case 1: return termui::Color::named(static_cast<termui::NamedColor>(b >> 4));
    case 2: return termui::Color::indexed(b);
    default: return termui::Color::rgb(b, static_cast<std::uint8_t>(b * 7), 20);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const bool bce = in.byte() & 1;
  constexpr std::uint16_t w = 12, h = 6;
  vt::Screen screen(w, h, bce);
  termui::Terminal term([&](std::string_view b) {
    screen.feed(b);
    return std::error_code{};
  }, {w, h}, termui::EncodeOptions{bce});

  std::vector<std::vector<std::pair<std::string, termui::Style>>> rows(h);
  std::vector<std::string> links = {"", "https://a.test/x", "file:///tmp/a b"};
  while (in.n > 0) {
    const std::uint8_t op = in.byte();
    const std::uint16_t y = static_cast<std::uint16_t>(in.byte() % h);
    if (op % 5 == 0) {
      // One row goes and one blank row comes, so rows keeps its h entries and rows[y] stays valid.
      // An op of 10 has bit 8 set and adds at the bottom; 5 adds at the top.
      rows.erase(rows.begin() + y);
      if (op & 8) rows.emplace_back(); else rows.emplace(rows.begin());
    } else if (op % 5 == 1) {
      rows[y].clear();
    } else {
      termui::Style st;
      const std::uint8_t c = in.byte();
      if (c & 1) st = st.with_fg(color(in.byte()));
      if (c & 2) st = st.with_bg(color(in.byte()));
      if (c & 4) st = st.add(static_cast<termui::Modifier>(in.byte() & 0x3f));
      rows[y].emplace_back(in.text(), st);
    }
    const std::uint8_t frame = in.byte();
    if (frame % 17 == 0) term.clear();
    const std::string& link = links[frame % links.size()];
    (void)term.draw([&](termui::Frame& f) {
      if (frame & 0x40) f.buffer().set_style(f.area(), termui::Style{}.with_bg(color(frame)));
      for (std::uint16_t r = 0; r < h; ++r) {
        // Odd rows start one column in, so wide characters meet the right edge differently.
        std::uint16_t x = static_cast<std::uint16_t>(r % 2);
        for (const auto& [text, st] : rows[r]) {
          termui::Span s(text, st);
          s.link = link;
          x = f.buffer().set_span(x, r, s, w);
        }
      }
      if (frame & 0x80) f.set_cursor({static_cast<std::uint16_t>(frame % w), static_cast<std::uint16_t>(frame % h)});
    });
    if (!screen.mismatch(term.screen()).empty() || !screen.unknown().empty() || screen.in_sync()) std::abort();
  }
  return 0;
}
