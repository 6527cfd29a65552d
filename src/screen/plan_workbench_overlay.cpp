/*
 * Lays out and paints the plan approval overlay: a scrolling window on the plan, a note row, the
 * question with three choices, and the key hints. overlay_rows divides the height first, and both
 * plan_page and workbench_lines rely on that one division, so page size and painted window come
 * from the same rules. workbench_lines then builds the text, and paint_plan_workbench frames it
 * and may replace its last line.
 */
#include "screen/plan_workbench_overlay.hpp"

#include <algorithm>
#include <string>

#include "base/display_width.hpp"
#include "config/theme.hpp"
#include "config/theme_quantize.hpp"
#include "input/plan_workbench_keys.hpp"
#include "input/typing_guard.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "render/render.hpp"
#include "screen/session_layout.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/paragraph.hpp"

namespace plan_workbench_overlay {
namespace {

using plan_workbench::PlanDecision;
using plan_workbench::PlanFocus;
using termui::Line;
using termui::Span;
using termui::Style;

struct Choice {
  // Entries are filled by position: the English pair first, then the Chinese pair.
  std::string_view label, description, label_zh, description_zh;
};
// The order has to follow the numeric values of PlanDecision, because the drawing loop compares
// the decision with the index and numbers the choices from it.
constexpr Choice kChoices[] = {
    {"Yes, start implementing", "Approve this plan and begin work", "批准并开始实现", "按这份计划开工"},
    {"Request changes", "Send feedback and keep planning", "要求修改计划", "留下反馈，继续规划"},
    {"Quit plan mode", "Leave without implementing", "退出计划模式", "不实现，先离开"},
};

std::string_view focus_word(PlanFocus f, bool zh) {
  switch (f) {
    case PlanFocus::Lines:
      return zh ? "预览" : "preview";
    case PlanFocus::Decision:
      return zh ? "决策" : "decision";
    case PlanFocus::ReviseNotes:
      return zh ? "反馈" : "revise";
    case PlanFocus::Comment:
      return zh ? "批注" : "comment";
  }
  return {};
}

// Tells whether the focus is one of the two text entries. This decides which end of a long note is
// shown and how brightly it is drawn.
bool typing(PlanFocus f) { return f == PlanFocus::ReviseNotes || f == PlanFocus::Comment; }

// While typing, a note wider than the box shows its end, where the caret is.
Line notes_line(const plan_workbench::PlanWorkbenchState& w, bool zh, std::size_t width, Style style) {
  const std::string head =
      " " + std::string(focus_word(w.focus, zh)) + " · comments:" + std::to_string(w.comments.size()) + " · ) ";
  // Widths are in display columns. " revise · comments:2 · ) " takes 25, so in a box of 60 a long
  // note shows its last 35. Without at least two columns left for it, the note is passed on uncut.
  const std::size_t head_width = selection::str_display_width(head);
  if (typing(w.focus) && head_width + selection::str_display_width(w.feedback) > width && width > head_width + 1)
    return Line(Span(head + selection::truncate_head_to_display_width(w.feedback, width - head_width), style));
  return Line(Span(head + w.feedback, style));
}

// The comments on plan line `index` (0-based), and the mark of the comment
// being typed there.
std::string comments_at(const plan_workbench::PlanWorkbenchState& w, std::size_t index) {
  // Comment ranges count lines from 1 and include both ends: a comment on 3 to 5 appears at
  // indices 2, 3 and 4.
  const std::size_t line = index + 1;
  std::string out;
  for (const plan_workbench::PlanLineComment& c : w.comments) {
    if (line < c.line_start || line > c.line_end) continue;
    out += (out.empty() ? "✎ " : " · ") + c.text;
  }
  // The bare mark appears where no finished comment does, as their text already begins with it.
  if (w.focus == PlanFocus::Comment && w.comment_anchor && line >= w.comment_anchor->first &&
      line <= w.comment_anchor->second && out.empty())
    out = "✎";
  return out;
}

// One row of the plan window, `width` wide: the line, its comments after it
// and, at the right edge, how many lines lie beyond the window.
Line plan_row(std::string_view text, bool selected, const std::string& comments, const std::string& more,
              std::size_t width, const theme::Theme& t) {
  const std::size_t more_cols = selection::str_display_width(more);
  // Two columns go to the selection marker and one to the space before the counter. At width 80
  // with "↓ 22 more", 12 are reserved and 68 remain.
  const std::size_t reserved = 2 + (more.empty() ? 0 : more_cols + 1);
  const std::size_t room = width > reserved ? width - reserved : 0;
  // A comment keeps up to half the row: the line gives way first.
  std::string note = comments.empty() ? std::string() : "  " + comments;
  // With room 68, a note of 50 columns limits the text to 34. The note then gets what the text
  // left unused: 34 beside a long line, but up to 58 beside one of 10.
  const std::string shown =
      selection::truncate_to_display_width(text, room - std::min(selection::str_display_width(note), room / 2));
  note = selection::truncate_to_display_width(note, room - std::min(room, selection::str_display_width(shown)));
  Line row = render::style_journal_line((selected ? "▎ " : "  ") + shown, selected, std::nullopt);
  if (!note.empty()) row.push(Span(note, Style{}.with_fg(t.accent)));
  if (!more.empty()) {
    // The padding is measured on the finished row and is at least one space, so the counter never
    // touches the text before it.
    row.push(Span(std::string(std::max<std::size_t>(width - std::min(width, row.width() + more_cols), 1), ' ')));
    row.push(Span(more, Style{}.with_fg(t.dim)));
  }
  return row;
}

// The key hints that fit, whole, in `width` columns after the leading space.
std::string fitted_hints(const std::vector<std::string_view>& parts, std::size_t width) {
  std::string out;
  for (std::string_view part : parts) {
    const std::string next = out.empty() ? std::string(part) : out + " · " + std::string(part);
    // The extra column is the leading space the caller adds. The loop stops at the first hint that
    // does not fit, even if a shorter one follows, so the order of the hints is their priority.
    if (selection::str_display_width(next) + 1 > width) break;
    out = next;
  }
  return out;
}

}  // namespace

// Shares out the rows inside the border by importance. With 12 rows, 5 are fixed, then note,
// header and three plan rows leave 2; that is too few for the descriptions, so the plan ends with
// 5. With 14 the descriptions and the gap fit, and the plan keeps 3.
OverlayRows overlay_rows(std::size_t inner_rows) {
  OverlayRows r;
  std::size_t left = inner_rows;
  // Takes all n rows or none, so a part that does not fit leaves its rows to the parts after it.
  const auto take = [&left](std::size_t n) {
    if (left < n) return false;
    left -= n;
    return true;
  };
  take(5);  // the question, the three choices, the key hint
  r.notes = take(1);
  r.plan = take(1) ? 1 : 0;
  r.header = take(1);
  while (r.plan < 3 && take(1)) ++r.plan;
  r.descriptions = take(3);
  // The gap is tried just after the descriptions were granted; otherwise its row goes to the plan.
  r.gap = r.descriptions && take(1);
  r.plan += left;
  return r;
}

// Gives the number of plan rows for a frame height, never less than 1, so a page step still moves
// when no plan row fits. It agrees with the painted window as long as the painted area is the same
// overlay rectangle.
std::size_t plan_page(std::uint16_t frame_height) {
  const std::uint16_t h = session_layout::plan_overlay_rect({0, 0, 0, frame_height}).height;
  return std::max<std::size_t>(overlay_rows(h > 2 ? h - 2u : 0u).plan, 1);
}

std::vector<Line> workbench_lines(const plan_workbench::PlanWorkbenchState& w, bool zh, std::size_t inner_rows,
                                  std::size_t inner_width) {
  const auto t = theme::theme();
  const OverlayRows rows = overlay_rows(inner_rows);
  std::vector<Line> lines;
  if (rows.header) lines.emplace_back(Span(" " + w.status_label, Style{}.with_fg(t.warn).bold()));

  const std::vector<std::string_view> plan = w.visible_lines(rows.plan);
  // The clamp relies on line_count() being at least 1. With 40 lines, scroll 10 and 8 rows shown,
  // 10 lie above and 22 below.
  const std::size_t first = std::min(w.scroll, w.line_count() - 1);
  const std::size_t above = first;
  const std::size_t below = w.line_count() - std::min(w.line_count(), first + plan.size());
  for (std::size_t i = 0; i < plan.size() && i < rows.plan; ++i) {
    // The window's edges say how many lines lie beyond them.
    std::string more;
    const bool top = i == 0, bottom = i + 1 == plan.size();
    // A window of a single row is both top and bottom, so it carries both counts in the short
    // form, such as "↑10 ↓29".
    if (top && bottom && above > 0 && below > 0) {
      more = "↑" + std::to_string(above) + " ↓" + std::to_string(below);
    } else if (top && above > 0) {
      more = "↑ " + std::to_string(above) + (zh ? " 行" : " more");
    } else if (bottom && below > 0) {
      more = "↓ " + std::to_string(below) + (zh ? " 行" : " more");
    }
    // The selection and the comments use positions in the whole plan, hence first + i instead of
    // the window index.
    lines.push_back(plan_row(plan[i], first + i == w.selected, comments_at(w, first + i), more, inner_width, t));
  }

  // A row reserved for a note that is not shown is simply not added, and the lines below move up
  // by one.
  if (rows.notes && w.shows_notes())
    lines.push_back(notes_line(w, zh, inner_width, Style{}.with_fg(typing(w.focus) ? t.fg_bright : t.dim)));
  if (rows.gap) lines.emplace_back();
  lines.emplace_back(Span(zh ? " 要进行下去吗？" : " Would you like to proceed?", Style{}.with_fg(t.fg).bold()));

  // This blue is not a theme colour, so it goes through quantize here.
  const Style chosen = Style{}.with_fg(theme_quantize::quantize(termui::Color::rgb(125, 184, 255))).bold();
  // The other choices fade while the focus is elsewhere; the chosen one keeps its colour in every
  // focus.
  const Style other = Style{}.with_fg(w.focus == PlanFocus::Decision ? t.fg : t.muted);
  for (std::size_t k = 0; k < 3; ++k) {
    const bool on = static_cast<std::size_t>(w.decision) == k;
    const Choice& c = kChoices[k];
    lines.emplace_back(Span(std::string(" ") + (on ? ">" : " ") + " " + std::to_string(k + 1) + ". " +
                                std::string(zh ? c.label_zh : c.label),
                            on ? chosen : other));
    if (rows.descriptions)
      lines.emplace_back(Span("      " + std::string(zh ? c.description_zh : c.description), Style{}.with_fg(t.dim)));
  }
  // The hints must stay the last line, because paint_plan_workbench overwrites lines.back() with
  // its notice.
  lines.emplace_back(Span(" " + fitted_hints(w.footer_hints(zh), inner_width), Style{}.with_fg(t.dim)));
  return lines;
}

void paint_plan_workbench(termui::Frame& f, const model::AppModel& m, termui::Rect area) {
  termui::Clear{}.render(area, f.buffer());
  const auto t = theme::theme();
  const auto& w = m.plan_workbench;
  const bool zh = model::locale_is_zh(m.locale);
  const auto block =
      termui::Block::bordered()
          .with_border_style(Style{}.with_fg(t.border))
          .with_style(Style{}.with_bg(t.surface))
          .title(Line(Span(" " + w.chrome_title(zh) + " ", Style{}.with_fg(t.fg).with_bg(t.surface).bold())));
  // The text is laid out for the space inside the border, so the block has to exist before the
  // lines.
  const termui::Rect inner = block.inner(area);
  std::vector<Line> lines = workbench_lines(w, zh, inner.height, inner.width);
  // While words are being typed no key answers: the key hint says where
  // the letters go instead (Decision focus keeps them as notes).
  if (plan_workbench_keys::answers_held(m) && !lines.empty()) {
    const bool notes = w.focus == PlanFocus::Decision;
    const std::string_view text = notes ? (zh ? "输入进入备注 · 停止输入后快捷键生效"
                                              : "typing goes to the notes · shortcut keys wait until you stop")
                                  : zh  ? typing_guard::kHeldTextZh
                                        : typing_guard::kHeldText;
    lines.back() = Line(Span(" " + std::string(text), Style{}.with_fg(t.warn)));
  }
  termui::Paragraph(std::move(lines)).with_block(block).with_style(Style{}.with_bg(t.surface)).render(area, f.buffer());
}

}  // namespace plan_workbench_overlay
