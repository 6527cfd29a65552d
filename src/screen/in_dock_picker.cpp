/*
 * Draws three list pickers as bands in a rectangle given by the caller, reading the model and
 * changing nothing in it. Each painter clamps the selected index, works out how many list rows
 * fit, builds styled lines for that window only and hands them with a title to `paint_band`, which
 * draws the frame. The rewind painter switches to a confirm view while the model holds a confirm
 * choice. The rewind and quick-open lists centre their window here, while the completion popup
 * takes its window from the model.
 */
#include "screen/in_dock_picker.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/theme.hpp"
#include "journal/journal_format.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/paragraph.hpp"

namespace in_dock_picker {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

enum class Lang { En, Zh, Ja };

Lang lang_of(std::string_view locale) {
  if (model::locale_is_zh(locale)) return Lang::Zh;
  if (model::locale_is_ja(locale)) return Lang::Ja;
  return Lang::En;
}

// Anything that is neither Chinese nor Japanese gets the English text, matching the fallback in
// `lang_of`.
std::string_view pick(Lang l, std::string_view en, std::string_view zh, std::string_view ja) {
  return l == Lang::Zh ? zh : l == Lang::Ja ? ja : en;
}

Style plain(const theme::Theme& t) { return Style{}.with_fg(t.slot(7)); }

// Outside text (prompts, file names) reaches the buffer through its writer,
// which drops control characters: a name cannot move the cursor or recolour.
Line row(const theme::Theme& t, std::string_view text, bool highlighted) {
  if (highlighted) return Line(Span("  ▎ " + std::string(text), Style{}.with_fg(t.slot(5)).with_bg(t.slot(2)).bold()));
  return Line(Span("    " + std::string(text), plain(t)));
}

// A window of `rows` items centred on `s`, moved back so it does not run
// past the end.
std::pair<std::size_t, std::size_t> centred_window(std::size_t s, std::size_t rows, std::size_t n) {
  // `rows` must be at least 1, or `rows - 1` wraps round; `rows_below` guarantees that. With s =
  // 7, rows = 5 and n = 9 the centred start is 5, but 5 + 5 passes the end, so it moves back to 4
  // and the result is [4, 9). An empty list gives [0, 0), so the callers' loops do not run.
  std::size_t start = s > (rows - 1) / 2 ? s - (rows - 1) / 2 : 0;
  if (start + rows > n) start = n > rows ? n - rows : 0;
  return {start, std::min(start + rows, n)};
}

// `taken` counts the rows of the band the list may not use, including the title rule. The result
// is at least 1 even when the area is too low, which `centred_window` relies on: height 10 with 3
// taken gives 7, height 2 gives 1.
std::size_t rows_below(termui::Rect area, std::uint16_t taken) {
  return std::max<std::size_t>(area.height > taken ? area.height - taken : 0u, 1);
}

// The top border uses one row of `area` and carries the title, so one row fewer is left for
// `lines`.
void paint_band(termui::Frame& f, termui::Rect area, const std::string& title, std::vector<Line> lines) {
  const auto t = theme::theme();
  termui::Paragraph(std::move(lines))
      .with_block(termui::Block{}
                      .with_borders(termui::Borders::Top)
                      .with_border_style(Style{}.with_fg(t.slot(4)))
                      .title(Line(Span(title, Style{}.with_fg(t.slot(8))))))
      .with_style(Style{}.with_bg(t.slot(1)))
      .render(area, f.buffer());
}

// Call this only while `esc_rewind_confirm` holds a value, because it is dereferenced unchecked;
// `paint_esc_rewind` tests it first.
void paint_rewind_confirm(termui::Frame& f, const model::AppModel& m, termui::Rect area, Lang l) {
  const auto t = theme::theme();
  // Clamped so that an index past the last option still highlights a row and the title's position
  // stays in range.
  const std::size_t k = std::min<std::size_t>(*m.esc_rewind_confirm, model_esc_rewind::EscRewindConfirmOption::kLast);
  // The cursor may lie outside the list, for instance when it is empty; an ellipsis then stands in
  // for the turn.
  const std::string turn = m.esc_rewind_cursor < m.esc_rewind_items.size()
                               ? journal_format::first_line(m.esc_rewind_items[m.esc_rewind_cursor].display_label())
                               : "…";
  std::vector<Line> lines;
  lines.emplace_back(Span("  → " + turn, plain(t)));
  lines.emplace_back(
      Span(std::string(pick(l, "  restore to this point:", "  恢复到此条：", "  この地点へ復元:")), plain(t)));
  for (std::uint8_t i = 0; i <= model_esc_rewind::EscRewindConfirmOption::kLast; ++i)
    lines.push_back(row(t, model_esc_rewind::EscRewindConfirmOption::label_for(i, m.locale), i == k));
  // The position is counted from 1, so k = 0 shows "1/5". The total is written out here while the
  // loop above runs to `kLast`, so the two have to change together.
  const std::string title =
      std::string(pick(l, " confirm  ", " 确认  ", " 確認  ")) + std::to_string(k + 1) + "/5" +
      std::string(pick(l, "  ·  ↑↓ pick  ·  Enter/y  ·  Esc cancel ", "  ·  ↑↓ 选择  ·  Enter/y 执行  ·  Esc 取消 ",
                       "  ·  ↑↓  ·  Enter/y  ·  Esc "));
  paint_band(f, area, title, std::move(lines));
}

}  // namespace

