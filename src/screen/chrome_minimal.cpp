#include "screen/chrome_minimal.hpp"

#include <algorithm>
#include <array>

#include "base/strings.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace chrome_minimal {
namespace {

using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

Style on_bg(const theme::Theme& t, termui::Color fg) { return Style{}.with_fg(fg).with_bg(t.bg); }

void paint_lines(termui::Frame& f, Rect area, std::vector<Line> lines, Style style) {
  termui::Paragraph(std::move(lines)).with_style(style).render(area, f.buffer());
}

}  // namespace

void paint_todo_board(termui::Frame& f, const model::AppModel& m, Rect area) {
  const auto t = theme::theme();
  std::vector<Line> lines;
  for (const std::string& l : m.todo_lines) lines.emplace_back(Span("  " + l, on_bg(t, t.fg)));
  paint_lines(f, area, std::move(lines), Style{}.with_bg(t.bg));
}

}

}  // namespace chrome_minimal
