#pragma once
// Pieces every row painter of the journal shares: the glyph-and-rest
// painter and small tests on the leading character of a row.

#include <string>
#include <string_view>

#include "config/theme.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace render_blocks::shared {

// `fg` moved toward the palette's text colour until it reads at 4.5:1 on the
// palette's background: tool output and diff context are read, not decoration.
termui::Color legible(termui::Color fg, const theme::Theme& th);

// The leading status glyph bold in `glyph`, everything else in `rest`; a row
// without a known glyph is one span in `rest`.
termui::Line paint_scan_glyph_rest_split(std::string row, termui::Color glyph, termui::Color rest);

// The first character of `s` (its UTF-8 bytes), empty for an empty text.
std::string_view first_char(std::string_view s);
// One of the ten braille spinner frames.
bool is_spinner_frame(std::string_view ch);
// `s` without leading Unicode white space.
std::string_view trim_start(std::string_view s);

// One span holding `text` in foreground `fg`.
termui::Span span(std::string text, termui::Color fg);
termui::Span bold_span(std::string text, termui::Color fg);
termui::Line one_span(std::string text, termui::Style style);

}  // namespace render_blocks::shared
