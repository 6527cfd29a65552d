/*
 * Builds the styled lines the row painters return. Leading glyphs are compared as whole UTF-8
 * characters, so byte lengths come from decoding and not from a fixed width. The scan painter
 * splits a row into lead, glyph and rest without losing a byte, and the contrast helper adjusts a
 * colour to the palette's background.
 */
#include "render_blocks/shared.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "config/theme_quantize.hpp"
#include "model/block.hpp"

namespace render_blocks::shared {
namespace {

bool is_glyph(std::string_view ch) {
  static constexpr std::string_view kGlyphs[] = {"│", "■", "□", "◆", "◇", "○", "●", "◻", "◼", "☐", "☑"};
  return is_spinner_frame(ch) || std::find(std::begin(kGlyphs), std::end(kGlyphs), ch) != std::end(kGlyphs);
}

}  // namespace

std::string_view first_char(std::string_view s) {
  if (s.empty()) return s;
  std::size_t i = 0;
  utf8::decode(s, i);
  return s.substr(0, i);
}

bool is_spinner_frame(std::string_view ch) {
  return std::find(std::begin(model::SPINNER_FRAMES), std::end(model::SPINNER_FRAMES), ch) !=
         std::end(model::SPINNER_FRAMES);
}

std::string_view trim_start(std::string_view s) { return utf8::trim_start(s); }

termui::Span span(std::string text, termui::Color fg) { return {std::move(text), termui::Style{}.with_fg(fg)}; }
termui::Span bold_span(std::string text, termui::Color fg) {
  return {std::move(text), termui::Style{}.with_fg(fg).bold()};
}
termui::Line one_span(std::string text, termui::Style style) {
  return termui::Line(termui::Span(std::move(text), style));
}

termui::Line paint_scan_glyph_rest_split(std::string row, termui::Color glyph, termui::Color rest) {
  if (row.empty()) return termui::Line(termui::Span(std::move(row)));
  // Byte offset of the glyph: after a two-character "  " or "▸ " lead, else
  // at the first non-white character.
  std::size_t p = std::string::npos;
  {
    std::size_t i = 0;
    const char32_t c0 = utf8::decode(row, i);
    if (i < row.size()) {
      std::size_t j = i;
      const char32_t c1 = utf8::decode(row, j);
      // Exactly two lead characters are skipped: "▸ ◆ x" finds the glyph at byte 4, while three
      // blanks before it leave a blank here and the row stays unsplit.
      if ((c0 == U' ' || c0 == U'▸') && c1 == U' ' && j < row.size()) p = j;
      if ((c0 == U' ' || c0 == U'▸') && c1 == U' ' && j >= row.size()) p = row.size();
    }
  }
  if (p == std::string::npos) {
    p = row.size() - utf8::trim_start(row).size();
  }
  if (p >= row.size()) return termui::Line(span(std::move(row), rest));
  // g views row, so row may be moved only where g is no longer needed.
  const std::string_view g = first_char(std::string_view(row).substr(p));
  if (!is_glyph(g)) return termui::Line(span(std::move(row), rest));
  termui::Line line;
  if (p > 0) line.spans.push_back(span(row.substr(0, p), rest));
  line.spans.push_back(bold_span(std::string(g), glyph));
  if (p + g.size() < row.size()) line.spans.push_back(span(row.substr(p + g.size()), rest));
  return line;
}

namespace {

// Relative luminance from 0 for black to 1 for white, with the sRGB curve undone first.
double luminance(theme_quantize::Rgb c) {
  const auto lin = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

}  // namespace

termui::Color legible(termui::Color fg, const theme::Theme& th) {
  const auto f = theme_quantize::rgb_of(fg);
  const auto b = theme_quantize::rgb_of(th.bg);
  const auto to = theme_quantize::rgb_of(th.fg);
  // A colour with no RGB value cannot be measured, so fg is returned as it came.
  if (!f || !b || !to) return fg;
  const double lb = luminance(*b);
  // Step 0 tries the colour unmixed, so one that already reads well keeps its value; at step 3 a
  // channel of 100 heading for 200 becomes 130.
  for (int step = 0; step <= 10; ++step) {
    const double k = step / 10.0;
    const auto mix = [k](std::uint8_t a, std::uint8_t z) {
      return static_cast<std::uint8_t>(std::lround(a + (z - a) * k));
    };
    const theme_quantize::Rgb c{mix(f->r, to->r), mix(f->g, to->g), mix(f->b, to->b)};
    const double lf = luminance(c);
    // Putting the larger luminance on top makes the ratio work on dark and light palettes alike.
    if ((std::max(lf, lb) + 0.05) / (std::min(lf, lb) + 0.05) >= 4.5) return termui::Color::rgb(c.r, c.g, c.b);
  }
  // Reached when even the full text colour misses the ratio.
  return th.fg;
}

}  // namespace render_blocks::shared
