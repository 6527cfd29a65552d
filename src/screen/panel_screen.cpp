/*
 * Paints the open panel from the model without changing it: title and filter, the bordered rows,
 * tip and status, then the key legend. The visible row indices drive the body: they set the column
 * widths, give the selected row's position, and feed a builder that can lay out the window from
 * any starting row. An in-row edit changes several bands at once, replacing the row's value, the
 * tip and the legend.
 */
#include "screen/panel_screen.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "prompt/model_prompt.hpp"
#include "slash/panel_overlay.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace panel_screen {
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
  const auto parts = termui::split_rows(
      area, {Constraint::Length(3), Constraint::Min(6), Constraint::Length(2), Constraint::Length(1)});

  const model::PanelState& panel = m.panel;
  std::string second = "  " + panel.subtitle;
  if (panel.typing_filter || !panel.filter.empty())
    second += "  · filter: " + panel.filter + (panel.typing_filter ? "▌" : "");
  termui::Paragraph({Line(Span("  " + panel.title + " ", Style{}.with_fg(t.slot(5)).bold())),
                     Line(Span(second, Style{}.with_fg(t.slot(7))))})
      .render(parts[0], f.buffer());

  // Rows: the window counts screen lines, so groups and the hint never push
  // the selected row out of sight.
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  // panel.selected is an index into panel.rows, while p is its position among the visible rows.
  // With rows 2, 5 and 9 visible, selecting 9 gives p = 2. If the filter hides the selected row, p
  // is 0 and no row is highlighted.
  const auto sel_at = std::find(visible.begin(), visible.end(), panel.selected);
  const std::size_t p = sel_at == visible.end() ? 0 : static_cast<std::size_t>(sel_at - visible.begin());
  // The border takes two rows; the test keeps a tiny area from wrapping below zero.
  const std::size_t height = parts[1].height > 2 ? parts[1].height - 2u : 0u;
  // Labels take the room the values leave, at least 28 columns, so that a
  // wide terminal shows them whole.
  std::size_t label_cols = 28;
  std::size_t value_cols = 0;
  for (const std::size_t i : visible) {
    label_cols = std::max(label_cols, selection::str_display_width(panel.rows[i].label));
    // Values count for at most 40 columns, the same limit they are cut to when drawn.
    value_cols = std::max(
        value_cols, std::min<std::size_t>(selection::str_display_width(panel_overlay::shown_value(panel.rows[i])), 40));
  }
  const std::size_t inner = parts[1].width > 2 ? parts[1].width - 2u : 0u;
  // The 6 covers the two-column marker and the two-column gap, with two to spare. With 98 inner
  // columns and values of 20, labels may use 72; with 60 and 40 the remainder would be 14, so the
  // floor of 28 applies.
  label_cols = std::min(label_cols, std::max<std::size_t>(inner > value_cols + 6 ? inner - value_cols - 6 : 0, 28));
  // Builds the lines of the window that begins at visible position start. A row can add up to four
  // lines (blank, group, row, hint), so the result may run past height; selected_end lets the
  // caller tell whether the selected row still fits.
  const auto build = [&](std::size_t start) {
    panel_overlay::BodyLines out;
    const std::string* last = nullptr;
    for (std::size_t pos = start; pos < visible.size() && out.lines.size() < height; ++pos) {
      const std::size_t i = visible[pos];
      const model::PanelRow& row = panel.rows[i];
      // last starts as null, so the first row of a window shows its group heading even when the
      // group began above it. Later headings appear when the group changes, and rows without a
      // group leave last alone.
      if (!row.group.empty() && (!last || *last != row.group)) {
        out.lines.emplace_back();
        out.lines.emplace_back(Span("  " + row.group, Style{}.with_fg(t.slot(11)).bold()));
        last = &row.group;
      }
      // The edit is matched by row id, not by position, so it stays with its row when filtering
      // moves it.
      const bool editing = m.panel_edit && m.panel_edit->row_id == row.id;
      const bool selected = sel_at != visible.end() && i == panel.selected;
      std::string value;
      std::string_view marker = "  ";
      if (editing) {
        marker = "✎ ";
        // An edited value loses its beginning rather than its end, so the newest typing stays in
        // view.
        value = selection::truncate_head_to_display_width(panel_overlay::edit_text(*m.panel_edit), 48);
      } else {
        if (selected) marker = "▸ ";
        value = selection::truncate_to_display_width(panel_overlay::shown_value(row), 40);
      }
      // Label and marker are padded together to label_cols + 2, which lines up the values of all
      // rows.
      const std::string label = selection::pad_to_display_width(
          std::string(marker) + selection::truncate_to_display_width(row.label, label_cols), label_cols + 2);
      if (editing) {
        out.lines.push_back(panel_overlay::edit_row_line(
            label + "  " + value, *m.panel_edit, Style{}.with_fg(termui::colors::Black).with_bg(t.slot(12)).bold()));
      } else if (selected) {
        // One span carries both label and value, so the highlight runs across the gap between
        // them.
        out.lines.emplace_back(
            Span(label + "  " + value, Style{}.with_fg(termui::colors::Black).with_bg(t.slot(12)).bold()));
      } else {
        out.lines.emplace_back(
            Line({Span(label, Style{}.with_fg(t.slot(5))), Span("  " + value, Style{}.with_fg(t.slot(7)))}));
      }
      if (selected && !editing && !row.hint.empty())
        out.lines.emplace_back(Span("    " + row.hint, Style{}.with_fg(t.slot(8))));
      // Taken after the hint, so the hint counts as part of the selected row.
      if (selected) out.selected_end = out.lines.size();
    }
    return out;
  };
  // Aims for the middle: height 11 and p = 20 start at 15, five rows above the selection. This
  // counts rows, not headings or hints, so it is just a first guess for fit_selected. The height
  // test guards height - 1.
  const std::size_t preferred = height > 0 && p > (height - 1) / 2 ? p - (height - 1) / 2 : 0;
  panel_overlay::BodyLines shown =
      visible.empty() ? panel_overlay::BodyLines{} : panel_overlay::fit_selected(preferred, p, height, build);
  // Reached when nothing is visible, and also when the area has no room for rows.
  if (shown.lines.empty())
    shown.lines.emplace_back(Span("  (no rows — type filter or Esc)", Style{}.with_fg(t.slot(8))));
  termui::Paragraph(std::move(shown.lines))
      .with_block(termui::Block::bordered().with_border_style(Style{}.with_fg(t.slot(3))))
      .with_style(Style{}.with_bg(t.slot(0)))
      .render(parts[1], f.buffer());

  std::string tip = "  " + panel.tip;
  if (m.panel_edit) {
    // An edit replaces the panel's own tip. The length is counted in characters, not bytes.
    const model::PanelEditState& e = *m.panel_edit;
    // A secret's length is not shown.
    tip = e.secret ? "  in-row · " + e.label + " · type/paste · Enter · Esc"
          : e.typing_replaces && !e.buffer.empty()
              ? "  in-row · " + e.label + " · typing replaces · Backspace edits · Enter · Esc"
              : "  in-row · " + e.label + " · " + std::to_string(utf8::char_count(e.buffer)) +
                    " chars · type/paste · Enter · Esc";
  }
  // Under the tip, what the last key did: the first Ctrl+C says that the
  // next one quits, here as on the session screen.
  termui::Paragraph({Line(Span(tip, Style{}.with_fg(t.slot(7)))),
                     Line({Span(request_focus::waiting_notice(m), Style{}.with_fg(t.slot(13)).bold()),
                           Span("  " + m.status, Style{}.with_fg(t.slot(8)))})})
      .render(parts[2], f.buffer());
  // The in-row keys only where a row can be edited; a panel without such a
  // row has its own tip above, and a second key line would only repeat it
  // (unless a typed filter is there to clear).
  const bool editable = std::any_of(panel.rows.begin(), panel.rows.end(), [](const model::PanelRow& r) {
    return model_prompt::panel_row_is_editable(r.kind, r.id);
  });
  // Returning here leaves the last row blank, as Clear left it. A panel without a tip still gets
  // the legend.
  if (!m.panel_edit && !editable && !panel.tip.empty() && panel.filter.empty()) return;
  const bool filtering = panel.typing_filter || !panel.filter.empty();
  // An edit comes before filtering, and filtering before the plain legend, which differs by
  // whether panel_stack holds anything to go back to.
  const char* keys = m.panel_edit ? " type/paste on the row · Enter confirm · Esc cancel "
                     : filtering  ? (panel.filter.empty() ? " type to filter · ↑↓ nav · Enter select · Esc "
                                                          : " type to filter · ↑↓ nav · Enter select · Esc clear ")
                     : m.panel_stack.empty() ? " j/k nav · Enter edit in-row · paste · ←→ · g/G · filter · Esc "
                                             : " ↑↓ nav · Enter edit in-row · paste · ←/Esc back · / filter ";
  termui::Paragraph({Line(Span(keys, Style{}.with_fg(t.slot(8))))}).render(parts[3], f.buffer());
}

}  // namespace panel_screen
