/*
 * Colours one verification row as a single span: variants 1 and 2 have fixed colours, while other
 * variants are coloured by the words in their text.
 */
#include "render_blocks/verify.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::verify {

termui::Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  const termui::Style s;
  if (variant == 1) return shared::one_span(std::string(row), s.with_fg(th.accent_alt));
  if (variant == 2) return shared::one_span(std::string(row), s.with_fg(th.error));
  const std::string_view t = utf8::trim_start(row);
  termui::Style style = s.with_fg(th.ok);
  // Failure words are tested first, so a row holding both "failed" and "skipped" is painted as an
  // error.
  if (strings::contains_any(t, {"failed", "error"})) {
    style = s.with_fg(th.error).bold();
  } else if (strings::contains_any(t, {"skipped", "not-run"})) {
    style = s.with_fg(th.muted);
  }
  return shared::one_span(std::string(row), style);
}

}  // namespace render_blocks::verify
