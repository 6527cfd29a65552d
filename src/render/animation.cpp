/*
 * Turns tick counts and agent state into the pager's moving parts: the pulsing accent of live
 * rows, muted collapsed rows, the window title and the tab progress. AnimConfig starts from its
 * defaults and takes the settings file and then the environment through apply_setting, so both
 * sources obey the same limits. Row colours run from wave_value through blend_rgb into spans,
 * while titles and progress are built as escape strings and handed to the caller's write function.
 * No state is kept between calls: the caller supplies the tick and decides when to redraw.
 */
#include "render/animation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"
#include "model/block.hpp"
#include "termui/width.hpp"

namespace animation {
namespace {

// The whole text must be a number: strtof stops at the first character it cannot use, so "0.5x" is
// refused. NaN is refused too because std::clamp would let it through; an infinity passes and is
// clamped by the caller.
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
  // The scrollback section may set only dim_accent; its other keys stop here, so an "fps" there
  // cannot change the frame rate.
  if (section == "scrollback.display") {
    if (key != "dim_accent") return;
  } else if (section != "animation") {
    return;
  }
  // Numbers past 32 bits are refused rather than clamped.
  constexpr unsigned kU32Max = std::numeric_limits<std::uint32_t>::max();
  if (key == "fps") {
    // Out-of-range numbers are pulled to the nearest limit, so 0 gives 1 and 500 gives 60, while
    // text that is no number keeps the earlier value.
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
  // Applied after the file so that a variable wins over it. A variable that does not parse leaves
  // the file's value in place.
  for (const auto& [name, key] : kOverrides)
    if (auto v = env::var(name)) apply_setting(cfg, "animation", key, utf8::trim(*v));
  return cfg;
}

bool block_should_animate(std::string_view kind, std::string_view title, std::uint8_t state, bool running,
                          bool route_thinking) {
  if (!running && !route_thinking) return false;
  // Needs `running` itself: streamed thinking alone gets past the first test but does not animate
  // a tool.
  if (kind == "tool") return state == 2 && running;
  if (kind == "system") {
    if (running && title.find("turn ") != std::string_view::npos) return true;
    for (std::string_view frame : model::SPINNER_FRAMES) {
      if (title.starts_with(frame)) return true;
    }
    return false;
  }
  // A thinking block moves until its title contains "Thought for".
  if (kind == "thinking") return title.find("Thought for") == std::string_view::npos;
  return false;
}

}  // namespace animation

namespace animation {

// Integer division: 24 fps gives 41 ms, 60 gives 16, and 1 gives 1000, cut to 200. The inner max
// keeps a config filled in by hand with fps 0 from dividing by zero.
std::uint32_t AnimConfig::poll_ms() const { return std::clamp<std::uint32_t>(1000 / std::max(fps, 1u), 16, 200); }

namespace {

struct Rgb {
  double r, g, b;
};

Rgb as_rgb(termui::Color c) {
  if (c.kind == termui::Color::Kind::Rgb) return {double(c.r()), double(c.g), double(c.b)};
  if (c.is_reset()) return {18, 18, 20};
  return {128, 128, 128};
}

// Rounds once, at the end, and clamps before the cast: 18 towards 128 at 0.5 gives 73.
std::uint8_t channel(double from, double to, double t) {
  return static_cast<std::uint8_t>(std::clamp(std::round(from + (to - from) * t), 0.0, 255.0));
}

bool is_wave_glyph(std::string_view ch) {
  for (std::string_view g : {"·", "•", "→", "│", "┃", "▏", "◆", "◇", "✓", "✗"}) {
    if (ch == g) return true;
  }
  return false;
}

}  // namespace

// The result is an RGB colour even at t = 0, so a reset colour comes back as 18, 18, 20 rather
// than as reset.
termui::Color blend_rgb(termui::Color from, termui::Color to, float t) {
  const double k = std::clamp(static_cast<double>(t), 0.0, 1.0);
  const Rgb a = as_rgb(from);
  const Rgb b = as_rgb(to);
  return termui::Color::rgb(channel(a.r, b.r, k), channel(a.g, b.g, k), channel(a.b, b.b, k));
}

// The phase f is the fraction of a cycle, v swings between 0.28 and 1, and the result is its
// distance from 1 scaled by 0.72. Row 0 at tick 0 has f = 0 and v = 0.64, giving about 0.259; f =
// 0.25 gives 0, the full accent. At period 32 one row repeats after about 76 ticks.
float wave_value(std::uint64_t row, std::uint64_t tick, std::uint32_t period) {
  // A period of 0 would make fmod return NaN.
  const double p = std::max<std::uint32_t>(period, 1);
  const double x = 0.85 * static_cast<double>(row) + 0.42 * static_cast<double>(tick);
  const float f = static_cast<float>(std::fmod(x, p) / p);
  const double s = std::sin(2.0 * std::numbers::pi * static_cast<double>(f));
  const float v = static_cast<float>(0.28 + 0.72 * (0.5 + 0.5 * s));
  return (1.0f - v) * 0.72f;
}

termui::Color wave_accent_color(std::uint64_t row, std::uint64_t tick, std::uint32_t period, termui::Color base,
                                termui::Color target) {
  return blend_rgb(base, target, wave_value(row, tick, period));
}

void apply_leading_wave_accent(std::vector<termui::Span>& spans, std::size_t first, std::size_t last,
                               std::uint64_t row, std::uint64_t tick, std::uint32_t period,
                               const theme::Theme& palette) {
  const termui::Style pulse =
      termui::Style{}.with_fg(wave_accent_color(row, tick, period, palette.accent, palette.bg)).bold();
  const auto at_index = [&spans](std::size_t k) { return spans.begin() + static_cast<std::ptrdiff_t>(k); };
  // Finds the first non-blank character, skipping blank spans. Afterwards `at` is its first byte
  // and `i` the byte after it: "  • go" has at = 2 and i = 5 and splits into "  ", the pulsed "•"
  // and " go".
  for (std::size_t k = first; k < last; ++k) {
    const std::string& text = spans[k].content;
    std::size_t i = 0;
    std::size_t at = std::string::npos;
    while (i < text.size()) {
      const std::size_t from = i;
      if (!utf8::is_white_space(utf8::decode(text, i))) {
        at = from;
        break;
      }
    }
    if (at == std::string::npos) continue;
    // The span becomes what follows the glyph; the blanks before it and
    // the pulsed glyph go in front.
    termui::Span glyph;
    const std::string_view ch = std::string_view(text).substr(at, i - at);
    if (is_wave_glyph(ch)) {
      glyph = termui::Span(std::string(ch), pulse);
    } else {
      glyph = termui::Span("◆ ", pulse);
      // An unknown first character stays in the text, so only the blanks before it are erased
      // below: "  go" becomes "  ", "◆ ", "go".
      i = at;
    }
    std::optional<termui::Span> before;
    if (at > 0) {
      // Copying the whole span keeps the style of the blanks.
      before = spans[k];
      before->content.resize(at);
    }
    spans[k].content.erase(0, i);
    const bool rest = !spans[k].content.empty();
    if (!rest) spans.erase(at_index(k));
    // Both inserts use index k, so the one done last ends up in front: blanks, glyph, rest. The
    // row can grow by two spans, which makes the caller's `last` stale.
    spans.insert(at_index(k), std::move(glyph));
    if (before) spans.insert(at_index(k), std::move(*before));
    return;
  }
  spans.insert(at_index(first), termui::Span("▏", pulse));
}

termui::Line apply_muted_collapsed_line(termui::Line line, const theme::Theme& palette, float factor) {
  const float k = std::clamp(factor, 0.0f, 1.0f);
  // Returning early keeps the original colours; blend_rgb would turn even an unmoved named colour
  // into RGB.
  if (k == 0.0f) return line;
  for (termui::Span& s : line.spans) {
    if (s.content.empty()) continue;
    s.style.fg = blend_rgb(s.style.fg.value_or(palette.fg), palette.muted, k);
  }
  return line;
}

std::string terminal_title_line(bool running, bool thinking_live, std::string_view activity, std::string_view detail,
                                std::uint64_t tick, bool spinner) {
  if (spinner && (running || thinking_live)) {
    std::string title(model::spinner_glyph(tick));
    title += ' ';
    // A given activity wins over the thinking label, which wins over the general one.
    title += !activity.empty() ? activity : thinking_live ? std::string_view("Thinking…") : "Working…";
    title += " · ";
    title += detail.empty() ? std::string_view("quorle") : detail;
    return title;
  }
  return detail.empty() ? std::string("quorle") : "quorle · " + std::string(detail);
}

std::string title_text(std::string_view title) {
  std::string out;
  std::size_t used = 0;
  std::size_t cut = std::string::npos;  // where the ellipsis goes if one is needed
  for (std::size_t i = 0; i < title.size();) {
    const char32_t c = termui::decode_utf8(title, i);
    if (termui::is_dropped_from_cells(c) || termui::is_replaced_char(c)) continue;
    // A character that draws nothing still counts: a title of marks is bounded too.
    const std::size_t cost = std::max(termui::char_width(c), 1u);
    // Remembers the last point that still leaves a column for the ellipsis, but uses it only if
    // the title overflows. Exactly 120 narrow characters come back whole; 121 come back as 119 and
    // the ellipsis.
    if (cut == std::string::npos && used + cost > kMaxTitleColumns - 1) cut = out.size();
    used += cost;
    if (used > kMaxTitleColumns) return out.substr(0, cut) + "…";
    termui::append_utf8(out, c);
  }
  return out;
}

// BEL ends the sequence, so title_text has to drop control characters first or one in the title
// would end it early.
std::string title_sequence(std::string_view title) { return "\x1b]0;" + title_text(title) + '\x07'; }

std::string tab_progress_sequence(TabProgress state, std::uint32_t percent) {
  switch (state) {
    case TabProgress::Normal:
      return "\x1b]9;4;1;" + std::to_string(std::min<std::uint32_t>(percent, 100)) + "\x1b\\";
    case TabProgress::Error:
      return "\x1b]9;4;2\x1b\\";
    case TabProgress::Indeterminate:
      return "\x1b]9;4;3\x1b\\";
    case TabProgress::Paused:
      return "\x1b]9;4;4\x1b\\";
    case TabProgress::Clear:
      break;
  }
  // Clear leaves the switch and lands here, as would a value outside the enum.
  return "\x1b]9;4;0\x1b\\";
}

// Writes on every call, even for an unchanged title. `write` must hold a function: calling an
// empty std::function throws.
void set_terminal_title(const RawWrite& write, std::string_view title) { write(title_sequence(title)); }

void set_tab_progress(const RawWrite& write, TabProgress state, std::uint32_t percent) {
  write(tab_progress_sequence(state, percent));
}

}  // namespace animation
