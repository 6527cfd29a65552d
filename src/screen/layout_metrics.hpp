#pragma once
// How much chrome the session screen carries, and the configured overrides
// of its paddings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "termui/rect.hpp"

namespace layout_metrics {

enum class ShellLayout : std::uint8_t { Minimal = 0, Standard = 1, Console = 2 };

// The layout a word names (trimmed, ASCII case folded); none for other words.
std::optional<ShellLayout> parse_shell_layout(std::string_view word);

// Configured overrides of the layout metrics; none means the width decides.
struct LayoutOverrides {
  std::optional<std::uint16_t> hpad_left;
  std::optional<std::uint16_t> hpad_right;
  std::optional<std::uint16_t> gap;          // rows between the journal and the rows below it
  std::optional<std::uint16_t> sticky_hpad;  // sticky user header indent

  friend bool operator==(const LayoutOverrides&, const LayoutOverrides&) = default;
};

// The layout's display name in the locale's language ("zh" Chinese, "ja"
// Japanese, English otherwise).
std::string_view product_label(ShellLayout layout, std::string_view locale);
// The word a preference update names the layout by: "minimal", "standard", "console".
std::string_view layout_word(ShellLayout layout);

// Paddings and gap of the session screen for one terminal width.
struct LayoutMetrics {
  std::uint16_t hpad_left = 0;  // journal indent in columns
  std::uint16_t hpad_right = 0;
  std::uint16_t gap = 0;  // rows between the journal and the rows below it, 0..3
  std::uint16_t hpad = 0;
  std::uint16_t sticky_hpad = 0;  // sticky user header indent, 0..8
  bool narrow = false;

  static LayoutMetrics resolve(std::uint16_t width, bool compact, bool minimal);
  static LayoutMetrics resolve_with_overrides(std::uint16_t width, bool compact, bool minimal,
                                              const LayoutOverrides& overrides);

  std::string journal_indent() const { return std::string(hpad_left, ' '); }
  std::string sticky_indent() const { return std::string(sticky_hpad, ' '); }
  // The gap when at least 6 of `height` rows stay spare after `used`, else 0.
  std::uint16_t gap_rows_for_height(std::uint16_t height, std::uint32_t used) const;

  friend bool operator==(const LayoutMetrics&, const LayoutMetrics&) = default;
};

// `text` moved to the journal indent unless it is already indented that far.
std::string with_journal_pad(std::string_view text, const LayoutMetrics& metrics);

// A box `percent_x` wide and `height` rows high, centred in `area`.
termui::Rect centered_rect(std::uint16_t percent_x, std::uint16_t height, termui::Rect area);

}  // namespace layout_metrics
