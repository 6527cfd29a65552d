#pragma once
// Tool rows of the journal: the tests that recognise scan lines, result
// bodies, reminder noise, agent strips and diff rows by their text, and their
// painting (status glyphs, edit paths, diff bands).

#include <cstdint>
#include <string>
#include <string_view>

#include "config/theme.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace render_blocks::tool {

// ---- Recognition (t: the row without leading white space; r: the row).

bool is_tool_scan_line(std::string_view t);
bool is_live_tool_row(std::string_view t);
bool is_agent_strip(std::string_view r);
bool is_tool_body_noise(std::string_view t);
bool is_tool_result_body(std::string_view t);

enum class DiffClass : std::uint8_t { Added = 0, Deleted = 1, HunkHeader = 2, Context = 3, PathOnly = 4, None = 5 };
DiffClass classify_diff_line(std::string_view t);
// A "-" row that reads as deleted code rather than a markdown bullet.
bool looks_like_code_del(std::string_view s);
bool is_diff_context_line(std::string_view s);
bool is_path_only_line(std::string_view s);

// The label of a scan line: leading "▸", "◆", "◇", "●", "│", spinner frames
// and white space removed.
std::string_view scan_glyph_strip(std::string_view t);

// ---- Painting.

enum class ScanFamily : std::uint8_t {
  Shell = 0,
  ReadSearch = 1,
  Edit = 2,
  Task = 3,
  AgentStatus = 4,
  Skill = 5,
  Other = 6
};
ScanFamily classify_tool_scan_family(std::string_view label);

// Variants: 0 added, 1 deleted, 2 hunk header, 3 context, 4 path only,
// 5 running tool, 6 reminder noise, 7 result body, 8 agent strip, 9 scan
// line, 10 other "│" rows.
termui::Line render(std::string_view row, std::uint8_t variant);

// "◆ Edit src/a.rs · +3 −1": glyph, verb, the path bold, the tail dim.
termui::Line paint_edit_scan_with_path(std::string row, termui::Color glyph, const theme::Theme& theme);
// A diff row as a band: marker, line-number gutter, code with string
// literals bold in `accent` and comments grey.
termui::Line paint_diff_band(std::string_view row, termui::Style band, termui::Color accent);

}  // namespace render_blocks::tool
