#pragma once
// Animation settings: frame rate, wave period, accent dimming and the
// window-title and tab-progress switches.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/theme.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace animation {

struct AnimConfig {
  std::uint32_t fps = 24;        // 1..60
  std::uint32_t wave_rows = 32;  // 4..128
  float dim_accent = 0.5f;       // 0..1
  bool title_spinner = true;
  bool progress_bar = true;

  // The defaults, then the settings file, then the QUORLE_PAGER_* variables.
  static AnimConfig from_env();
  // Milliseconds between polls while something animates: 1000 / fps, 16..200.
  std::uint32_t poll_ms() const;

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

// `from` moved towards `to` by t (0..1), as an RGB colour; the reset colour
// counts as the dark background, any other non-RGB colour as mid grey.
termui::Color blend_rgb(termui::Color from, termui::Color to, float t);

// How far (0..0.5184) the live accent of `row` is blended towards the
// background at `tick`: a sine wave of `period` rows moving down the rows.
float wave_value(std::uint64_t row, std::uint64_t tick, std::uint32_t period);
termui::Color wave_accent_color(std::uint64_t row, std::uint64_t tick, std::uint32_t period, termui::Color base,
                                termui::Color target);

// The leading glyph of a live row, in spans [first, last) of its spans,
// pulsed in the wave colour: a known glyph is recoloured, any other first
// character gets a "◆ " before it, a blank row a "▏".
void apply_leading_wave_accent(std::vector<termui::Span>& spans, std::size_t first, std::size_t last,
                               std::uint64_t row, std::uint64_t tick, std::uint32_t period,
                               const theme::Theme& palette);

// Every non-empty span's foreground (text colour when unset) blended towards
// the muted text colour by `factor`.
termui::Line apply_muted_collapsed_line(termui::Line line, const theme::Theme& palette, float factor);

// The window title: spinner frame and activity while working, else the
// product name with the model name.
std::string terminal_title_line(bool running, bool thinking_live, std::string_view activity, std::string_view detail,
                                std::uint64_t tick, bool spinner);

enum class TabProgress : std::uint8_t { Clear = 0, Normal = 1, Error = 2, Indeterminate = 3, Paused = 4 };

// The tab progress after a frame: Error after a failed turn (not one the
// user cancelled) while idle, Paused while input is needed, Indeterminate
// while the agent works or thinks, else Clear.
TabProgress tab_progress_state(const model::AppModel& m);

// The longest window title written, in columns.
inline constexpr std::size_t kMaxTitleColumns = 120;
// The title as the terminal gets it: what a cell drops (controls, bidi
// marks, tags, joiners and invisible marks) and what a cell shows as U+FFFD
// (separators, unassigned characters) left out, and cut to
// kMaxTitleColumns with an ellipsis.
std::string title_text(std::string_view title);
// OSC 0 with the title_text of the title.
std::string title_sequence(std::string_view title);
// OSC 9;4 for a state; `percent` counts only for Normal (at most 100).
std::string tab_progress_sequence(TabProgress state, std::uint32_t percent);

// Bytes for the terminal the interface draws on, never the agent's
// protocol stream; write errors are ignored.
using RawWrite = std::function<void(std::string_view)>;
void set_terminal_title(const RawWrite& write, std::string_view title);
void set_tab_progress(const RawWrite& write, TabProgress state, std::uint32_t percent);

}  // namespace animation
