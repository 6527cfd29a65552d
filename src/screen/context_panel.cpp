#include "screen/context_panel.hpp"

#include "base/display_width.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"

namespace context_panel {

std::vector<termui::Line> context_panel_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t height) {
  const auto t = theme::theme();
  std::vector<termui::Line> lines;
  const auto push = [&](const std::string& text, termui::Style st) {
    if (lines.size() < height) lines.emplace_back(termui::Span(selection::truncate_to_display_width(text, width), st));
  };
  push(" context · Esc close", termui::Style{}.with_fg(t.heading).bold());
  push(" " + m.route_line(), termui::Style{}.with_fg(t.fg));
  for (const std::string& l : m.chrome_lines) push(" " + l, termui::Style{}.with_fg(t.muted));
  return lines;
}

}  // namespace context_panel
