#pragma once
// The palettes painters take their colours from, the active theme, and small
// label helpers the chrome uses for chips and the header.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "termui/style.hpp"

namespace theme {

// 0 dark, 1 light, 2 tokyonight, 3 rosepine-moon, 4 oscura-midnight; any
// other value reads as dark. Interface thread only.
extern std::uint8_t ACTIVE_THEME;

// One palette, already passed through the colour-level quantiser.
struct Theme {
  termui::Color bg;
  termui::Color surface;
  termui::Color surface_hover;
  termui::Color border;
  termui::Color border_focus;
  termui::Color fg;
  termui::Color fg_secondary;
  termui::Color muted;
  termui::Color dim;
  termui::Color heading;
  termui::Color accent;
  termui::Color accent_alt;
  termui::Color ok;
  termui::Color warn;
  termui::Color error;
  termui::Color fg_bright;
  termui::Color detail;
  termui::Color spare;
  termui::Color accent_dim;
  termui::Color selection_bg;
  termui::Color diff_add_bg;
  termui::Color diff_del_bg;
  termui::Color diff_add_fg;
  termui::Color diff_del_fg;

  static constexpr std::size_t kSlots = 24;
  // Slot by number (0 `bg` .. 23 `diff_del_fg`); out of range gives `bg`.
  termui::Color slot(std::size_t i) const;

  // Not quantised: a stable colour per agent name.
  static termui::Color agent_color(std::string_view name);
  static std::string_view mode_label(std::string_view mode);
  static std::string_view short_mode_label(std::string_view mode);
  static std::string_view cycle_permission_mode(std::string_view mode);
  static std::string_view cycle_dev_tempo(std::string_view tempo);
  static std::string_view dev_tempo_label(std::string_view tempo);
};

// The active palette at the stored colour level, built afresh on each call.
Theme theme();
void set_theme_name(std::string_view name);
// "dark", "light", "tokyonight", "rosepine-moon" or "oscura-midnight".
std::string_view theme_name();

// Whether the light-theme registry query's output says light ("0x1").
bool reg_output_says_light(std::string_view output);

}  // namespace theme
