#include "tasks/dashboard_pane_paint.hpp"

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "tasks/tasks_pane_style.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace dashboard_pane_paint {

std::vector<termui::Line> pane_lines(const model::AppModel& m, std::uint16_t height) {
  std::vector<termui::Line> out;
  const std::size_t cap = height >= 2 ? height - 2u : 0u;
  for (const std::string& l : m.tasks_pane_lines()) {
    if (out.size() >= cap) break;
    if (utf8::trim(l).empty()) continue;
    out.push_back(tasks_pane_style::style_tasks_pane_line(l));
  }
  return out;
}

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const auto t = theme::theme();
  termui::Paragraph(pane_lines(m, area.height))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Left)
                      .with_border_style(termui::Style{}.with_fg(t.accent_alt))
                      .title(termui::Line(termui::Span(" Dashboard · Ctrl+\\ ", termui::Style{}.with_fg(t.accent).bold()))))
      .with_style(termui::Style{}.with_bg(t.surface))
      .render(area, f.buffer());
}

}  // namespace dashboard_pane_paint
