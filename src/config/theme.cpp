/*
 * Keeps the active theme as one index and builds a palette from it on demand. set_theme_name turns
 * a user's word into the index, and theme() picks that column of the palette table and passes each
 * colour through the quantiser at the current colour level. The slot table ties row numbers to the
 * members of Theme, so code can reach a colour by number or by name. The label and cycle helpers
 * are separate: they map words to fixed words and keep no state.
 */
#include "config/theme.hpp"

#include <string>

#include "base/utf8.hpp"
#include "config/theme_quantize.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/child_process.hpp"
#endif

namespace theme {

std::uint8_t ACTIVE_THEME = 0;

namespace {

using termui::Color;
using theme_quantize::Rgb;

// Slot rows; columns: dark, light, tokyonight, rosepine-moon, oscura-midnight.
constexpr Rgb kPalette[Theme::kSlots][5] = {
    {{18, 18, 20}, {250, 250, 252}, {26, 27, 38}, {35, 33, 54}, {16, 16, 20}},             // bg
    {{26, 26, 26}, {255, 255, 255}, {31, 35, 53}, {42, 39, 63}, {23, 22, 29}},             // surface
    {{34, 34, 34}, {242, 244, 248}, {41, 46, 66}, {57, 53, 82}, {34, 32, 43}},             // surface_hover
    {{46, 46, 50}, {210, 212, 220}, {52, 59, 88}, {68, 65, 90}, {49, 46, 61}},             // border
    {{92, 92, 102}, {120, 130, 148}, {122, 162, 247}, {196, 167, 231}, {179, 146, 240}},   // border_focus
    {{228, 228, 228}, {22, 22, 28}, {192, 202, 245}, {224, 222, 244}, {225, 222, 232}},    // fg
    {{196, 196, 196}, {70, 72, 84}, {169, 177, 214}, {196, 192, 214}, {196, 192, 208}},    // fg_secondary
    {{118, 118, 118}, {96, 98, 110}, {125, 135, 170}, {144, 140, 170}, {139, 134, 151}},   // muted
    {{82, 82, 82}, {140, 142, 152}, {86, 95, 137}, {110, 106, 134}, {91, 87, 102}},        // dim
    {{187, 154, 247}, {40, 40, 48}, {187, 154, 247}, {235, 188, 186}, {211, 190, 250}},    // heading
    {{187, 154, 247}, {70, 100, 140}, {125, 207, 255}, {196, 167, 231}, {179, 146, 240}},  // accent
    {{157, 124, 216}, {72, 88, 110}, {122, 162, 247}, {156, 207, 216}, {134, 177, 255}},   // accent_alt
    {{158, 206, 106}, {48, 120, 88}, {158, 206, 106}, {62, 143, 176}, {121, 191, 139}},    // ok
    {{224, 175, 104}, {180, 120, 16}, {224, 175, 104}, {246, 193, 119}, {224, 180, 104}},  // warn
    {{247, 118, 142}, {190, 48, 48}, {247, 118, 142}, {235, 111, 146}, {232, 105, 127}},   // error
    {{240, 240, 240}, {18, 18, 26}, {220, 223, 255}, {250, 244, 237}, {242, 239, 247}},    // fg_bright
    {{118, 118, 118}, {64, 100, 108}, {115, 190, 175}, {72, 130, 150}, {108, 168, 128}},   // detail
    {{88, 160, 178}, {70, 90, 120}, {154, 176, 220}, {156, 180, 200}, {160, 170, 200}},    // spare
    {{187, 154, 247}, {110, 112, 122}, {86, 95, 137}, {110, 106, 134}, {91, 87, 102}},     // accent_dim
    {{42, 42, 46}, {214, 220, 242}, {42, 46, 66}, {57, 53, 82}, {38, 35, 48}},             // selection_bg
    {{8, 48, 12}, {226, 244, 232}, {25, 52, 45}, {31, 60, 67}, {23, 48, 34}},              // diff_add_bg
    {{58, 16, 22}, {252, 230, 230}, {57, 35, 50}, {67, 38, 59}, {55, 27, 35}},             // diff_del_bg
    {{158, 206, 106}, {20, 100, 56}, {158, 206, 106}, {156, 207, 216}, {158, 220, 173}},   // diff_add_fg
    {{247, 118, 142}, {160, 40, 40}, {247, 118, 142}, {235, 111, 146}, {245, 164, 177}},   // diff_del_fg
};

// Entry i names the member that palette row i fills, so both tables must keep the same order.
// Adding a colour means a new member, a row here and in the palette, and a larger kSlots.
constexpr Color Theme::*kSlotMembers[Theme::kSlots] = {
    &Theme::bg,           &Theme::surface,     &Theme::surface_hover, &Theme::border,
    &Theme::border_focus, &Theme::fg,          &Theme::fg_secondary,  &Theme::muted,
    &Theme::dim,          &Theme::heading,     &Theme::accent,        &Theme::accent_alt,
    &Theme::ok,           &Theme::warn,        &Theme::error,         &Theme::fg_bright,
    &Theme::detail,       &Theme::spare,       &Theme::accent_dim,    &Theme::selection_bg,
    &Theme::diff_add_bg,  &Theme::diff_del_bg, &Theme::diff_add_fg,   &Theme::diff_del_fg,
};

// The size is tied to the modulus in agent_color; reordering the rows gives existing agents other
// colours.
constexpr Rgb kAgentColors[8] = {
    {125, 207, 255}, {158, 206, 106}, {224, 175, 104}, {247, 118, 142},
    {238, 212, 106}, {187, 154, 247}, {125, 184, 255}, {115, 190, 175},
};

// Same order as the palette columns and the values of ACTIVE_THEME.
constexpr std::string_view kNames[5] = {"dark", "light", "tokyonight", "rosepine-moon", "oscura-midnight"};

// ACTIVE_THEME is writable from outside, so it is checked on every use: 7, say, reads as 0 and
// never indexes past the tables.
std::uint8_t active_index() { return ACTIVE_THEME <= 4 ? ACTIVE_THEME : 0; }

// "auto"/"system": the operating system's app theme. Only Windows keeps one
// where it can be asked (by the system's absolute path, never a PATH search);
// elsewhere no child process is started and the answer is dark.
std::uint8_t system_theme() {
#ifdef _WIN32
  char dir[MAX_PATH];
  const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  // Zero means the call failed, and a value of MAX_PATH or more means the buffer was too small;
  // both give dark.
  if (n == 0 || n >= MAX_PATH) return 0;
  const child_process::Result r = child_process::run(
      {std::string(dir, n) + "\\reg.exe", "query",
       "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "/v", "AppsUseLightTheme"});
  // Light needs both a started process and a matching answer, so a query that cannot run falls
  // back to dark.
  return r.started && reg_output_says_light(r.out) ? 1 : 0;
#else
  return 0;
#endif
}

}  // namespace

Color Theme::slot(std::size_t i) const { return this->*kSlotMembers[i < kSlots ? i : 0]; }

Theme theme() {
  // Level and index are read once, so all slots of one palette agree. A palette held by a caller
  // does not follow later theme changes; call again after set_theme_name.
  const std::uint8_t level = theme_quantize::color_level();
  const std::uint8_t index = active_index();
  Theme t{};
  for (std::size_t s = 0; s < Theme::kSlots; ++s) {
    const Rgb c = kPalette[s][index];
    // Writes through the member pointer, so the loop fills every colour without naming it.
    t.*kSlotMembers[s] = theme_quantize::quantize_to(Color::rgb(c.r, c.g, c.b), level);
  }
  return t;
}

// Case and surrounding blanks are ignored, so " Tokyo-Night " selects 2. An unknown or empty name
// selects dark rather than keeping the current theme. "auto" and "system" are resolved once, at
// this call; a later change of the system theme is not noticed until the name is set again.
void set_theme_name(std::string_view name) {
  const std::string n = utf8::ascii_lower(utf8::trim(name));
  if (n == "day" || n == "light" || n == "dorived" || n == "didi-day" || n == "quorle_day" || n == "quorle-day")
    ACTIVE_THEME = 1;
  else if (n == "tokyo" || n == "tokyonight" || n == "tokyo-night")
    ACTIVE_THEME = 2;
  else if (n == "rosepine" || n == "rose-pine" || n == "rosepine-moon" || n == "rose-pine-moon")
    ACTIVE_THEME = 3;
  else if (n == "oscura" || n == "oscura-midnight")
    ACTIVE_THEME = 4;
  else if (n == "auto" || n == "system")
    ACTIVE_THEME = system_theme();
  else
    ACTIVE_THEME = 0;
}

std::string_view theme_name() { return kNames[active_index()]; }

bool reg_output_says_light(std::string_view output) {
  // An ASCII search: replacing invalid bytes first would not change the answer.
  return output.find("0x1") != std::string_view::npos;
}

// A 32-bit FNV-1 hash, multiply then xor, picks one of eight colours, so a name keeps its colour
// across runs and different names may share one. For "a" the low three bits go from 5 to 7 by the
// multiplication, then to 6 by the xor, which gives row 6.
Color Theme::agent_color(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char ch : name) {
    hash *= 16777619u;
    // Without the cast, bytes from 0x80 up would be sign-extended where char is signed, and
    // colours would differ between platforms.
    hash ^= static_cast<unsigned char>(ch);
  }
  // The basis itself is 5 mod 8, so the empty name needs no special case.
  const Rgb c = kAgentColors[hash % 8];
  return Color::rgb(c.r, c.g, c.b);
}

std::string_view Theme::mode_label(std::string_view mode) { return short_mode_label(mode); }

// Matches exactly, case included: "Plan" is "custom". Returns string literals, so the view
// outlives the argument.
std::string_view Theme::short_mode_label(std::string_view mode) {
  if (mode.empty() || mode == "default" || mode == "ask") return "normal";
  if (mode == "auto" || mode == "auto-local") return "auto";
  if (mode == "plan") return "plan";
  if (mode == "acceptEdits") return "accept-edits";
  if (mode == "trustedOps") return "trusted-ops";
  if (mode == "bypassPermissions" || mode == "yolo" || mode == "dontAsk" || mode == "always-approve")
    return "always-approve";
  return "custom";
}

// The cycle runs default, auto, bypassPermissions and back to default. Modes outside it join at a
// fixed point: "plan" and unknown words go to auto, "acceptEdits" and "trustedOps" go on to
// bypassPermissions.
std::string_view Theme::cycle_permission_mode(std::string_view mode) {
  if (mode == "auto" || mode == "auto-local" || mode == "trustedOps" || mode == "acceptEdits")
    return "bypassPermissions";
  if (mode == "bypassPermissions" || mode == "yolo" || mode == "dontAsk" || mode == "always-approve") return "default";
  return "auto";
}

// Unlike permission modes, the word is trimmed and lowercased first, and anything unknown counts
// as "auto".
std::string_view Theme::dev_tempo_label(std::string_view tempo) {
  const std::string t = utf8::ascii_lower(utf8::trim(tempo));
  if (t == "vibe" || t == "fast" || t == "light") return "vibe";
  if (t == "ship" || t == "strict" || t == "deliver") return "ship";
  return "auto";
}

// Works on the label, so synonyms step alike: "fast" gives "ship", "strict" gives "auto", and an
// unknown word gives "vibe".
std::string_view Theme::cycle_dev_tempo(std::string_view tempo) {
  const std::string_view label = dev_tempo_label(tempo);
  if (label == "vibe") return "ship";
  if (label == "ship") return "auto";
  return "vibe";
}

}  // namespace theme
