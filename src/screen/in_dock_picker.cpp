#include "screen/in_dock_picker.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "config/theme.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace in_dock_picker {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

}  // namespace

void paint_quick_open(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const auto t = theme::theme();
  const bool zh = m.locale.starts_with("zh");
  const std::size_t n = m.quick_open_hits.size();
  const std::string count = std::to_string(n == 0 ? 0 : m.quick_open_index + 1) + "/" + std::to_string(n);
  const std::string title = zh ? " 打开文件  " + count + "  ·  ↑↓  ·  Enter 插入 @path  ·  Esc "
                               : " open file  " + count + "  ·  ↑↓  ·  Enter @path  ·  Esc ";

  // File names come from the disk: the buffer's writer drops their control
  // characters, so a name cannot move the cursor or change colours.
  std::vector<Line> lines;
  const std::string placeholder = zh ? "（输入过滤…）" : "(type to filter…)";
  lines.emplace_back(
      Span("  ⌕ " + (m.quick_open_query.empty() ? placeholder : m.quick_open_query), Style{}.with_fg(t.slot(7))));
  if (n == 0) {
    lines.emplace_back(
        Span(zh ? "    无匹配 · 换关键词" : "    no matches · try another query", Style{}.with_fg(t.slot(7))));
  } else {
    const std::size_t rows = std::max<std::size_t>(area.height > 3 ? area.height - 3u : 0u, 1);
    const std::size_t s = std::min(m.quick_open_index, n - 1);
    std::size_t start = s > (rows - 1) / 2 ? s - (rows - 1) / 2 : 0;
    if (start + rows > n) start = n > rows ? n - rows : 0;
    for (std::size_t i = start; i < std::min(start + rows, n); ++i) {
      const std::string& label = m.quick_open_hits[i].label;
      lines.emplace_back(i == s ? Span("  ▎ " + label, Style{}.with_fg(t.slot(5)).with_bg(t.slot(2)).bold())
                                : Span("    " + label, Style{}.with_fg(t.slot(7))));
    }
  }
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Top)
                      .with_border_style(Style{}.with_fg(t.slot(4)))
                      .title(Line(Span(title, Style{}.with_fg(t.slot(8))))))
      .with_style(Style{}.with_bg(t.slot(1)))
      .render(area, f.buffer());
}

}  // namespace in_dock_picker
