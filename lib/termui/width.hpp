#pragma once
// The toolkit's single source of cell width. The application installs its own
// width table at start; until then a small built-in table is used.

#include <cstddef>
#include <string>
#include <string_view>

namespace termui {

// Display columns of one character (0, 1, 2 or more).
using CharWidthFn = unsigned (*)(char32_t);

void set_char_width_fn(CharWidthFn fn);
unsigned char_width(char32_t c);

// Characters that a cell shows as U+FFFD, one column wide, because
// terminals disagree on how to draw them. The built-in test knows the line
// and paragraph separators and the noncharacters; the application installs
// one that knows every unassigned code point.
using ReplacedCharFn = bool (*)(char32_t);
void set_replaced_char_fn(ReplacedCharFn fn);
bool is_replaced_char(char32_t c);

// Sum of the character widths of UTF-8 text (invalid bytes count as U+FFFD).
std::size_t str_width(std::string_view s);

// Decodes one character at `i`, advancing `i`; invalid or truncated
// sequences yield U+FFFD and consume one byte.
char32_t decode_utf8(std::string_view s, std::size_t& i);

// Appends the UTF-8 form of `c` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// C0 controls, DEL and C1 controls: characters that start or shape terminal
// sequences and never reach a cell.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// Bidirectional marks, embeddings, overrides and isolates: outside text
// could use them to reorder what the rest of a row shows.
constexpr bool is_bidi_control(char32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Tag characters: invisible, they can carry words nobody sees.
constexpr bool is_tag(char32_t c) { return c >= 0xe0000 && c <= 0xe007f; }

// What the control-character filter drops from outside text.
constexpr bool is_filtered(char32_t c) { return is_control(c) || is_bidi_control(c) || is_tag(c); }

// Joiners and invisible format marks: terminals join what a joiner or the
// emoji presentation selector builds into one glyph of a width of their own
// (tmux: a family in 2 columns, not 6), and draw the zero-width space, the
// word joiners and the byte-order mark at widths of their own, so a row
// holding them would no longer match its cells.
constexpr bool is_invisible_joiner(char32_t c) {
  return (c >= 0x200b && c <= 0x200d) || (c >= 0x2060 && c <= 0x2064) || c == 0xfe0f || c == 0xfeff;
}

// What never reaches a cell, nor any other text the terminal shows (the
// window title): the filtered characters and the invisible joiners.
constexpr bool is_dropped_from_cells(char32_t c) { return is_filtered(c) || is_invisible_joiner(c); }

// Text as it may reach a terminal stream: filtered characters dropped, line
// feeds and tabs kept, invalid bytes as U+FFFD.
std::string filter_controls(std::string_view s);

}  // namespace termui
