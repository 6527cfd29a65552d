#include "tasks/side_pane_paint.hpp"

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "tasks/tasks_pane_style.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace side_pane_paint {

std::vector<termui::Line> pane_lines(const std::vector<std::string>& lines, std::uint16_t height) {
  std::vector<termui::Line> out;
  const std::size_t cap = height >= 2 ? height - 2u : 0u;
  for (const std::string& l : lines) {
    if (out.size() >= cap) break;
    if (utf8::trim(l).empty()) continue;
    out.push_back(tasks_pane_style::style_tasks_pane_line(l));
  }
  return out;
}

void paint(termui::Frame& f, termui::Rect area, std::string_view title, const std::vector<std::string>& lines) {
  const auto t = theme::theme();
  termui::Paragraph(pane_lines(lines, area.height))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Left)
                      .with_border_style(termui::Style{}.with_fg(t.accent_alt))
                      .title(termui::Line(termui::Span(std::string(title), termui::Style{}.with_fg(t.accent).bold()))))
      .with_style(termui::Style{}.with_bg(t.surface))
      .render(area, f.buffer());
}

}  // namespace side_pane_paint
