/*
 * Turns the token counts of the route status into coloured meter text. Counts are shortened first,
 * the used share selects a colour blended between palette stops, and the two are joined as a label
 * or a bar. The header functions at the end show that meter when both counts are known and
 * otherwise step down to whatever was reported. No state is kept here, so the result depends on
 * the arguments and the current theme.
 */
#include "screen/context_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/display_width.hpp"
#include "model/model.hpp"

namespace context_bar {
namespace {

using termui::Color;
using termui::NamedColor;
using termui::Span;
using termui::Style;

std::string one_decimal(double v, const char* unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%s", v, unit);
  return buf;
}

struct Rgb {
  double r, g, b;
};

// Blending needs numeric channels, so named colours are given fixed RGB values here. Kinds and
// names without an entry become a light grey.
Rgb to_rgb(Color c) {
  switch (c.kind) {
    case Color::Kind::Rgb:
      return {double(c.r()), double(c.g), double(c.b)};
    case Color::Kind::Named:
      switch (c.name()) {
        case NamedColor::Black:
          return {0, 0, 0};
        case NamedColor::Red:
          return {247, 118, 142};
        case NamedColor::Green:
          return {158, 206, 106};
        case NamedColor::Yellow:
          return {224, 175, 104};
        case NamedColor::Blue:
          return {122, 162, 247};
        case NamedColor::Magenta:
          return {187, 154, 247};
        case NamedColor::Cyan:
          return {58, 149, 171};
        case NamedColor::Gray:
        case NamedColor::DarkGray:
          return {88, 88, 88};
        case NamedColor::White:
          return {225, 225, 225};
        default:
          break;
      }
      break;
    default:
      break;
  }
  return {198, 198, 198};
}

// Linear blend from a to b: 100 and 200 at t = 0.5 give 150. The clamp comes before the cast
// because converting an out-of-range double to an 8-bit integer is undefined.
std::uint8_t channel(double a, double b, double t) {
  return static_cast<std::uint8_t>(std::clamp(std::round(a + (b - a) * t), 0.0, 255.0));
}

// A count of zero is treated like a missing one.
bool reported(std::optional<std::uint64_t> v) { return v && *v != 0; }

}  // namespace

std::string fmt_tokens(std::uint64_t n) {
  // One decimal is kept below ten units, and whole units are cut by integer division above: 1'540
  // gives "1.5K", 12'900 gives "12K".
  if (n < 1'000) return std::to_string(n);
  if (n < 10'000) return one_decimal(double(n) / 1'000.0, "K");
  if (n < 1'000'000) return std::to_string(n / 1'000) + "K";
  if (n < 10'000'000) return one_decimal(double(n) / 1'000'000.0, "M");
  return std::to_string(n / 1'000'000) + "M";
}

std::string tokens_text(std::uint64_t n) { return fmt_tokens(n) + (n == 1 ? " token" : " tokens"); }

Color meter_color(double percent, const theme::Theme& palette) {
  // Neighbouring stops with the same slot make plateaus, so the colour holds from 50 to 65 and
  // from 75 to 85 and blends in between. The loop below needs the percentages in rising order.
  const std::array<std::pair<double, Color>, 6> stops = {{
      {0, palette.slot(5)},
      {50, palette.slot(15)},
      {65, palette.slot(15)},
      {75, palette.slot(13)},
      {85, palette.slot(13)},
      {95, palette.slot(14)},
  }};
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(percent > 0)) return stops.front().second;
  if (percent > 95) return stops.back().second;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const auto [hi, hi_color] = stops[i];
    // The first stop at or above the value closes the interval. For 90 that is 95, with 85 below
    // it, so t is 0.5 and the colour lies halfway between the two.
    if (percent > hi) continue;
    const auto [lo, lo_color] = stops[i - 1];
    const double t = std::clamp((percent - lo) / (hi - lo), 0.0, 1.0);
    const Rgb a = to_rgb(lo_color);
    const Rgb b = to_rgb(hi_color);
    return Color::rgb(channel(a.r, b.r, t), channel(a.g, b.g, t), channel(a.b, b.b, t));
  }
  return stops.back().second;
}

std::optional<termui::Line> context_bar_line(std::optional<std::uint64_t> used, std::optional<std::uint64_t> window,
                                             bool bar, const theme::Theme& palette) {
  // A window of zero would divide by zero below. A used count of zero is accepted here, so callers
  // that treat it as missing must filter it themselves.
  if (!used || !window || *window == 0) return std::nullopt;
  std::string label = fmt_tokens(*used) + " / " + fmt_tokens(*window);
  const std::size_t w = selection::str_display_width(label);
  // The bar form reserves six columns for a space and the percentage, so the label is never
  // narrower than that.
  if (w < 6) label.append(6 - w, ' ');
  const double percent = double(*used) * 100.0 / double(*window);
  const Color color = meter_color(percent, palette);
  const Style on_bg = Style{}.with_bg(palette.slot(0));

  termui::Line line;
  if (!bar) {
    line.push(Span(std::move(label), on_bg.with_fg(color)));
    return line;
  }
  if (w > 6) {
    // The cells take what the label's width leaves. "150K / 200K" is 11 columns wide, which gives
    // 5 cells; at 75% 3.75 rounds to 4 filled ones, followed by " 75.0%".
    const std::size_t cells = w - 6;
    // Usage beyond the window is capped, so the bar fills up but does not grow.
    const float share = std::min(static_cast<float>(percent / 100.0), 1.0f);
    const float n = std::max(std::round(static_cast<float>(cells) * share), 0.0f);
    const std::size_t filled = std::min(cells, static_cast<std::size_t>(n));
    std::string full, empty;
    for (std::size_t i = 0; i < filled; ++i) full += "█";
    for (std::size_t i = filled; i < cells; ++i) empty += "░";
    const Style surface = Style{}.with_bg(palette.slot(1));
    if (filled > 0) line.push(Span(std::move(full), surface.with_fg(color)));
    // The empty cells have the same foreground and background, so they look like a plain strip.
    if (filled < cells) line.push(Span(std::move(empty), surface.with_fg(palette.slot(1))));
  }
  line.push(Span(" ", on_bg));
  char pct[32];
  // Fewer decimals for larger values keep the text to about five columns, as in "9.25%", "42.5%"
  // and "MAX %".
  if (percent >= 100) {
    std::snprintf(pct, sizeof pct, "MAX %%");
  } else if (percent >= 10) {
    std::snprintf(pct, sizeof pct, "%.1f%%", percent);
  } else {
    std::snprintf(pct, sizeof pct, "%.2f%%", percent);
  }
  line.push(Span(pct, on_bg.with_fg(palette.slot(7))));
  return line;
}

std::optional<Span> header_context_cluster(const model::AppModel& m, bool bar) {
  const theme::Theme palette = theme::theme();
  const model_route::RouteStatus& r = m.route;
  const Style muted = Style{}.with_fg(palette.slot(7));
  const bool used = reported(r.ctx_used);
  const bool window = reported(r.ctx_window);
  const bool in = reported(r.input_tokens);
  const bool out = reported(r.output_tokens);
  const std::string win = window ? fmt_tokens(*r.ctx_window) : std::string();
  const std::string in_t = in ? fmt_tokens(*r.input_tokens) : std::string();
  const std::string out_t = out ? fmt_tokens(*r.output_tokens) : std::string();

  if (used && window) {
    // Dereferencing the meter below relies on the test above: with both counts present and
    // non-zero, a line is always returned.
    const std::optional<termui::Line> meter = context_bar_line(r.ctx_used, r.ctx_window, bar, palette);
    std::string text = " " + meter->text();
    return Span(std::move(text), meter->spans.front().style);
  }
  // The window is known but the used count is not, so a dash stands in its place, or an ellipsis
  // during a run without token counts.
  if (window) {
    if (in && out) return Span(" " + in_t + "↑" + out_t + "↓ · — / " + win, muted);
    if (in) return Span(" ↑" + in_t + " · — / " + win, muted);
    if (out) return Span(" ↓" + out_t + " · — / " + win, muted);
    return Span((m.running ? " … / " : " — / ") + win, muted);
  }
  if (in && out) return Span(" " + in_t + "↑" + out_t + "↓", muted);
  if (in || out) {
    // Just one of the two is non-zero here, so the sum is that count.
    const std::uint64_t sum = r.input_tokens.value_or(0) + r.output_tokens.value_or(0);
    return Span(" " + tokens_text(sum), muted);
  }
  if (r.ctx_pct) {
    const unsigned pct = *r.ctx_pct;
    const std::size_t slot = pct >= 80 ? 14 : pct >= 50 ? 13 : 12;
    return Span(" context " + std::to_string(pct) + "%", Style{}.with_fg(palette.slot(slot)));
  }
  return std::nullopt;
}

std::vector<Span> header_context_spans(const model::AppModel& m, bool bar) {
  const theme::Theme palette = theme::theme();
  const Style on_bg = Style{}.with_bg(palette.slot(0));
  std::vector<Span> out;
  if (reported(m.route.ctx_used) && reported(m.route.ctx_window)) {
    // The meter's spans are kept apart here, so the bar cells and the percentage keep their own
    // colours, which the single-span form cannot do.
    out.emplace_back(" ", on_bg);
    const std::optional<termui::Line> meter = context_bar_line(m.route.ctx_used, m.route.ctx_window, bar, palette);
    for (const Span& s : meter->spans) out.push_back(s);
    return out;
  }
  if (std::optional<Span> one = header_context_cluster(m, bar)) {
    // The fallback span carries no background of its own, so it is given the one the meter uses.
    one->style = one->style.with_bg(palette.slot(0));
    out.push_back(std::move(*one));
  }
  return out;
}

}  // namespace context_bar
