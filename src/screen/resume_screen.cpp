/*
 * Paints the session picker in three bands: header, framed list and footer. The filtered indices
 * are taken once per draw; each entry's height is measured from them, a window around the
 * selection is chosen, and lines and click rectangles are then produced in one pass so that they
 * share row positions. Rectangles are stored in the model's home_item_rects, each with an index
 * into resume_items, not a position in the filtered list. The helpers before the drawing function
 * only turn model state into text.
 */
#include "screen/resume_screen.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "home/home_keys.hpp"
#include "home/resume_rows.hpp"
#include "home/resume_source_badge.hpp"
#include "model/model.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace resume_screen {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;
namespace colors = termui::colors;

const Style kWhite = Style{}.with_fg(colors::White);
const Style kGrey = Style{}.with_fg(colors::DarkGray);

// Previews that are only another tool's session file say nothing.
bool preview_hidden(std::string_view p) {
  // The .json test also demands that there be no space, so a bare "/tmp/a.json" is hidden while a
  // sentence such as "fix the keys in config.json" still shows.
  return p.find("/.cursor/") != std::string_view::npos || p.find("/.codeium/") != std::string_view::npos ||
         p.find("/.didi/sessions/") != std::string_view::npos ||
         (p.ends_with(".json") && p.find(' ') == std::string_view::npos);
}

// Caps at 65535, where a plain cast would wrap 65536 to 0 and move a rectangle to the top of the
// screen.
std::uint16_t sat(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 65535)); }

// Gives the title line first, then either the search line or the wrapped key hint, never both.
std::vector<Line> header(const model::AppModel& m, const std::string& own, std::uint16_t width) {
  const auto& loc = m.locale;
  std::string title = model::t3(loc, " 恢复会话", " Resume session", " セッション再開");
  if (!own.empty()) title += " · " + own;
  // f cycles the sources; the list holds every project's sessions either way.
  const std::string label = m.resume_source_filter.empty()
                                ? model::t3(loc, "全部来源  f", "All sources  f", "全ソース  f")
                                : selection::resume_source_badge(m.resume_source_filter) + "  f";
  // The extra 2 keeps the label off the right edge: at width 80, a 20-column title and a 14-column
  // label make used 36 and blanks 44, so the line ends at column 78. On a narrow screen the gap
  // stays at 2 and the label runs past the edge instead of touching the title.
  const std::size_t used = selection::str_display_width(title) + selection::str_display_width(label) + 2;
  const std::size_t blanks = std::max<std::size_t>(width > used ? width - used : 0, 2);
  Line first({Span(title, kWhite.bold()), Span(std::string(blanks, ' ')), Span(label, kGrey)});

  std::vector<Line> out{std::move(first)};
  // The search line outlives the typing: once the search is applied its text still filters the
  // list, so it stays in grey without the cursor mark.
  if (m.resume_search_active || !m.resume_search_text.empty()) {
    out.emplace_back(Span(" / " + m.resume_search_text + (m.resume_search_active ? "▌" : ""),
                          m.resume_search_active ? Style{}.with_fg(colors::Yellow) : kGrey));
  } else {
    // The hint takes the header's two free rows before anything is cut.
    const std::string hint =
        model::t3(loc, " 当前项目会话 · / 搜索 · Enter 打开 · Ctrl+P 换项目 · 外部 → 继续简报",
                  " this project · / search · enter open · Ctrl+P switch project · foreign → resume brief",
                  " このプロジェクト · / 検索 · Enter 開く · Ctrl+P で切替 · 外部 → 引継ぎ");
    for (std::string& row : selection::wrap_segments(hint, width, " ")) out.emplace_back(Span(std::move(row), kGrey));
  }
  return out;
}

// Names everything that narrows the list, in the order project, source, search, for example ` app
// · sessions · "fix" `. The search text is cut to 16 characters to leave the border room.
std::string frame_title(const model::AppModel& m, const std::string& own) {
  std::vector<std::string> parts;
  if (!own.empty()) parts.push_back(own);
  parts.push_back(m.resume_source_filter.empty() ? model::t3(m.locale, "会话", "sessions", "セッション")
                                                 : m.resume_source_filter);
  if (!m.resume_search_text.empty())
    parts.push_back("\"" + std::string(utf8::first_chars(m.resume_search_text, 16)) + "\"");
  std::string out = " ";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " · " : "") + parts[i];
  return out + " ";
}

