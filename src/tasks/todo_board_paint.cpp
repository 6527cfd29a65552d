#include "tasks/todo_board_paint.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"
#include "render/render.hpp"
#include "termui/paragraph.hpp"

namespace todo_board_paint {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

// Chrome lines about questions, failures and unfinished delivery belong to
// other chrome, never to the board.
bool names_other_chrome(std::string_view line) {
  return strings::contains_any(line, {"Needs Input", "待输入", "作业 ·", "FAILED", "Incomplete", "未完成", "失败",
                                      "Unverified", "未验证", "Not verified", "交付未完成", "Delivery incomplete",
                                      "honesty"});
}

bool plan_step(std::string_view line) {
  // The glyph alone is not enough: "◆ tests FAILED" is refused because of its wording.
  return line.size() > 2 && !line.starts_with("●") && !names_other_chrome(line) &&
         strings::starts_with_any(line, {"◆", "◇", "○", "■", "◼", "◻", "▶", "□"});
}

}  // namespace

bool board_has_place(const model::AppModel& m) {
  return !m.minimal && m.shell_layout != layout_metrics::ShellLayout::Minimal;
}

std::size_t row_budget(std::uint16_t height) {
  // The bounds are exclusive: height 23 gives 6 rows, 24 gives 8, and 30 or more gives 10.
  return height < 13 ? 2 : height < 18 ? 4 : height < 24 ? 6 : height < 30 ? 8 : 10;
}

std::vector<std::string> board_lines(const model::AppModel& m, std::uint16_t height) {
  std::vector<std::string> out;
  if (!m.todo_board_visible) return out;
  const std::size_t budget = row_budget(height);
  // Blank lines take no row: the budget counts items.
  for (const std::string& line : m.todo_lines) {
    if (out.size() >= budget) break;
    if (utf8::trim(line).empty()) continue;
    out.push_back(journal_format::format_todo_board_line(line));
  }
  if (!out.empty()) return out;
  // Limits the lines examined, not the matches. At height 12 the budget is 2, so a plan step in
  // the third chrome line is not found.
  const std::size_t looked = std::min<std::size_t>({budget, 3, m.chrome_lines.size()});
  for (std::size_t i = 0; i < looked; ++i) {
    if (plan_step(m.chrome_lines[i])) out.push_back(journal_format::format_todo_board_line(m.chrome_lines[i]));
  }
  return out;
}

Line style_todo_board_line(std::string_view line, const theme::Theme& t) {
  // The trimmed view serves only to recognise the glyph; the spans are built from `line`, which
  // keeps the journal indent.
  const std::string_view s = utf8::trim_start(line);
  if (s.size() <= 2) return render::style_journal_line(line, false, std::nullopt);
  const auto one = [&](Style style) { return Line(Span(std::string(line), style)); };
  if (s.starts_with("▶")) return one(Style{}.with_fg(t.slot(5)).with_bg(t.slot(19)).bold());
  if (strings::starts_with_any(s, {"✓", "◼"})) return one(Style{}.with_fg(t.slot(8)));
  if (strings::starts_with_any(s, {"□", "◻", "☐"})) return one(Style{}.with_fg(t.slot(5)));
  if (s.starts_with("■") || (s.starts_with("──") && s.size() >= 6)) return one(Style{}.with_fg(t.slot(7)).bold());
  return render::style_journal_line(line, false, std::nullopt);
}

void paint(termui::Frame& f, termui::Rect area, const std::vector<std::string>& lines,
           const layout_metrics::LayoutMetrics& metrics) {
  const theme::Theme t = theme::theme();
  const std::size_t pad = selection::str_display_width(metrics.journal_indent());
  // Leaves room for the indent and one spare column: width 80 with an indent of 2 gives 77. The
  // comparison comes first so the subtraction cannot wrap, and 12 is the floor.
  const std::size_t cols = std::max<std::size_t>(area.width > pad + 1 ? area.width - pad - 1 : 0, 12);
  std::vector<Line> styled;
  for (std::size_t i = 0; i < lines.size() && i < area.height; ++i) {
    // Cut before padding, since `cols` already excludes the indent.
    const std::string cut = selection::truncate_to_display_width(lines[i], cols);
    styled.push_back(style_todo_board_line(layout_metrics::with_journal_pad(cut, metrics), t));
  }
  termui::Paragraph(std::move(styled)).with_style(Style{}.with_bg(t.slot(1))).render(area, f.buffer());
}

}  // namespace todo_board_paint
