/*
 * Paints the whole row as one bold span; variant 0 adds the deleted-line background to the warning
 * colour, and values above 1 share the plain warning colour.
 */
#include "render_blocks/permission.hpp"

#include "config/theme.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::permission {

termui::Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  termui::Style s = termui::Style{}.bold();
  if (variant == 0) {
    s = s.with_fg(th.warn).with_bg(th.diff_del_bg);
  } else {
    s = s.with_fg(variant == 1 ? th.accent_alt : th.warn);
  }
  return shared::one_span(std::string(row), s);
}

}  // namespace render_blocks::permission
