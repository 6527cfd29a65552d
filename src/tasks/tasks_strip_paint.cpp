/*
 * Lays out the strip as text first and turns the result into click areas second. strip_lines
 * builds the rows and hands the one with the chips to finish_row, which reports the columns where
 * they start; paint then offsets those columns by the area's origin and stores the rectangles in
 * the model. Layout follows the rows actually granted, which may differ from what requested_rows
 * asked for. Widths are display columns, so text and click areas agree for wide characters too.
 */
#include "tasks/tasks_strip_paint.hpp"

#include <algorithm>

#include "a2p/classic_telemetry.hpp"
#include "base/display_width.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "screen/layout_metrics.hpp"
#include "model/model.hpp"
#include "termui/paragraph.hpp"

namespace tasks_strip_paint {
namespace {

using clickable::ClickTargetKind;
using model_tasks::TaskStripItem;
using termui::Line;
using termui::Span;
using termui::Style;

// Subtraction that stops at zero. Plain unsigned subtraction would wrap on a narrow strip and turn
// a missing budget into a huge one.
std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

std::uint16_t u16(std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xffff)); }

Style fg(std::size_t slot) { return Style{}.with_fg(theme::theme().slot(slot)); }

std::size_t width_of(const std::vector<Span>& spans) {
  std::size_t w = 0;
  for (const Span& s : spans) w += s.width();
  return w;
}

std::string joined(const std::vector<Span>& spans) {
  std::string text;
  for (const Span& s : spans) text += s.content;
  return text;
}

// Spans wider than `budget` become one cut span of `slot`.
void fit_left(std::vector<Span>& left, std::size_t budget, std::size_t slot) {
  // Spans that fit keep their own styles. Otherwise the text is joined before cutting, so the
  // glyph, tag and badge colours give way to the single `slot` colour.
  if (width_of(left) <= budget) return;
  left = {Span(selection::truncate_to_display_width(joined(left), budget), fg(slot))};
}

// "  " right "  ", or nothing.
std::string right_text(const TaskStripItem& item, std::string_view locale) {
  const std::string right = classic_telemetry::format_tasks_strip_right(item.age, item.tokens, item.progress_done,
                                                                        item.progress_total, locale);
  return right.empty() ? right : "  " + right + "  ";
}

// The 1 is the space finish_row puts between the chips; change both together. With one-column
// glyphs the block is 3 + 1 + 3 = 7 columns.
std::size_t chip_block_width() { return Span(std::string(kToggleChip)).width() + 1 + Span(std::string(kCloseChip)).width(); }

// Pad, fold marker and the " Tasks N " badge that begin the first row.
std::vector<Span> head_spans(const model::AppModel& m, std::size_t count, std::uint16_t width) {
  const auto t = theme::theme();
  std::vector<Span> spans;
  if (width >= 60) spans.emplace_back(" ");
  spans.emplace_back(m.tasks_expanded ? " ▾ " : " › ", fg(8));
  const std::string label = model::t3(m.locale, "任务", "Tasks", "タスク");
  spans.emplace_back(" " + label + " " + std::to_string(count) + " ",
                     Style{}.with_fg(t.slot(6)).with_bg(t.slot(2)).bold());
  return spans;
}

// Glyph, kind tag and title of one item; `tag_background` keeps the "bg" tag.
void push_item_spans(std::vector<Span>& spans, const model::AppModel& m, const TaskStripItem& item,
                     bool tag_background, std::size_t title_slot) {
  const auto [glyph, glyph_style] = model_tasks::task_strip_status_glyph(item.state, m.anim_tick, theme::theme());
  spans.emplace_back(std::string(glyph) + " ", glyph_style);
  const std::string_view tag = model_tasks::task_strip_kind_tag(item.kind, m.locale);
  if (!tag.empty() && (tag_background || item.kind != "background")) spans.emplace_back(std::string(tag) + " ", fg(8));
  spans.emplace_back(item.title, fg(title_slot));
}