void paint_esc_rewind(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const Lang l = lang_of(m.locale);
  if (m.esc_rewind_confirm) {
    paint_rewind_confirm(f, m, area, l);
    return;
  }
  const auto t = theme::theme();
  const std::size_t n = m.esc_rewind_items.size();
  // The empty case comes first because `n - 1` would wrap round at zero.
  const std::size_t s = n == 0 ? 0 : std::min(m.esc_rewind_cursor, n - 1);
  const auto [start, end] = centred_window(s, rows_below(area, 2), n);
  std::vector<Line> lines;
  for (std::size_t i = start; i < end; ++i) {
    // A multi-line prompt shows its first line only.
    const std::string label = journal_format::first_line(m.esc_rewind_items[i].display_label());
    const Style style = i == s ? Style{}.with_fg(t.slot(5)).with_bg(t.slot(2)).bold() : plain(t);
    lines.emplace_back(Span("  · " + label, style));
  }
  std::string title(pick(l, " Rewind to which turn?  ", " 回退到哪一轮？  ", " どのターンに戻す？  "));
  // The position appears only when the window hides some turns; a list that fits whole needs no
  // count.
  if (n > end - start) title += std::to_string(s + 1) + "/" + std::to_string(n) + "  ";
  title += "·  ↑↓ Enter  Esc ";
  paint_band(f, area, title, std::move(lines));
}

void paint_quick_open(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const auto t = theme::theme();
  const bool zh = lang_of(m.locale) == Lang::Zh;
  const std::size_t n = m.quick_open_hits.size();
  const std::string count = std::to_string(n == 0 ? 0 : m.quick_open_index + 1) + "/" + std::to_string(n);
  const std::string title = zh ? " 打开文件  " + count + "  ·  ↑↓  ·  Enter 插入 @path  ·  Esc "
                               : " open file  " + count + "  ·  ↑↓  ·  Enter @path  ·  Esc ";
  std::vector<Line> lines;
  const std::string placeholder = zh ? "（输入过滤…）" : "(type to filter…)";
  // The filter line is drawn even without hits, so the user still sees what was typed.
  lines.emplace_back(Span("  ⌕ " + (m.quick_open_query.empty() ? placeholder : m.quick_open_query), plain(t)));
  if (n == 0) {
    lines.emplace_back(Span(zh ? "    无匹配 · 换关键词" : "    no matches · try another query", plain(t)));
  } else {
    const std::size_t s = std::min(m.quick_open_index, n - 1);
    // Three rows are held back here, one more than in the rewind list, since the filter line sits
    // above the hits.
    const auto [start, end] = centred_window(s, rows_below(area, 3), n);
    for (std::size_t i = start; i < end; ++i) lines.push_back(row(t, m.quick_open_hits[i].label, i == s));
  }
  paint_band(f, area, title, std::move(lines));
}

void paint_completion_popup(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  const auto t = theme::theme();
  const std::size_t n = m.completions.size();
  // Only the title rule is held back. The window is the model's own, so the scrolling rule for
  // this popup has to be changed there and not in `centred_window`.
  const auto [start, end] = m.completion_window(rows_below(area, 1));
  const std::size_t s = n == 0 ? 0 : std::min(m.completion_index, n - 1);
  std::vector<Line> lines;
  for (std::size_t i = start; i < end; ++i) {
    // Labels run parallel to `completions` but may be fewer; an entry without one shows its
    // completion text instead.
    const std::string& label = i < m.completion_labels.size() ? m.completion_labels[i] : m.completions[i];
    lines.push_back(row(t, label, i == s));
  }
  std::string title = " /  ";
  if (n > end - start) title += std::to_string(s + 1) + "/";
  title += std::to_string(n) + "  ·  ↑↓ enter  esc ";
  paint_band(f, area, title, std::move(lines));
}

}  // namespace in_dock_picker
