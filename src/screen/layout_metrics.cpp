/*
 * Turns layout words, locales and terminal sizes into the values the screens draw with. Paddings
 * come from width thresholds first and configured overrides are laid over them, while the
 * remaining helpers apply the result to text or place a box by percentages. The functions keep no
 * state.
 */
#include "screen/layout_metrics.hpp"

#include <algorithm>
#include <string>

#include "base/utf8.hpp"
#include "termui/layout.hpp"

namespace layout_metrics {

// Case folding touches ASCII only, so the Chinese words have to match byte for byte.
std::optional<ShellLayout> parse_shell_layout(std::string_view word) {
  const std::string w = utf8::ascii_lower(utf8::trim(word));
  for (std::string_view v : {"a", "min", "dense", "denser", "minimal"})
    if (w == v) return ShellLayout::Minimal;
  for (std::string_view v : {"b", "std", "default", "journal", "standard", "调度"})
    if (w == v) return ShellLayout::Standard;
  for (std::string_view v : {"c", "jobs", "console", "console_mode", "作业台"})
    if (w == v) return ShellLayout::Console;
  return std::nullopt;
}

std::string_view product_label(ShellLayout layout, std::string_view locale) {
  // Just the first two characters count, so "zh-TW" selects column 0; an empty locale falls
  // through to English.
  const int lang = locale.substr(0, 2) == "zh" ? 0 : locale.substr(0, 2) == "ja" ? 1 : 2;
  static constexpr std::string_view labels[3][3] = {
      {"极简", "極簡", "Minimal"},
      {"标准", "標準", "Standard"},
      {"作业台", "作業台", "Console"},
  };
  // Rows follow the numeric values of ShellLayout; the clamp keeps the index inside the table.
  const auto row = std::min<std::size_t>(static_cast<std::size_t>(layout), 2);
  return labels[row][lang];
}

// Each word returned here is one that parse_shell_layout maps back to the same layout.
std::string_view layout_word(ShellLayout layout) {
  switch (layout) {
    case ShellLayout::Minimal:
      return "minimal";
    case ShellLayout::Standard:
      return "standard";
    case ShellLayout::Console:
      return "console";
  }
  return "minimal";
}

LayoutMetrics LayoutMetrics::resolve(std::uint16_t width, bool compact, bool minimal) {
  // The values are positional, in the field order of LayoutMetrics. Widths 40 to 59 get padding 1
  // and no gap, 60 and up padding 2 and gap 1.
  if (compact || minimal || width < 40) return {1, 1, 0, 1, 1, true};
  const std::uint16_t p = width >= 60 ? 2 : 1;
  return {p, p, static_cast<std::uint16_t>(width >= 60 ? 1 : 0), p, 2, false};
}

LayoutMetrics LayoutMetrics::resolve_with_overrides(std::uint16_t width, bool compact, bool minimal,
                                                    const LayoutOverrides& o) {
  // Overrides also win over the narrow preset but are capped, so a left padding of 12 becomes 8.
  // hpad and narrow stay as the width set them.
  LayoutMetrics m = resolve(width, compact, minimal);
  if (o.hpad_left) m.hpad_left = std::min<std::uint16_t>(*o.hpad_left, 8);
  if (o.hpad_right) m.hpad_right = std::min<std::uint16_t>(*o.hpad_right, 8);
  if (o.gap) m.gap = std::min<std::uint16_t>(*o.gap, 3);
  if (o.sticky_hpad) m.sticky_hpad = std::min<std::uint16_t>(*o.sticky_hpad, 8);
  return m;
}

std::uint16_t LayoutMetrics::gap_rows_for_height(std::uint16_t height, std::uint32_t used) const {
  if (gap == 0) return 0;
  // The comparison keeps the unsigned subtraction from wrapping. With height 30, 24 used rows
  // leave 6 and keep the gap; 25 drop it.
  const std::uint32_t spare = used > height ? 0 : height - used;
  return spare < 6 ? 0 : gap;
}

std::string with_journal_pad(std::string_view text, const LayoutMetrics& metrics) {
  if (metrics.hpad_left == 0) return std::string(text);
  // Blank or empty text has no such character, so its whole length counts as the lead. With a
  // padding of 2, " abc" becomes "  abc".
  const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
  if (lead >= metrics.hpad_left) return std::string(text);
  return metrics.journal_indent() + std::string(text.substr(lead));
}

termui::Rect centered_rect(std::uint16_t percent_x, std::uint16_t height, termui::Rect area) {
  const std::uint32_t product = std::uint32_t{height} * 100;
  // The box height as a percentage of the area: 6 rows in 20 give 30, so the top margin is 35
  // percent, or 7 rows. A zero-height area divides by 1.
  const std::uint32_t q = (product > 0xffff ? 0xffff : product) / std::max<std::uint16_t>(area.height, 1);
  const auto top = static_cast<std::uint16_t>(q > 100 ? 0 : (100 - q) / 2);
  const auto px = std::min<std::uint16_t>(percent_x, 100);
  const auto side = static_cast<std::uint16_t>((100 - px) / 2);
  const termui::Rect row = termui::split_rows(
      area,
      {termui::Constraint::Percentage(top), termui::Constraint::Length(height), termui::Constraint::Percentage(50)})[1];
  return termui::split_columns(row, {termui::Constraint::Percentage(side), termui::Constraint::Percentage(px),
                                     termui::Constraint::Percentage(side)})[1];
}

}  // namespace layout_metrics
