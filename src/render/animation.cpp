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
#include "model/block.hpp"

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

bool block_should_animate(std::string_view kind, std::string_view title, std::uint8_t state, bool running,
                          bool route_thinking) {
  if (!running && !route_thinking) return false;
  if (kind == "tool") return state == 2 && running;
  if (kind == "system") {
    if (running && title.find("turn ") != std::string_view::npos) return true;
    for (std::string_view frame : model::SPINNER_FRAMES) {
      if (title.starts_with(frame)) return true;
    }
    return false;
  }
  if (kind == "thinking") return title.find("Thought for") == std::string_view::npos;
  return false;
}

}  // namespace animation
