#pragma once
// Animation settings: frame rate, wave period, accent dimming and the
// window-title and tab-progress switches.

#include <cstdint>
#include <string_view>

namespace animation {

struct AnimConfig {
  std::uint32_t fps = 24;        // 1..60
  std::uint32_t wave_rows = 32;  // 4..128
  float dim_accent = 0.5f;       // 0..1
  bool title_spinner = true;
  bool progress_bar = true;

  // The defaults, then the settings file, then the QUORLE_PAGER_* variables.
  static AnimConfig from_env();

  friend bool operator==(const AnimConfig&, const AnimConfig&) = default;
};

// "1", "on", "yes", "true" → true; "0", "no", "off", "false" → false (ASCII
// case ignored); anything else → fallback.
bool parse_bool(std::string_view text, bool fallback);

// Applies one setting of a section ("animation" or "scrollback.display");
// a value that does not parse, an unknown key or section change nothing.
void apply_setting(AnimConfig& cfg, std::string_view section, std::string_view key, std::string_view value);

// Whether a block's live indicator animates: `kind` is "thinking", "tool" or
// "system"; nothing animates unless the agent runs or thinking streams.
bool block_should_animate(std::string_view kind, std::string_view title, std::uint8_t state, bool running,
                          bool route_thinking);

}  // namespace animation
