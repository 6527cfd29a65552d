/*
 * Paints the project picker in three stacked bands: the question, the list of rows, and the key
 * hint with the status under it. The draw also writes to the model, because each visible row
 * leaves a rectangle paired with its row index for mouse hits. While a path is being typed, the
 * text typed so far replaces the label of the path row.
 */
#include "screen/project_pick_screen.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "config/theme.hpp"
#include "model/model.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace project_pick_screen {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

// The label keeps its room; the hint takes what the row has left, at least
// 16 columns.
std::string row_text(const project_pick::ProjectPickState& pp, std::size_t i, std::size_t width) {
  const project_pick::ProjectPickItem& row = pp.rows[i];
  const std::string label = row.kind == project_pick::kTypePathRow && pp.typing
                                ? "Type path: " + pp.typed_path + "▌"
                                : row.label;
  // The label may use the width less 22 columns, but at least 12: a row 80 wide allows 58, a row
  // 30 wide still allows 12. With both minimums in force, label and hint together can be wider
  // than a very narrow row.
  std::string text =
      std::string(" ") + (i == pp.selected ? "(●)" : "( )") + " " + std::to_string(i + 1) + ". " +
      selection::truncate_to_display_width(label, std::max<std::size_t>(width > 22 ? width - 22 : 0, 12));
  if (row.hint.empty()) return text;
  const std::size_t used = selection::str_display_width(text);
  return text + selection::truncate_to_display_width("  " + row.hint,
                                                     std::max<std::size_t>(width > used ? width - used : 0, 16));
}

}  // namespace

void draw(termui::Frame& f, model::AppModel& m) {
  const auto t = theme::theme();
  const Style base = Style{}.with_bg(t.bg);
  // Cleared before every paint, since the loop below only appends. Rectangles left from an earlier
  // scroll position would otherwise still match clicks.
  m.home_item_rects.clear();
  const auto bands = termui::split_rows(
      f.area(), {termui::Constraint::Length(4), termui::Constraint::Min(6), termui::Constraint::Length(2)});

  const auto& loc = m.locale;
  termui::Paragraph({Line(Span("  " + model::t3(loc, "在哪个项目目录运行 Quorle？", "Run Quorle in a project directory?",
                                                "どのプロジェクトで Quorle を実行しますか？"),
                               Style{}.with_fg(t.fg).bold())),
                     Line(Span("  " + model::t3(loc, "为会话提供完整仓库上下文 · 更好的工程结果",
                                                "Gives Quorle full repo context for better results.",
                                                "リポジトリ全体の文脈を渡し、より良い結果を得ます。"),
                               Style{}.with_fg(t.muted)))})
      .with_style(base)
      .render(bands[0], f.buffer());

  const termui::Rect list = bands[1];
  const auto& pp = m.project_pick;
  // The list scrolls just far enough to keep the selected row in view.
  const std::size_t first =
      list.height == 0 || pp.selected < list.height ? 0 : pp.selected - list.height + 1;
  std::vector<Line> lines;
  // With 6 rows of height and row 8 selected, the loop runs from 3 to 8, so the selection sits on
  // the bottom line. A height of zero draws nothing.
  for (std::size_t i = first; i < pp.rows.size() && i - first < list.height; ++i) {
    const bool on = i == pp.selected;
    lines.emplace_back(Span(row_text(pp, i, list.width),
                            on ? Style{}.with_fg(t.fg).with_bg(t.surface_hover).bold() : Style{}.with_fg(t.fg)));
    // The stored index is the row's place in the full list, not its place on the screen, so a
    // click stays right after scrolling.
    m.home_item_rects.emplace_back(
        termui::Rect{list.x, static_cast<std::uint16_t>(list.y + (i - first)), list.width, 1}, i);
  }
  termui::Paragraph(std::move(lines)).with_style(base).render(list, f.buffer());

  // The keys of the mode the picker is in; under them its answers ("not a
  // directory", a refused save), never the key line a second time.
  const std::string_view keys = pp.typing ? project_pick::kTypingKeys : project_pick::kListKeys;
  // A status that merely repeats either mode's key text counts as no answer and leaves the second
  // line empty.
  const bool says_keys = m.status == project_pick::kListKeys || m.status == project_pick::kTypingKeys;
  termui::Paragraph({Line(Span("  " + std::string(keys), Style{}.with_fg(t.dim))),
                     Line(Span(says_keys ? std::string() : "  " + m.status, Style{}.with_fg(t.muted)))})
      .with_style(base)
      .render(bands[2], f.buffer());
}

}  // namespace project_pick_screen
