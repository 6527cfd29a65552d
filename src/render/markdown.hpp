#pragma once
// Markdown bodies as styled terminal lines, one source line at a time: a
// fixed set of line kinds found by prefix tests (fences, shell prompts,
// rules, directory trees, tables, headings, quotes, lists), inline markup
// inside a line, and the text pre-passes that densify short shell fences and
// redraw pipe tables as box tables. Not a parser: no nesting, no lookahead;
// the only state across lines is the caller's fence flag.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/theme.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace markdown {

// ---------------------------------------------------------------------------
// Line styling.

// Styles one source line (no line break inside) with the active palette;
// returns the line and the fence flag for the next line.
std::pair<termui::Line, bool> style_markdown_line_state(std::string_view line, bool in_fence);

// The leading run of spaces and tabs (copied) and the rest of the line.
std::pair<std::string, std::string_view> split_indent(std::string_view line);
// Nothing for an empty indent, else one dim span holding it.
std::vector<termui::Span> indent_spans(std::string_view indent, const theme::Theme& theme);

// Three or more backticks or tildes, then nothing holding that character.
bool is_fence_delimiter(std::string_view s);
// The whole info string after the fence run, trimmed ("rust title=a").
std::string fence_lang_tag(std::string_view s);

struct Heading {
  std::uint8_t level = 0;  // 1..6
  std::string_view text;
};
std::optional<Heading> parse_heading(std::string_view content);

// The text after "- ", "* " or "+ ".
std::optional<std::string_view> strip_ul(std::string_view content);
struct Numbered {
  std::string_view number;  // the digits as written
  std::string_view rest;
};
// Digits followed by ". "; no other delimiter.
std::optional<Numbered> strip_ol(std::string_view content);
struct Task {
  bool checked = false;
  std::string_view rest;
};
// "[ ] ", "[x] " or "[X] " at the start.
std::optional<Task> strip_task(std::string_view content);

// A line of a drawn directory tree ("├── src", "│   └── a"), not a box-table border.
bool is_directory_tree_line(std::string_view s);
termui::Line style_directory_tree_line(std::string_view indent, std::string_view content, const theme::Theme& theme);

// Short fenced blocks of shell commands become "$ cmd" lines; every other
// block keeps its fences, its closing fence normalised to three backticks
// (added when the block never closes).
std::string densify_shell_fences(std::string_view text);

// ---------------------------------------------------------------------------
// Inline markup.

// Code spans, bold, italic, strikethrough and links in one left-to-right pass
// without nesting; a marker without its partner is shown as typed. Hyperlinks
// travel as the span's link target, set only while osc8_enabled() holds.
std::vector<termui::Span> style_inline(std::string_view text, termui::Style base, const theme::Theme& theme);

// Display columns of what style_inline shows for `text` (markers consumed,
// link addresses added), so table columns line up once styled.
std::size_t inline_display_width(std::string_view text);

// A file path or URL worth underlining (and linking).
bool looks_like_path(std::string_view s);

// QUORLE_PAGER_OSC8 is on; read at every call so it can change while running.
bool osc8_enabled();

// ---------------------------------------------------------------------------
// Tables.

// A pipe row ("| a | b |") or a box-drawn row, but not a directory-tree line.
bool is_table_row(std::string_view text);
// A pipe row of dashes and colons only ("|---|:--:|").
bool is_table_separator(std::string_view text);
// The trimmed cells of a pipe row; one blank piece is dropped at each end.
std::vector<std::string> split_table_cells(std::string_view text);

// Every run of two or more pipe rows outside code fences redrawn as a box
// table sized by display width; other lines pass through.
std::vector<std::string> align_table_lines(std::span<const std::string_view> lines);
std::vector<std::string> align_table_lines(std::span<const std::string> lines);

// One table row painted cell by cell: bars and rules dim, cells inline-styled.
termui::Line style_table_line(std::string_view indent, std::string_view content, const theme::Theme& theme);

// Spaces on the right up to `width` display columns.
std::string pad_right(std::string_view text, std::size_t width);

}  // namespace markdown
