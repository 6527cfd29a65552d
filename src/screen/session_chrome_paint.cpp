// Painting the header and the responding row into the rectangles the session
// layout gives them, and storing what they make clickable.

#include "config/theme.hpp"
#include "model/model.hpp"
#include "screen/session_chrome.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace session_chrome {

// Painting also writes to the model: the row and the four chip rectangles are overwritten on each
// call, so the stored targets belong to the frame just drawn. The chips are located from the same
// row the lines are painted into; two different rectangles would move the targets off the text.
void paint_session_header(termui::Frame& f, model::AppModel& m, termui::Rect row) {
  const theme::Theme t = theme::theme();
  m.header_rect = row;
  f.render_widget(termui::Paragraph(session_header_lines(m)).with_style(termui::Style{}.with_bg(t.slot(0))), row);
  const HeaderChipRects rects = header_chip_rects(m, row);
  m.header_dashboard_chip_rect = rects.dashboard;
  m.header_workers_chip_rect = rects.workers;
  m.header_context_chip_rect = rects.context;
  m.header_todo_chip_rect = rects.todos;
}

void paint_responding_row(termui::Frame& f, model::AppModel& m, termui::Rect area, std::uint16_t indent) {
  const theme::Theme t = theme::theme();
  // An absent worker count reads as 0 and so does not ask for the card.
  const bool waiting = m.route.workers_needs_input.value_or(0) > 0 || delivery_ribbon_is_loud(m);
  // A running turn or a pending permission keeps the strip even when two rows are given, because
  // its progress or its key hint must stay visible.
  if (area.height >= 2 && !m.running && waiting && !m.pending_permission) {
    const termui::Style surface = termui::Style{}.with_bg(t.slot(1));
    const termui::Block card = termui::Block{}
                                   .with_borders(termui::Borders::Top)
                                   .with_border_style(termui::Style{}.with_fg(t.slot(13)))
                                   .with_style(surface);
    f.render_widget(termui::Paragraph(needs_input_or_delivery_card_lines(m, indent, area.width))
                        .with_style(surface)
                        .with_block(card),
                    area);
  } else {
    f.render_widget(termui::Paragraph({termui::Line(responding_strip_spans(m, area.width))})
                        .with_style(termui::Style{}.with_bg(t.slot(0))),
                    area);
  }
  // All the rectangles are replaced together, so a chip that is gone this frame also loses its old
  // target.
  const StripHits hits = responding_strip_action_hits(m, area.x, area.y, area.width);
  m.responding_down_rect = hits.down;
  m.responding_bg_rect = hits.bg;
  m.responding_stop_rect = hits.stop;
  m.responding_card_rect = hits.card;
  // On two rows the whole strip is the card's target.
  if (area.height == 2 && !m.pending_permission) m.responding_card_rect = area;
}

}  // namespace session_chrome
