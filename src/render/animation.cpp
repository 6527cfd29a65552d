#include "render/animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"

namespace animation {
namespace {

std::optional<float> parse_float(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const std::string text(s);
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size() || std::isnan(v)) return std::nullopt;
  return v;
}

}  // namespace

bool parse_bool(std::string_view text, bool fallback) { return pager_config::parse_bool(text, fallback); }

void apply_setting(AnimConfig& cfg, std::string_view section, std::string_view key, std::string_view value) {
  if (section == "scrollback.display") {
    if (key != "dim_accent") return;
  } else if (section != "animation") {
    return;
  }
  // Numbers past 32 bits are refused rather than clamped.
  constexpr unsigned kU32Max = std::numeric_limits<std::uint32_t>::max();
  if (key == "fps") {
    if (auto v = pager_config::parse_unsigned(value, kU32Max)) cfg.fps = *v == 0 ? 1 : std::min(*v, 60u);
  } else if (key == "wave_rows") {
    if (auto v = pager_config::parse_unsigned(value, kU32Max)) cfg.wave_rows = std::clamp(*v, 4u, 128u);
  } else if (key == "dim_accent") {
    if (auto v = parse_float(value)) cfg.dim_accent = std::clamp(*v, 0.0f, 1.0f);
  } else if (key == "title_spinner" || key == "title_bar") {
    cfg.title_spinner = parse_bool(value, cfg.title_spinner);
  } else if (key == "progress_bar" || key == "tab_progress") {
    cfg.progress_bar = parse_bool(value, cfg.progress_bar);
  }
}

AnimConfig AnimConfig::from_env() {
  AnimConfig cfg;
  if (auto text = pager_config::read_pager_toml())
    pager_config::for_each_setting(*text, [&](std::string_view section, std::string_view key, std::string_view value) {
      apply_setting(cfg, section, key, value);
    });
  static constexpr std::pair<std::string_view, std::string_view> kOverrides[] = {
      {"QUORLE_PAGER_ANIM_FPS", "fps"},
      {"QUORLE_PAGER_WAVE_ROWS", "wave_rows"},
      {"QUORLE_PAGER_DIM_ACCENT", "dim_accent"},
      {"QUORLE_PAGER_TITLE_SPINNER", "title_spinner"},
      {"QUORLE_PAGER_PROGRESS_BAR", "progress_bar"},
  };
  for (const auto& [name, key] : kOverrides)
    if (auto v = env::var(name)) apply_setting(cfg, "animation", key, utf8::trim(*v));
  return cfg;
}

std::string terminal_title_line(bool running, bool thinking, std::string_view activity, std::string_view detail,
                                std::uint64_t tick, bool spinner) {
  static constexpr std::string_view kFrames[] = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
  if (spinner && (running || thinking)) {
    const std::string_view what = !activity.empty() ? activity : thinking ? "Thinking…" : "Working…";
    std::string title(kFrames[tick % 10]);
    title.append(" ").append(what).append(" · ").append(detail.empty() ? std::string_view("quorle") : detail);
    return title;
  }
  return detail.empty() ? std::string("quorle") : "quorle · " + std::string(detail);
}

std::string terminal_title_sequence(std::string_view title) {
  std::string out = "\x1b]0;";
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    // C1 controls arrive as U+0080..U+009F, two bytes in UTF-8.
    if (c == 0xc2 && i + 1 < title.size() && static_cast<unsigned char>(title[i + 1]) < 0xa0) {
      i += 2;
      continue;
    }
    if (c >= 0x20 && c != 0x7f) out += title[i];
    ++i;
  }
  return out + "\x07";
}

std::string tab_progress_sequence(std::uint8_t state, std::uint32_t percent) {
  switch (state) {
    case 1:
      return "\x1b]9;4;1;" + std::to_string(std::min<std::uint32_t>(percent, 100)) + "\x1b\\";
    case 2:
      return "\x1b]9;4;2\x1b\\";
    case 3:
      return "\x1b]9;4;3\x1b\\";
    case 4:
      return "\x1b]9;4;4\x1b\\";
    default:
      return "\x1b]9;4;0\x1b\\";
  }
}

}  // namespace animation
