#include "screen/viewer_screen.hpp"

#include <algorithm>
#include <string>

#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "render/markdown.hpp"
#include "render/render.hpp"
#include "render/span_patch.hpp"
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

// The text's lines one at a time, a carriage return before a line feed
// dropped and no empty line after a final line feed.
struct LineWalk {
  std::string_view rest;
  bool next(std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r') && end != std::string_view::npos) line.remove_suffix(1);
    return true;
  }
};

// What the title says of the last find: its place among the matches (while
// the text is the one it counted), or that nothing matched.
void push_found(Line& title, const model::AppModel& m, std::size_t text_size, const theme::Theme& t) {
  if (m.viewer_search_active || !m.viewer_found) return;
  const model::ViewerFind& f = *m.viewer_found;
  if (f.total == 0) {
    title.push(Span("  · no match", Style{}.with_fg(t.warn).bold()));
  } else if (f.text_size == text_size) {
    title.push(Span("  · " + std::to_string(f.rank) + "/" + std::to_string(f.total), Style{}.with_fg(t.slot(8))));
  }
}

}  // namespace

void draw(termui::Frame& f, const model::AppModel& m) {
  const auto t = theme::theme();
  const termui::Rect area = f.area();
  termui::Clear{}.render(area, f.buffer());
  const model::Block* b = m.viewer_shown_block();
  if (!b) return;  // the block is gone: q or Esc still closes
  const auto parts = termui::split_rows(area, {Constraint::Length(2), Constraint::Min(1), Constraint::Length(1)});
  const std::string_view text = model::AppModel::viewer_text(*b);

  Line title({Span("  " + b->title, Style{}.with_fg(t.slot(5)).bold()),
              Span(m.raw_markdown ? "  · raw" : "  · styled", Style{}.with_fg(t.slot(8)))});
  if (m.viewer_search_active) {
    title.push(Span("  · /" + m.viewer_search + "▌", Style{}.with_fg(t.slot(10))));
  } else if (!m.viewer_search.empty()) {
    title.push(Span("  · /" + m.viewer_search, Style{}.with_fg(t.slot(10))));
  }
  push_found(title, m, text.size(), t);
  // Under the title, what the last key did (the first Ctrl+C says that the
  // next one quits).
  termui::Paragraph({std::move(title), Line({Span(request_focus::waiting_notice(m), Style{}.with_fg(t.slot(13)).bold()),
                                             Span("  " + m.status, Style{}.with_fg(t.slot(8)))})})
      .render(parts[0], f.buffer());

  // Only the lines in view are styled, each cut to what the body can show;
  // the lines above only carry the fence state down, so a fence opened
  // above the top still styles what is shown.
  const std::size_t rows = parts[1].height > 2 ? parts[1].height - 2u : 0u;
  const std::size_t keep = std::size_t{parts[1].width} * 4 + 64;
  const std::string needle = utf8::ascii_lower(utf8::trim(m.viewer_search));
  const bool on_hit = m.viewer_found && m.viewer_found->total > 0 && m.viewer_found->line == m.viewer_scroll;
  std::vector<Line> lines;
  bool fence = false;
  LineWalk walk{text};
  std::string_view line;
  for (std::size_t i = 0; i < m.viewer_scroll + rows && walk.next(line); ++i) {
    const bool delimiter = !m.raw_markdown && markdown::is_fence_delimiter(utf8::trim(line));
    if (i < m.viewer_scroll) {
      fence = fence != delimiter;
      continue;
    }
    const std::string_view shown = utf8::first_chars(line, keep);
    Line styled;
    if (m.raw_markdown) {
      styled = Line(Span(std::string(shown), Style{}.with_fg(t.slot(5))));
    } else if (fence || delimiter) {
      auto [l, next] = markdown::style_markdown_line_state(shown, fence);
      styled = std::move(l);
      fence = next;
    } else {
      styled = render::style_journal_line(shown, false, std::nullopt);
    }
    if (!needle.empty()) {
      std::string plain;
      for (const Span& s : styled.spans) plain += s.content;
      // The line the find moved to stands out from the other matches.
      const Style hl =
          on_hit && i == m.viewer_scroll ? Style{}.with_bg(t.accent).with_fg(t.bg).bold() : Style{}.reversed();
      styled = span_patch::mark_matches(std::move(styled), plain, needle, hl);
    }
    lines.push_back(std::move(styled));
  }
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.slot(3))))
      .render(parts[1], f.buffer());
  termui::Paragraph({Line(Span("  ↑↓/PgUp/PgDn · / search · n/N next/prev · r raw/styled · y copy · Esc close",
                               Style{}.with_fg(t.slot(8))))})
      .render(parts[2], f.buffer());
}

}  // namespace viewer_screen