// The order of the tests decides which cause is named. No items at all means loading or nothing
// found; items without a search text leave the source filter as the cause; otherwise the search is
// named, even if a source filter is set too.
std::vector<Line> empty_state(const model::AppModel& m) {
  const auto& loc = m.locale;
  if (m.resume_items.empty())
    return {Line(Span(model::t3(loc, "  加载中… 或未找到会话", "  Loading… or no sessions found",
                                "  読み込み中… またはセッションなし"),
                      kGrey)),
            Line{},
            Line(Span(model::t3(loc, "  esc 返回 · 从主页新建会话", "  esc back · start New session from home",
                                "  esc 戻る · ホームで新規セッション"),
                      kGrey))};
  if (m.resume_search_text.empty())
    return {Line(Span(model::t3(loc, "  当前筛选无会话 · 按 f 切换", "  No sessions for this filter · press f to cycle",
                                "  このフィルタにセッションなし · f で切替"),
                      kGrey))};
  return {Line(Span(model::t3(loc, "  无搜索结果 · 编辑 / 或 esc 清空", "  No match for search · edit / or esc clear",
                              "  一致なし · / を編集するか esc で解除"),
                    kGrey))};
}

std::string footer_hint(const model::AppModel& m) {
  if (m.resume_search_active)
    return model::t3(m.locale, "  输入筛选 · ↑↓ 导航 · Enter 应用 · esc 取消搜索",
                     "  type to filter · ↑↓ nav · enter apply · esc cancel search",
                     "  入力で絞込 · ↑↓ 移動 · Enter 適用 · esc 検索取消");
  return model::t3(m.locale, "  ↑↓ 导航 · 键入筛选 · / 或 Ctrl+/ · f 筛选 · Del 删除 · Enter 打开 · esc",
                   "  ↑↓ nav · type to filter · / or Ctrl+/ · f filter · Del delete · enter · esc",
                   "  ↑↓ 移動 · 入力で絞込 · / または Ctrl+/ · f 絞込 · Del 削除 · Enter · esc");
}

}  // namespace

