/*
 * Recognises session rows and paints each as a single span whose style follows from the variant.
 * Recap rows are the exception to leaving the text alone: their mark is removed on the way out.
 */
#include "render_blocks/system.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "render_blocks/shared.hpp"

namespace render_blocks::system {

bool is_recap_spine(std::string_view t) {
  // Fold arrows may come before and after blanks, so they are peeled twice: "▸ ▸ ◇ Recap" ends at
  // the diamond.
  t = strings::strip_prefix_run(t, "▸");
  while (t.starts_with(' ')) t.remove_prefix(1);
  t = utf8::trim_start(strings::strip_prefix_run(t, "▸"));
  return strings::starts_with_any(t, {"◇ Recap", "◆ Recap", "◇ 回顾", "◆ 回顾"});
}

bool is_recap_body_line(std::string_view text) { return strings::contains(text, RECAP_MARK); }

bool is_system_notice(std::string_view t) {
  return strings::starts_with_any(t, {"New session", "Resumed ", "Interrupt sent", "Turn interrupted", "◇ interrupted",
                                      "Worked for", "Turn completed", "Turn cancelled"}) ||
         strings::contains(t, "interrupted · execution stopped");
}

bool is_fail_detail(std::string_view row, std::string_view t) {
  // The indent is read from row because t has already lost it.
  return (row.starts_with("  ") || row.starts_with('\t')) &&
         (strings::contains_any(t, {"apiurl:", "dialect:"}) || t.starts_with("· model:"));
}

termui::Line render(std::string_view row, std::uint8_t variant) {
  const theme::Theme th = theme::theme();
  const termui::Style s;
  switch (variant) {
    case 0:
      return shared::one_span(std::string(row), s.with_fg(th.heading).bold());
    case 1:
      return shared::one_span(std::string(row), s.with_fg(th.muted).bold());
    case 2:
      // A two-blank indent marks a lesser row, painted dim instead of bold accent.
      return shared::one_span(std::string(row),
                              row.starts_with("  ") ? s.with_fg(th.dim) : s.with_fg(th.accent).bold());
    case 7:
      return shared::one_span(strings::replace_all(row, RECAP_MARK, ""), s.with_fg(th.muted));
    case 8:
      // Unlike the spine, body text also takes the dim attribute.
      return shared::one_span(strings::replace_all(row, RECAP_MARK, ""), s.with_fg(th.detail).dim());
    default:
      // Variants 3 to 6 share this plain dim style.
      return shared::one_span(std::string(row), s.with_fg(th.dim));
  }
}

}  // namespace render_blocks::system
