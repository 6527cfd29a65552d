/*
 * Picks a clickable chip's colours and emphasis from the current theme, by chip kind and hover
 * state. The theme is asked for on every call, so nothing is cached here.
 */
#include "config/theme.hpp"
#include "input/clickable.hpp"

namespace clickable {

termui::Style chip_style(std::uint8_t kind, bool hovered, bool active) {
  const theme::Theme t = theme::theme();
  const termui::Style fg_only;
  switch (kind) {
    case 0:
      // Tested before hover, so an active header chip looks the same under the pointer.
      if (active) return fg_only.with_fg(t.slot(10)).bold();
      if (hovered) return fg_only.with_fg(t.slot(10)).underlined();
      return fg_only.with_fg(t.slot(7));
    case 1:
      if (hovered) return fg_only.with_fg(t.slot(10)).with_bg(t.slot(2)).bold().underlined();
      return fg_only.with_fg(t.slot(7));
    case 2:
      if (hovered) return fg_only.with_fg(t.slot(13)).with_bg(t.slot(2)).bold().underlined();
      return fg_only.with_fg(t.slot(13)).underlined();
    // Takes any number other than 0, 1 and 2.
    default:
      if (hovered) return fg_only.with_fg(t.slot(10)).underlined();
      return fg_only.with_fg(t.slot(8));
  }
}

}  // namespace clickable