// An item row without chips: the left spans fitted, a gap and the counters.
Line fit_row(std::vector<Span> left, const TaskStripItem& item, std::uint16_t width, std::size_t slot,
             std::string_view locale) {
  const std::string right = right_text(item, locale);
  const std::size_t rw = Span(right).width();
  // With width 60 and counters 9 wide, the left part may take 60 - 9 - 2 = 49 columns; if it takes
  // 30, the gap is 21 and the row ends at column 60. The floors of 8 and 2 columns win over the
  // width on very narrow strips.
  fit_left(left, std::max<std::size_t>(sub0(sub0(width, rw), 2), 8), slot);
  const std::size_t gap = std::max<std::size_t>(sub0(sub0(width, width_of(left)), rw), 2);
  left.emplace_back(std::string(gap, ' '));
  if (!right.empty()) left.emplace_back(right, fg(7));
  return Line(std::move(left));
}

}  // namespace

std::uint16_t requested_rows(const model::AppModel& m, std::size_t item_count) {
  if (item_count == 0 || m.pending_permission) return 0;
  if (m.tasks_expanded) return u16(std::min(item_count, kItemRows) + 1);
  if (item_count == 1) return 1;
  // Three rows are a header and two items, because strip_lines spends the first row on the header.
  return m.shell_layout == layout_metrics::ShellLayout::Console ? 3 : 1;
}

FinishedRow finish_row(const TaskStripItem& item, std::vector<Span> left, const RowContext& ctx) {
  const std::string right = right_text(item, ctx.locale);
  const std::size_t rw = Span(right).width();
  const std::size_t b = chip_block_width();
  // With width 80, counters 12 and chips 7, the left part may take 80 - 22 = 58 columns. If it
  // takes 40, the gap is 21, so the toggle chip starts at 40 + 21 + 12 = 73 and the close chip at
  // 77, ending at column 80. The gap's floor of 2 matters only once the floor of 10 has overridden
  // the budget.
  fit_left(left, std::max<std::size_t>(sub0(ctx.width, rw + b + 3), 10), 5);
  const std::size_t lw = width_of(left);
  const std::size_t gap = std::max<std::size_t>(sub0(ctx.width, b + rw + lw), 2);
  // Both counts must be present before they are compared; an item without progress keeps the plain
  // counter colour.
  const bool complete = item.progress_done && item.progress_total && *item.progress_done == *item.progress_total;

  FinishedRow row;
  row.left_width = lw;
  row.toggle_col = lw + gap + rw;
  row.close_col = row.toggle_col + Span(std::string(kToggleChip)).width() + 1;
  left.emplace_back(std::string(gap, ' '));
  if (!right.empty()) left.emplace_back(right, fg(complete ? 12 : 7));
  left.emplace_back(std::string(kToggleChip), clickable::chip_style(1, ctx.toggle_hovered, ctx.expanded));
  left.emplace_back(" ");
  left.emplace_back(std::string(kCloseChip), clickable::chip_style(2, ctx.close_hovered, false));
  row.line = Line(std::move(left));
  return row;
}

