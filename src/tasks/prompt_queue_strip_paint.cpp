/*
 * Lays out the queued prompts as one to three rows of text with two clickable chips at the end of
 * the last row, and records where those chips landed. The painter asks for the strip's lines,
 * which build their last row through the chip-row helper; that helper also returns the chip
 * columns. The columns count from the row start, and the painter adds the area's origin to turn
 * them into screen rectangles. The hover state is read from the model while the lines are built,
 * and the rectangles are written back to it after drawing.
 */
#include "tasks/prompt_queue_strip_paint.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "termui/paragraph.hpp"

namespace prompt_queue_strip_paint {
namespace {

using clickable::ClickTargetKind;
using termui::Line;
using termui::Span;
using termui::Style;

// Stops at zero, since an unsigned difference would wrap and turn a narrow strip into an enormous
// gap.
std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

std::uint16_t u16(std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xffff)); }

Style fg(std::size_t slot) { return Style{}.with_fg(theme::theme().slot(slot)); }

std::size_t chip_width(std::string_view chip) { return Span(std::string(chip)).width(); }

// Both chips and the one space between them: 10 + 1 + 8 = 19 columns.
std::size_t chip_block_width() { return chip_width(kSendNowChip) + 1 + chip_width(kCancelChip); }

}  // namespace

std::string queue_line(std::string_view text) {
  return std::string(utf8::trim(strings::replace_all(journal_format::first_line(text), "\t", " ")));
}

// At width 60 the text may take 60 - 21 = 39 columns; text that fills them leaves a gap of 2, so
// the chips start at columns 41 and 52 and end flush right. However narrow the row, the text limit
// stays at 8 columns or more and the gap at one.
FinishedRow finish_row(std::string_view text, bool head, std::uint16_t width, bool send_hovered, bool cancel_hovered) {
  const std::size_t b = chip_block_width();
  const std::string shown = selection::truncate_to_display_width(text, std::max<std::size_t>(sub0(width, b + 2), 8));
  const std::size_t lw = Span(shown).width();
  const std::size_t gap = std::max<std::size_t>(sub0(width, lw + b), 1);
  FinishedRow row;
  // These columns must follow the order and widths of the spans below, because the click
  // rectangles are made from them.
  row.send_col = lw + gap;
  row.cancel_col = row.send_col + chip_width(kSendNowChip) + 1;
  row.line = Line({Span(shown, fg(head ? 5 : 7)), Span(std::string(gap, ' ')),
                   Span(std::string(kSendNowChip), clickable::chip_style(1, send_hovered, false)), Span(" "),
                   Span(std::string(kCancelChip), clickable::chip_style(2, cancel_hovered, false))});
  return row;
}

std::optional<StripLines> strip_lines(const model::AppModel& m, std::uint16_t width, std::uint16_t rows) {
  const auto& queue = m.prompt_queue;
  if (queue.empty() || rows == 0 || width < 8) return std::nullopt;
  const bool zh = model::locale_is_zh(m.locale);
  const bool send_hovered = clickable::is_hovered(m.hovered_target, {ClickTargetKind::QueueSendNow, {}});
  const bool cancel_hovered = clickable::is_hovered(m.hovered_target, {ClickTargetKind::QueueCancel, {}});
  const auto item_text = [&](std::size_t i) { return queue[i].kind_tag(zh) + " · " + queue_line(queue[i].text); };

  StripLines out;
  // A single row has to speak for the whole queue: one prompt shows as "#1" and its text, while
  // three show "#3", the queue's summary and then the first prompt. chip_row keeps its default of
  // 0 here.
  if (rows == 1) {
    const std::string text = queue.size() == 1 ? "#1 " + item_text(0)
                                               : "#" + std::to_string(queue.size()) + " · " +
                                                     model_prompt::format_prompt_queue_subtitle(queue, zh) + " · " +
                                                     item_text(0);
    out.chips = finish_row(text, true, width, send_hovered, cancel_hovered);
    out.lines.push_back(out.chips.line);
    return out;
  }
  const std::size_t shown = std::min<std::size_t>({rows, 3, queue.size()});
  for (std::size_t i = 0; i < shown; ++i) {
    std::string text = "#" + std::to_string(i + 1) + " " + item_text(i);
    // Rows above the last carry no chips, so their text gets the full width less one column.
    if (i + 1 < shown) {
      out.lines.emplace_back(Span(selection::truncate_to_display_width(text, std::max<std::size_t>(sub0(width, 1), 8)),
                                  fg(i == 0 ? 5 : 7)));
      continue;
    }
    // With five prompts and three rows, the last row ends in "(+2 more)". It is joined before the
    // fitting, so it shares the space the chips leave.
    if (queue.size() > shown) text += "  (+" + std::to_string(queue.size() - shown) + " more)";
    out.chips = finish_row(text, i == 0, width, send_hovered, cancel_hovered);
    out.lines.push_back(out.chips.line);
    out.chip_row = u16(i);
  }
  return out;
}

void paint(termui::Frame& f, model::AppModel& m, termui::Rect area) {
  // Cleared before anything else, so that an early return below can't leave the last frame's chips
  // clickable.
  m.queue_send_now_rect.reset();
  m.queue_cancel_rect.reset();
  const auto strip = strip_lines(m, area.width, area.height);
  // Drawn even when there is no strip, with no lines, so the area still gets its background.
  termui::Paragraph(strip ? strip->lines : std::vector<Line>{})
      .with_style(Style{}.with_bg(theme::theme().slot(0)))
      .render(area, f.buffer());
  if (!strip) return;
  // Summed at full size and then capped at 65,535, so a large offset can't wrap round to a small
  // coordinate.
  const auto row = u16(std::size_t{area.y} + strip->chip_row);
  m.queue_send_now_rect =
      termui::Rect{u16(std::size_t{area.x} + strip->chips.send_col), row, u16(chip_width(kSendNowChip)), 1};
  m.queue_cancel_rect =
      termui::Rect{u16(std::size_t{area.x} + strip->chips.cancel_col), row, u16(chip_width(kCancelChip)), 1};
}

}  // namespace prompt_queue_strip_paint
