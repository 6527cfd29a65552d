#pragma once
// How much chrome the session screen carries, and the configured overrides
// of its paddings.

#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace layout_metrics