void draw(termui::Frame& f, model::AppModel& m) {
  const termui::Rect area = f.area();
  termui::Clear{}.render(area, f.buffer());
  // Must be cleared before any return to the list code: an empty list adds no rectangles, and
  // those of the previous frame would point at rows that are gone.
  m.home_item_rects.clear();
  // Three header rows hold the title and two hint rows; the two footer rows hold the key hint and
  // one status or question line.
  const auto bands = termui::split_rows(
      area, {termui::Constraint::Length(3), termui::Constraint::Min(6), termui::Constraint::Length(2)});
  const std::string own = selection::resume_own_project(m.cwd);
  termui::Paragraph(header(m, own, area.width)).render(bands[0], f.buffer());

  const auto shown = m.filtered_resume_item_indices();
  const termui::Rect list = bands[1];
  // False when the list is empty or the filter has left the selection beyond its end; the frame is
  // then grey, as no row is highlighted.
  const bool any = m.resume_selected < shown.size();
  const termui::Block frame = termui::Block::bordered()
                                  .with_border_style(Style{}.with_fg(any ? colors::Yellow : colors::DarkGray))
                                  .title(Line(frame_title(m, own)));
  const termui::Rect inner = frame.inner(list);
  frame.render(list, f.buffer());

  std::vector<Line> lines;
  if (shown.empty()) {
    lines = empty_state(m);
  } else {
    const std::uint16_t width = inner.width;
    // Raised to 1 so the scroll arithmetic works with a non-zero height. Clicks are still tested
    // against the real inner.height, which may be 0.
    const std::uint16_t height = std::max<std::uint16_t>(inner.height, 1);
    std::vector<std::string> groups;
    std::vector<std::uint16_t> heights;
    for (std::size_t p = 0; p < shown.size(); ++p) {
      const model::ResumeItem& it = m.resume_items[shown[p]];
      groups.push_back(selection::resume_group_label(it.project, own));
      // An entry takes one row for its title, one more for a preview, and one for the group line
      // where its group differs from the entry above. The first entry of a group with a preview
      // thus counts 3.
      std::uint16_t h = selection::format_resume_preview_line(it.preview, 48) ? 2 : 1;
      if (p == 0 || groups[p] != groups[p - 1]) ++h;
      heights.push_back(h);
    }
    // Clamped for scrolling only. The highlight compares with the raw resume_selected, so a
    // selection beyond the list marks no row.
    const std::size_t selected = std::min(m.resume_selected, shown.size() - 1);
    // The first painted row always gets its group line, so the window counts
    // it too; it moves down until the selected row is whole.
    const auto painted_height = [&](std::size_t p, std::size_t first) {
      // An entry in the middle of its group has no group line in heights, so it grows by one when
      // it opens the window: 2 becomes 3.
      std::uint16_t h = heights[p];
      if (p == first && p > 0 && groups[p] == groups[p - 1]) ++h;
      return h;
    };
    // Returns one past the last entry that fits whole. The entry at first is taken even if it is
    // taller than the window, so the range is never empty. With height 5 and entries of 3, 2 and 2
    // rows, the sums 3 and 5 fit and the end is first + 2.
    const auto window_end = [&](std::size_t first) {
      std::uint32_t sum = 0;
      std::size_t end = first;
      while (end < shown.size()) {
        const std::uint32_t next = sum + painted_height(end, first);
        if (end > first && next > height) break;
        sum = next;
        ++end;
        if (sum >= height) break;
      }
      return end;
    };
    // This start is worked out from the plain heights, without the repeated group line, so the
    // loop after it moves on where that line pushes the selection out. It stops at the selected
    // entry at the latest, since a window holds at least its first entry.
    std::size_t first = selection::resume_list_scroll_start(heights, selected, height);
    while (first < selected && window_end(first) <= selected) ++first;
    const std::size_t end = window_end(first);

    std::uint32_t used = 0;  // lines added so far
    std::string group;
    for (std::size_t p = first; p < end; ++p) {
      const model::ResumeItem& it = m.resume_items[shown[p]];
      if (p == first || groups[p] != group) {
        group = groups[p];
        // One column goes to the leading space and one stays free at the right; a width of 2 or
        // less leaves no room for the name.
        const std::size_t room = width > 2 ? width - 2 : 0;
        lines.emplace_back(Span(" " + selection::truncate_to_display_width(group, room), kGrey.bold()));
        ++used;
      }
      const bool on = p == m.resume_selected;
      // A session without a source is treated as the program's own, which also gives it the green
      // colour below.
      const std::string source = it.source.empty() ? std::string("quorle") : it.source;
      const auto row = selection::format_resume_list_row_with_ctx(on ? "▸ " : "  ", "> " + it.title, source, it.ctx,
                                                                  it.when, width);
      // The selection's colour wins over the source's; the source is compared in lower case so its
      // spelling does not matter.
      const termui::Color right = on                                       ? colors::Cyan
                                  : utf8::ascii_lower(source) == "quorle" ? colors::Green
                                                                           : colors::DarkGray;
      lines.emplace_back(std::vector<Span>{Span(row.left, on ? Style{}.with_fg(colors::Yellow).bold() : kWhite),
                                           Span(std::string(row.gap, ' ')), Span(row.right, Style{}.with_fg(right))});
      // Taken after the group line and before the title is counted, so the rectangle starts at the
      // title and the group line is not clickable.
      const std::uint32_t row_y = used;
      ++used;
      std::uint16_t rows = 1;
      if (!preview_hidden(it.preview)) {
        if (auto preview = selection::format_resume_preview_line(it.preview, width)) {
          lines.emplace_back(Span(std::move(*preview), kGrey));
          ++used;
          rows = 2;
        }
      }
      // Only lines inside the frame can be clicked.
      if (row_y >= inner.height) break;
      // A preview below the frame's last row is left out of the rectangle: with inner.height 5 and
      // the title on row 4, rows drops from 2 to 1. The break before this keeps the subtraction
      // above zero.
      rows = static_cast<std::uint16_t>(std::min<std::uint32_t>(rows, inner.height - row_y));
      m.home_item_rects.emplace_back(
          termui::Rect{inner.x, sat(inner.y + row_y), std::max<std::uint16_t>(inner.width, 1), rows}, shown[p]);
    }
  }
  termui::Paragraph(std::move(lines)).render(inner, f.buffer());

  std::vector<Line> footer{Line(Span(footer_hint(m), kGrey))};
  // An armed deletion asks its question here for as long as it is armed,
  // whatever else set the status, the name cut so the keys stay in view.
  if (const auto name = home_keys::armed_delete_name(m)) {
    // Measures the question with an empty name plus the two-space indent; the name gets the rest.
    // In an 80-column band with a 30-column question, room is 48. It is at least 1, however narrow
    // the band.
    const std::size_t fixed = 2 + selection::str_display_width(home_keys::delete_prompt(""));
    const std::size_t room = bands[2].width > fixed ? bands[2].width - fixed : 1;
    footer.emplace_back(Span("  " + home_keys::delete_prompt(selection::truncate_to_display_width(*name, room)),
                             Style{}.with_fg(colors::Yellow).bold()));
  } else if (m.status != selection::kResumePickerStatus) {
    // The picker's own answers (a refused or cancelled deletion) show here.
    footer.emplace_back(Span("  " + m.status, Style{}.with_fg(colors::Gray)));
  }
  termui::Paragraph(std::move(footer)).render(bands[2], f.buffer());
}

}  // namespace resume_screen
