#pragma once
// Animation settings: frame rate, wave period, accent dimming and the
// window-title and tab-progress switches.

#include <cstdint>
#include <string>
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

// The window title: a spinner frame and the activity while the agent works
// or thinks (with the spinner on), else "quorle" and the detail.
std::string terminal_title_line(bool running, bool thinking, std::string_view activity, std::string_view detail,
                                std::uint64_t tick, bool spinner);

// OSC 0 with the title, its control characters removed.
std::string terminal_title_sequence(std::string_view title);
// OSC 9;4 for a tab-progress state: 1 value (with `percent`), 2 error,
// 3 busy, 4 waiting, anything else clears it.
std::string tab_progress_sequence(std::uint8_t state, std::uint32_t percent = 0);

}  // namespace animation
