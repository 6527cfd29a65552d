#include "tasks/todos_pane_paint.hpp"

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "tasks/todo_board_paint.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace todos_pane_paint {

std::string pane_title(const model::AppModel& m) {
  if (m.todo_total == 0) return " todos · Ctrl+T ";
  return " todos " + std::to_string(m.todo_done) + "/" + std::to_string(m.todo_total) + " · Ctrl+T ";
}

void paint(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  using termui::Style;
  const theme::Theme t = theme::theme();
  const std::size_t cap = area.height > 2 ? area.height - 2u : 0u;
  std::vector<termui::Line> lines;
  for (const std::string& l : m.todos_pane_lines()) {
    if (lines.size() >= cap) break;
    if (utf8::trim(l).empty()) continue;
    lines.push_back(todo_board_paint::style_todo_board_line(l, t));
  }
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Left)
                      .with_border_style(Style{}.with_fg(t.accent_alt))
                      .title(termui::Line(termui::Span(pane_title(m), Style{}.with_fg(t.accent).bold()))))
      .with_style(Style{}.with_bg(t.surface))
      .render(area, f.buffer());
}

}  // namespace todos_pane_paint
