/*
 * Tells plan-board rows from tool rows that open with the same glyphs, and paints the glyph by
 * state with the rest in the detail colour.
 */
#include "render_blocks/plan.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::plan {

std::uint8_t classify_board_marker(std::string_view t) {
  using strings::contains;
  using strings::contains_any;
  if (t.size() < 3 || !strings::starts_with_any(t, {"◆", "◇", "○"})) return 2;
  // A tool verb rules the row out unless a state word is present: "◇ Run tests" gives 2, "◇ Run
  // tests done" gives 1.
  if (!contains_any(t, {"done", "working", "pending"}) &&
      contains_any(t, {"Edit ", "Write ", "Read ", "Run ", "Search", "Bash ", "Task ", " — Thinking", " — Responding",
                       " — Running", "Agent "}))
    return 2;
  if (contains(t, " · ") && contains_any(t, {"−", " +", "/"})) return 2;
  // Counted in characters, so Chinese text is not cut off early by its three-byte encoding.
  return utf8::char_count(t) < 90 ? 1 : 2;
}

termui::Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  const std::string_view t = utf8::trim_start(row);
  termui::Color glyph = th.dim;
  if (variant == 0) {
    glyph = strings::starts_with_any(t, {"◻", "☐"}) ? th.dim : th.ok;
  } else if (t.starts_with("◆")) {
    glyph = th.ok;
  } else if (t.starts_with("◇")) {
    glyph = th.warn;
  }
  return shared::paint_scan_glyph_rest_split(std::string(row), glyph, th.detail);
}

}  // namespace render_blocks::plan
