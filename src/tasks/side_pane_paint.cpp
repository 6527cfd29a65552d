#include "tasks/side_pane_paint.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "tasks/tasks_pane_style.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace side_pane_paint {
namespace {

// The header and the footers say what the pane counts and which keys it
// takes: too wide for the pane, they break at their " · " separators, the
// rest indented under them; a footer's name ("── actions ──") keeps a row of
// its own then.
void push_fitted(std::vector<std::string>& out, const std::string& line, std::size_t width) {
  constexpr std::string_view kRule = "──";
  const bool footer = line.starts_with(kRule);
  if ((!footer && !line.starts_with("■")) || selection::str_display_width(line) <= width) {
    out.push_back(line);
    return;
  }
  std::string rest = line;
  if (const std::size_t end = line.find(std::string(kRule) + "  ", kRule.size()); footer && end != std::string::npos) {
    out.push_back(line.substr(0, end + kRule.size()));
    rest = "    " + line.substr(end + kRule.size() + 2);
  }
  for (std::string& row : selection::wrap_segments(rest, width, "    ")) out.push_back(std::move(row));
}

}  // namespace

std::uint16_t pane_width(std::uint16_t body_width) { return std::clamp<std::uint16_t>(body_width / 3, 22, 60); }

std::vector<termui::Line> pane_lines(const std::vector<std::string>& lines, std::uint16_t width, std::uint16_t height) {
  const std::size_t cap = height >= 2 ? height - 2u : 0u;
  // The left border and the space the styling puts before every line.
  const std::size_t inner = width > 2 ? width - 2u : 1u;
  std::vector<std::string> rows;
  for (const std::string& l : lines) {
    if (rows.size() >= cap) break;
    if (utf8::trim(l).empty()) continue;
    push_fitted(rows, l, inner);
  }
  if (rows.size() > cap) rows.resize(cap);
  std::vector<termui::Line> out;
  for (const std::string& r : rows) out.push_back(tasks_pane_style::style_tasks_pane_line(r));
  return out;
}

void paint(termui::Frame& f, termui::Rect area, std::string_view title, const std::vector<std::string>& lines) {
  const auto t = theme::theme();
  termui::Paragraph(pane_lines(lines, area.width, area.height))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Left)
                      .with_border_style(termui::Style{}.with_fg(t.accent_alt))
                      .title(termui::Line(termui::Span(std::string(title), termui::Style{}.with_fg(t.accent).bold()))))
      .with_style(termui::Style{}.with_bg(t.surface))
      .render(area, f.buffer());
}

}  // namespace side_pane_paint
