#include "screen/viewer_screen.hpp"

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "render/markdown.hpp"
#include "render/render.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace viewer_screen {
namespace {

using termui::Constraint;
using termui::Line;
using termui::Span;
using termui::Style;

}  // namespace

void draw(termui::Frame& f, const model::AppModel& m) {
  const auto t = theme::theme();
  const termui::Rect area = f.area();
  termui::Clear{}.render(area, f.buffer());
  const model::Block* b = m.viewer_shown_block();
  if (!b) return;  // the block is gone: q or Esc still closes
  const auto parts = termui::split_rows(area, {Constraint::Length(2), Constraint::Min(1), Constraint::Length(1)});

  Line title({Span("  " + b->title, Style{}.with_fg(t.slot(5)).bold()),
              Span(m.raw_markdown ? "  · raw" : "  · styled", Style{}.with_fg(t.slot(8)))});
  if (m.viewer_search_active) {
    title.push(Span("  · /" + m.viewer_search + "▌", Style{}.with_fg(t.slot(10))));
  } else if (!m.viewer_search.empty()) {
    title.push(Span("  · /" + m.viewer_search, Style{}.with_fg(t.slot(10))));
  }
  // Under the title, what the last key did (the first Ctrl+C says that the
  // next one quits).
  termui::Paragraph({std::move(title), Line(Span("  " + m.status, Style{}.with_fg(t.slot(8))))})
      .render(parts[0], f.buffer());

  // Every frame styles from the first line, so a fence opened above the
  // top still styles what is shown.
  std::vector<Line> lines;
  bool fence = false;
  for (std::string_view line : strings::split_lines(model::AppModel::viewer_text(*b))) {
    if (m.raw_markdown) {
      lines.emplace_back(Span(std::string(line), Style{}.with_fg(t.slot(5))));
    } else if (fence || markdown::is_fence_delimiter(utf8::trim(line))) {
      auto [styled, next] = markdown::style_markdown_line_state(line, fence);
      lines.push_back(std::move(styled));
      fence = next;
    } else {
      lines.push_back(render::style_journal_line(line, false, std::nullopt));
    }
  }
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.slot(3))))
      .with_scroll(m.viewer_scroll)
      .render(parts[1], f.buffer());
  termui::Paragraph({Line(Span("  ↑↓/PgUp/PgDn scroll · / search · n next · r raw/styled · y copy · Esc close",
                               Style{}.with_fg(t.slot(8))))})
      .render(parts[2], f.buffer());
}

}  // namespace viewer_screen