std::optional<StripLines> strip_lines(const model::AppModel& m, const model_tasks::TaskStrip& strip,
                                      std::uint16_t width, std::uint16_t rows) {
  const std::vector<TaskStripItem>& items = strip.items;
  if (items.empty() || rows == 0 || width < 12) return std::nullopt;
  RowContext ctx;
  ctx.width = width;
  ctx.locale = m.locale;
  ctx.expanded = m.tasks_expanded;
  ctx.toggle_hovered = clickable::is_hovered(m.hovered_target, {ClickTargetKind::TasksPane, {}});
  ctx.close_hovered = clickable::is_hovered(m.hovered_target, {ClickTargetKind::TasksClose, {}});

  StripLines out;
  // The badge takes strip.total, which may exceed the number of items listed.
  std::vector<Span> head = head_spans(m, strip.total, width);
  // The number of granted rows picks the compact form, even when the strip is expanded. The header
  // and first item share the line, and chip_row keeps its default of 0.
  if (rows == 1) {
    const TaskStripItem& item = items.front();
    head.emplace_back("  ·  ", fg(8));
    push_item_spans(head, m, item, false, 5);
    if (!item.detail.empty() && width > 56)
      head.emplace_back(" · " + selection::truncate_to_display_width(item.detail, 36), fg(7));
    out.chips = finish_row(item, std::move(head), ctx);
    out.lines.push_back(out.chips.line);
    out.chip_item = item.id;
    return out;
  }

  const std::size_t active = strip.active;
  const std::string hint =
      active != 0 ? std::to_string(active) + model::t3(m.locale, " 进行中 · 点条折叠", " active · click to fold",
                                                       " 実行中 · クリックで折りたたみ")
                  : model::t3(m.locale, "点条折叠 · ↗ 侧栏", "click to fold · ↗ pane", "クリックで折りたたみ · ↗");
  head.emplace_back("  ·  " + hint, fg(8));
  out.lines.emplace_back(std::move(head));

  // One row goes to the header, so 3 rows with 5 items show 2 of them. Zero rows returned above,
  // so rows - 1u cannot wrap.
  const std::size_t shown = std::max<std::size_t>(std::min<std::size_t>({rows - 1u, items.size(), kItemRows}), 1);
  for (std::size_t i = 0; i < shown; ++i) {
    const TaskStripItem& item = items[i];
    const std::size_t slot = i == 0 ? 5 : 7;
    std::vector<Span> spans{Span(width >= 60 ? "    " : "   ")};
    push_item_spans(spans, m, item, true, slot);
    if (!item.detail.empty() && width > 64)
      spans.emplace_back(" · " + selection::truncate_to_display_width(item.detail, 28), fg(7));
    // Only the last shown row gets the chips, so × closes that item, not the first one.
    if (i + 1 < shown) {
      out.lines.push_back(fit_row(std::move(spans), item, width, slot, m.locale));
      continue;
    }
    // Added before finish_row so that its width is part of the fitting: 5 items with 3 shown
    // append "(+2)".
    if (strip.total > shown) spans.emplace_back("  (+" + std::to_string(strip.total - shown) + ")", fg(8));
    out.chips = finish_row(item, std::move(spans), ctx);
    out.lines.push_back(out.chips.line);
    out.chip_row = u16(i + 1);
    out.chip_item = item.id;
  }
  return out;
}

void paint(termui::Frame& f, model::AppModel& m, termui::Rect area) {
  // Cleared before anything can return early, so a frame without a strip leaves no click areas
  // from the previous one.
  m.tasks_strip_toggle_rect.reset();
  m.tasks_strip_close_rect.reset();
  m.tasks_strip_text_rect.reset();
  m.tasks_strip_close_item.clear();
  const auto strip = strip_lines(m, m.task_strip(kItemRows), area.width, area.height);
  termui::Paragraph(strip ? strip->lines : std::vector<Line>{})
      .with_style(Style{}.with_bg(theme::theme().slot(1)))
      .render(area, f.buffer());
  if (!strip) return;
  const auto row = u16(std::size_t{area.y} + strip->chip_row);
  const auto x = [&](std::size_t col) { return u16(std::size_t{area.x} + col); };
  m.tasks_strip_toggle_rect =
      termui::Rect{x(strip->chips.toggle_col), row, u16(Span(std::string(kToggleChip)).width()), 1};
  m.tasks_strip_close_rect = termui::Rect{x(strip->chips.close_col), row, u16(Span(std::string(kCloseChip)).width()), 1};
  // Covers the full height but stops before the chip columns. With a left part of 40 columns and a
  // width of 80 it is min(41, 73) = 41 wide.
  m.tasks_strip_text_rect =
      termui::Rect{area.x, area.y, u16(std::min(strip->chips.left_width + 1, sub0(area.width, chip_block_width()))),
                   area.height};
  m.tasks_strip_close_item = strip->chip_item;
}

}  // namespace tasks_strip_paint
