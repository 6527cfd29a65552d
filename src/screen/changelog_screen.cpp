/*
 * Paints the whole frame as three stacked bands: a two-row header with the version, a bordered
 * body with one bullet per changelog entry, and a two-row footer. The content is rebuilt from the
 * model on each call, and nothing is kept between frames.
 */
#include "screen/changelog_screen.hpp"

#include "home/sarvik.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace changelog_screen {

using termui::Line;
using termui::Span;
using termui::Style;

void draw(termui::Frame& f, const model::AppModel& m) {
  const termui::Rect area = f.area();
  // Blank the frame first, or cells of the previous screen would show wherever the new text leaves
  // gaps.
  termui::Clear{}.render(area, f.buffer());
  const auto parts = termui::split_rows(
      area, {termui::Constraint::Length(2), termui::Constraint::Min(4), termui::Constraint::Length(2)});
  const Style gold = Style{}.with_fg(termui::Color::rgb(255, 200, 60)).bold();
  const Style grey = Style{}.with_fg(termui::colors::DarkGray);
  // One "v" whether or not the engine's version text carries its own.
  std::string_view version = m.home_version;
  // Without this, "v1.2" would read "vv1.2", since the header text below adds its own "v".
  if (version.starts_with('v')) version.remove_prefix(1);
  Line header;
  header.push(Span("  " + std::string(sarvik::kBrandGlyph) + " ", gold));
  header.push(Span("QUORLE ", Style{}.with_fg(termui::colors::White).bold()));
  header.push(Span("changelog · v" + std::string(version), grey));
  termui::Paragraph(std::vector<Line>{header}).render(parts[0], f.buffer());

  std::vector<Line> notes;
  for (const std::string& entry : m.changelog_lines)
    notes.emplace_back(Span("  • " + entry, Style{}.with_fg(termui::colors::White)));
  // The box then states that there are no entries instead of staying blank.
  if (notes.empty()) notes.emplace_back("  (no changelog entries)");
  termui::Paragraph(std::move(notes))
      .with_block(
          termui::Block::bordered().with_border_style(Style{}.with_fg(termui::colors::Cyan)).title(Line(" releases ")))
      .render(parts[1], f.buffer());

  std::vector<Line> footer{Line(Span("  esc / q / b  back to home", grey))};
  // The footer band is two rows high, so the status takes the second one.
  if (!m.status.empty()) footer.emplace_back(Span("  " + m.status, Style{}.with_fg(termui::colors::Gray)));
  termui::Paragraph(std::move(footer)).render(parts[2], f.buffer());
}

}  // namespace changelog_screen
