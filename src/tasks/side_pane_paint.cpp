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

// One pane row: a pane line, or the rest of one broken to fit.
struct Row {
  std::string text;
  bool continued = false;
};

// The header and the footers say what the pane counts and which keys it
// takes: too wide for the pane, they break at their " · " separators, the
// rest indented under them; a footer's name ("── actions ──") keeps a row of
// its own then.
void push_fitted(std::vector<Row>& out, const std::string& line, std::size_t width) {
  constexpr std::string_view kRule = "──";
  constexpr std::string_view kIndent = "  ";
  const bool footer = line.starts_with(kRule);
  if ((!footer && !line.starts_with("■")) || selection::str_display_width(line) <= width) {
    out.push_back({line});
    return;
  }
  std::string rest = line;
  bool continued = false;
  if (const std::size_t end = line.find(std::string(kRule) + "  ", kRule.size()); footer && end != std::string::npos) {
    out.push_back({line.substr(0, end + kRule.size())});
    rest = std::string(kIndent) + line.substr(end + kRule.size() + 2);
    continued = true;
  }
  for (std::string& row : selection::wrap_segments(rest, width, kIndent)) {
    out.push_back({std::move(row), continued});
    continued = true;
  }
}

}  // namespace

std::uint16_t pane_width(std::uint16_t body_width) { return std::clamp<std::uint16_t>(body_width / 3, 22, 60); }

std::vector<termui::Line> pane_lines(const std::vector<std::string>& lines, std::uint16_t width, std::uint16_t height) {
  const std::size_t cap = height >= 2 ? height - 2u : 0u;
  // The left border and the space the styling puts before every line.
  const std::size_t inner = width > 2 ? width - 2u : 1u;
  std::vector<Row> rows;
  for (const std::string& l : lines) {
    if (rows.size() >= cap) break;
    if (utf8::trim(l).empty()) continue;
    push_fitted(rows, l, inner);
  }
  if (rows.size() > cap) rows.resize(cap);
  // A broken line's rest reads as the dim lines of the pane do.
  const termui::Style dim = termui::Style{}.with_fg(theme::theme().slot(7));
  std::vector<termui::Line> out;
  for (const Row& r : rows)
    out.push_back(r.continued ? termui::Line(termui::Span(" " + r.text, dim))
                              : tasks_pane_style::style_tasks_pane_line(r.text));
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
