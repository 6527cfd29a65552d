/*
 * Draws the open panel as a centred box over the session screen and records where the mouse can
 * hit it. Data runs one way through a draw: the visible rows are counted to size the box, the box
 * is split into header, body and footer, a builder turns rows into styled lines from a given
 * start, and a search picks the start that keeps the selected row in view. The lines finally shown
 * produce both the text and the click rectangles, so the two agree. Secrets are masked before
 * their text enters any line, whether the row is idle or being edited.
 */
#include "slash/panel_overlay.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/clickable.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "prompt/model_prompt.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/layout.hpp"
#include "termui/paragraph.hpp"

namespace panel_overlay {
namespace {

using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

// Box arithmetic is done in signed 64 bits so that a subtraction on a tiny terminal may go
// negative; this brings the result back to 0..65535, a negative one becoming 0.
std::uint16_t u16(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xffff)); }

// Column widths of one body line (value column, label column).
struct Columns {
  // Both are display columns, not bytes. The two-column marker in front of the label is not part
  // of either.
  std::size_t value = 0;
  std::size_t label = 0;
};

// Splits r columns (the body less the two-column marker, at least 12) into value, one space and
// label. The value gets more room as the row gains attention. With a body of 94, r is 92: an idle
// row gives the value 44 and the label 47, a selected one 53 and 38, an edited one 66 and 25. A
// row that cannot take focus gets 47 and 44.
Columns columns(std::int64_t body_w, bool focusable, bool selected, bool editing) {
  const std::int64_t r = std::max<std::int64_t>(body_w - 2, 12);
  std::int64_t v = 0;
  if (!focusable) {
    v = std::clamp<std::int64_t>(52 * r / 100, 16, 52);
    return {static_cast<std::size_t>(v), static_cast<std::size_t>(std::max<std::int64_t>(r - v - 1, 6))};
  }
  if (editing) {
    v = std::min(72 * r / 100, std::max<std::int64_t>(r - 6, 8));
  } else if (selected) {
    // Below 18 columns 58 percent would fall under ten (17 gives 9), so the width is held at 10
    // there. The idle case below does the same with 8 under 17 columns.
    v = body_w - 2 < 18
            ? 10
            : std::min({58 * r / 100, std::max<std::int64_t>(r - 8, 10), std::max<std::int64_t>(62 * r / 100, 10)});
  } else {
    v = body_w - 2 < 17 ? 8
                        : std::min({std::max<std::int64_t>(r / 2, 8), std::max<std::int64_t>(r - 6, 8), 48 * r / 100,
                                    std::int64_t{48}});
  }
  // On a narrow body nothing may be left for the label: r = 12 with a selected value of 10 leaves
  // 1. It still gets 4 columns, so the two widths together can then exceed r.
  const std::int64_t label = r - v - 1;
  return {static_cast<std::size_t>(v), static_cast<std::size_t>(label < 5 ? 4 : label)};
}

// Cuts label and value to their columns, then fills the middle so that the value ends at column r
// after `lead`. With r = 92, a label 10 wide and a value 6 wide get 76 spaces between them.
std::string row_text(std::string_view lead, std::string_view label, std::string_view value, Columns c, std::size_t r,
                     bool keep_value_end) {
  const std::string l = selection::truncate_to_display_width(label, c.label);
  // While a row is edited an overlong value loses its front instead of its end, because the cursor
  // sits at the end and must stay visible.
  const std::string v = keep_value_end && selection::str_display_width(value) > c.value
                            ? selection::truncate_head_to_display_width(value, c.value)
                            : selection::truncate_to_display_width(value, c.value);
  const std::size_t used = selection::str_display_width(l) + selection::str_display_width(v);
  // The test before the subtraction matters: both widths are unsigned, so r - used would wrap when
  // the texts are wider than r. At least one space always separates them.
  return std::string(lead) + l + std::string(used < r ? std::max<std::size_t>(r - used, 1) : 1, ' ') + v;
}

}  // namespace

// An empty buffer gives the bare cursor even for a secret. From the first character on, a secret
// shows the whole mask, whose width does not change as typing goes on.
std::string edit_text(const model::PanelEditState& edit) {
  if (edit.buffer.empty()) return "▌";
  return (edit.secret ? std::string(kSecretMask) : edit.buffer) + "▌";
}

// Cuts the finished row text into three spans and reverses only the middle one, the value; the
// cursor keeps the plain style. When row_text has shortened the value, the text no longer ends in
// the full edit text, the value cannot be located by its length, and the row stays one span.
Line edit_row_line(const std::string& text, const model::PanelEditState& edit, Style style) {
  const std::string tail = edit_text(edit);
  if (!edit.typing_replaces || edit.buffer.empty() || edit.secret || !text.ends_with(tail))
    return Line(Span(text, style));
  // Offsets are in bytes. For the buffer "abc" the tail is 6 bytes, 3 letters and a 3-byte cursor,
  // so the value starts 6 bytes before the end and the cursor 3.
  const std::size_t value_at = text.size() - tail.size();
  const std::size_t caret_at = text.size() - std::string_view("▌").size();
  return Line({Span(text.substr(0, value_at), style),
               Span(text.substr(value_at, caret_at - value_at), style.reversed()), Span(text.substr(caret_at), style)});
}

std::string shown_value(const model::PanelRow& row) {
  // Placeholders such as "(unset)" hold nothing secret and stay readable, and
  // so do the key names of the palette's own rows ("shortcut:keys").
  if (row.id.starts_with("shortcut:")) return row.value;
  // Both tests must hold: the row counts as secret by its id and hint, and its value would seed an
  // edit with some text. An empty seed means that nothing is stored, so the text is shown as it
  // is.
  if (model_prompt::panel_row_is_secret(row.id, row.hint) && !model_prompt::panel_edit_seed(row.value, "").empty())
    return std::string(kSecretMask);
  return row.value;
}

// Rebuilds the lines for each start it tries instead of sliding a fixed list, because the line
// count depends on the start: headings and blank lines come and go with the rows. The search ends
// at `p` at the latest, where the selected row is the first one built.
BodyLines fit_selected(std::size_t preferred, std::size_t p, std::size_t height,
                       const std::function<BodyLines(std::size_t start)>& build) {
  // A start beyond `p` would leave the selected row out of every build, so `preferred` is capped.
  std::size_t start = std::min(preferred, p);
  BodyLines out = build(start);
  // Not reached (0) means it lies below the lines built.
  while ((out.selected_end == 0 || out.selected_end > height) && start < p) out = build(++start);
  if (out.selected_end > height) {
    // Reached only with the start at `p`. For example, a heading and its row need 2 lines; with a
    // height of 1 the first line is dropped and the row itself remains.
    const std::size_t drop = out.selected_end - height;
    // A builder that keeps no row targets (the full-screen panel) leaves
    // row_of_line shorter than the lines.
    const auto drop_front = [drop](auto& v) {
      v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(drop, v.size())));
    };
    // Lines and row indices must lose the same number of entries from the front, or clicks would
    // land on the wrong rows.
    drop_front(out.lines);
    drop_front(out.row_of_line);
    out.selected_end = height;
  }
  return out;
}

void draw_panel_overlay(termui::Frame& f, model::AppModel& m) {
  const auto t = theme::theme();
  const std::string& loc = m.locale;
  const Rect area = f.area();
  const std::vector<std::size_t> visible = m.panel_visible_indices();
  const auto& rows = m.panel.rows;

  // Content lines: headings (a blank line before all but the first) and rows.
  std::size_t content = 0;
  {
    // Points into the group strings of `rows`, which do not change during the draw. Rows without a
    // group leave it alone, so a group that resumes after them gets no second heading.
    const std::string* last = nullptr;
    bool first_heading = true;
    for (std::size_t i : visible) {
      const std::string& g = rows[i].group;
      if (!g.empty() && (!last || *last != g)) {
        // Must count as `build` lays out: three rows in one group and two in the next make 1 + 3 +
        // 2 + 2 = 8 lines.
        content += first_heading ? 1 : 2;
        first_heading = false;
        last = &g;
      }
      ++content;
    }
    // An empty result still needs one line for the "no matching" text.
    content = std::max<std::size_t>(content, 1);
  }

  // Box size and place.
  const std::int64_t W = area.width, H = area.height;
  const std::int64_t hm = W >= 120 ? 8 : W >= 100 ? 6 : W >= 80 ? 4 : 2;
  const std::int64_t vm = H >= 40 ? 8 : H >= 30 ? 4 : 2;
  // A width of 100 gives min(94, 98, 96) = 94 columns and one of 200 stops at 96. The outer max
  // keeps the box at least one column wide.
  const std::int64_t w = std::max<std::int64_t>(
      std::min({std::max<std::int64_t>(W - hm, 0), std::max<std::int64_t>(W - 2, 1), std::int64_t{96}}), 1);
  // The 7 is two border lines, two header lines, two footer lines and one spare. With a height of
  // 40, 8 content lines make a box of 15, while 50 are held to 32 and scroll.
  const std::int64_t h =
      std::max<std::int64_t>(std::min({static_cast<std::int64_t>(content) + 7, std::max<std::int64_t>(90 * H / 100, 1),
                                       std::max<std::int64_t>(H - vm, 0), H}),
                             1);
  const Rect box{u16(area.x + (W - w) / 2), u16(area.y + (H - h) / 2), u16(w), u16(h)};

  // Frame with the title and the close chip.
  const Style surface = Style{}.with_bg(t.slot(1));
  // The box lies over an already drawn screen, so its cells are emptied before the frame goes on.
  termui::Clear{}.render(box, f.buffer());
  const std::string title(utf8::trim(m.panel.title));
  const std::string chip = model::t3(loc, " [关闭] ", " [x] ", " [閉じる] ");
  const bool hovered = m.hovered_target && m.hovered_target->kind == clickable::ClickTargetKind::PanelClose;
  termui::Block::bordered()
      .with_border_style(Style{}.with_fg(t.slot(4)).with_bg(t.slot(1)))
      .with_style(surface)
      .title(Line(Span(title.empty() ? model::t3(loc, " 设置 ", " Settings ", " 設定 ") : " " + title + " ",
                       Style{}.with_fg(t.slot(5)).bold())))
      .title(Line(Span(chip, clickable::chip_style(2, hovered, false))), termui::Alignment::Right)
      .render(box, f.buffer());
  const std::int64_t c = std::max<std::int64_t>(selection::str_display_width(utf8::trim(chip)), 3);
  // Covers the chip with its surrounding spaces and stops short of the right border. For "[x]", c
  // is 3: the rectangle starts 6 columns before the box's right edge and is 5 wide.
  m.panel_close_rect = model::Rect{u16(box.x + w - c - 3), box.y, u16(c + 2), 1};

  const Rect inside{u16(box.x + 1), u16(box.y + 1), u16(w - 2), u16(h - 2)};
  const auto parts = termui::split_rows(
      inside, {termui::Constraint::Length(2), termui::Constraint::Min(1), termui::Constraint::Length(2)});
  const Rect header = parts[0], body = parts[1], footer = parts[2];

  // Header: the filter and the subtitle.
  termui::Paragraph(
      {Line(Span(m.panel.typing_filter    ? " / " + m.panel.filter + "▌"
                 : m.panel.filter.empty() ? model::t3(loc, " / 搜索 ", " / to search ", " / 検索 ")
                                          : " / " + m.panel.filter,
                 Style{}.with_fg(t.slot(8)))),
       Line(Span(selection::truncate_to_display_width(m.panel.subtitle, inside.width), Style{}.with_fg(t.slot(7))))})
      .with_style(surface)
      .render(header, f.buffer());

  // Body.
  const std::int64_t B = body.width;
  // Has to stay the same formula as r in `columns`, since the column widths are shares of it.
  const std::size_t r = static_cast<std::size_t>(std::max<std::int64_t>(B - 2, 12));
  const auto sel_at = std::find(visible.begin(), visible.end(), m.panel.selected);
  // A position among the visible rows, whereas m.panel.selected is an index into all rows. When
  // the filter hides the selected row, 0 shows the list from its top.
  const std::size_t p = sel_at == visible.end() ? 0 : static_cast<std::size_t>(sel_at - visible.begin());
  const std::size_t body_h = body.height;
  // Lays out rows from `start` until the body is full. Heading state begins afresh on every call,
  // so a window that opens in the middle of a group still shows that group's heading, without a
  // blank line above it.
  const auto build = [&](std::size_t start) {
    BodyLines out;
    const std::string* last = nullptr;
    bool first_heading = true;
    // The height is checked before a row, not inside it, and one row can add a blank line, a
    // heading and itself. With a height of 10 and 9 lines built the result is 12 lines;
    // fit_selected and the loop over click targets allow for that.
    for (std::size_t pos = start; pos < visible.size() && out.lines.size() < body_h; ++pos) {
      const std::size_t i = visible[pos];
      const model::PanelRow& row = rows[i];
      if (!row.group.empty() && (!last || *last != row.group)) {
        if (!first_heading) {
          out.lines.emplace_back();
          // Lines that cannot be clicked get an empty entry, which keeps row_of_line in step with
          // the lines.
          out.row_of_line.emplace_back();
        }
        out.lines.emplace_back(Span("  " + row.group, Style{}.with_fg(t.slot(7)).bold()));
        out.row_of_line.emplace_back();
        first_heading = false;
        last = &row.group;
      }
      const bool focusable = model::AppModel::panel_row_is_focusable(row.kind);
      const bool editing = m.panel_edit && m.panel_edit->row_id == row.id;
      const bool selected = i == m.panel.selected;
      const Columns cols = columns(B, focusable, selected, editing);
      if (!focusable) {
        out.lines.emplace_back(
            Span(row_text("  ", row.label, shown_value(row), cols, r, false), Style{}.with_fg(t.slot(7))));
        out.row_of_line.emplace_back();
      } else {
        std::string value = shown_value(row);
        if (editing) {
          value = edit_text(*m.panel_edit);
        } else if (selected && row.kind != "edit" && row.kind != "cycle" && !utf8::trim(row.hint).empty()) {
          // On the selected row the hint takes the place of the value. Edit and cycle rows keep
          // their value, and so does a row whose hint is blank.
          value = std::string(utf8::trim(row.hint));
        }
        Style style = Style{}.with_fg(t.slot(5));
        if (editing) {
          style = style.with_bg(t.slot(2)).bold().underlined();
        } else if (selected) {
          style = style.with_bg(t.slot(2)).bold();
        }
        const std::string_view marker = editing ? "✎ " : selected ? "▸ " : "  ";
        const std::string text = row_text(marker, row.label, value, cols, r, editing);
        out.lines.push_back(editing ? edit_row_line(text, *m.panel_edit, style) : Line(Span(text, style)));
        out.row_of_line.emplace_back(i);
      }
      // Taken after the row's own line was added, so it is one past that line.
      if (selected) out.selected_end = out.lines.size();
    }
    return out;
  };
  // Puts the selected row near the middle: at position 20 in a body of 11 lines the window starts
  // at 15. This counts rows only, and fit_selected corrects for headings. With a body of 0 lines
  // the unsigned subtraction wraps to a huge number and the result is 0.
  const std::size_t preferred = p > (body_h - 1) / 2 ? p - (body_h - 1) / 2 : 0;
  BodyLines shown = visible.empty() ? BodyLines{} : fit_selected(preferred, p, body_h, build);
  if (visible.empty()) {
    shown.lines.emplace_back(
        Span(model::t3(loc, "  没有匹配的设置项", "  No matching settings", "  一致する設定がありません"),
             Style{}.with_fg(t.slot(8))));
  }
  // Rebuilt on every draw, so that no rectangle of an earlier scroll position or filter stays
  // clickable.
  m.panel_row_targets.clear();
  for (std::size_t k = 0; k < shown.lines.size() && k < body_h; ++k) {
    const auto i = k < shown.row_of_line.size() ? shown.row_of_line[k] : std::nullopt;
    if (i) m.panel_row_targets.emplace_back(model::Rect{body.x, u16(body.y + k), body.width, 1}, *i);
  }
  // The lines are moved out here, so the target loop, which reads their count, has to run first.
  termui::Paragraph(std::move(shown.lines)).with_style(surface).render(body, f.buffer());

  // Footer: the key legend or the edit hint.
  std::string text;
  // An open edit takes precedence over a filter, and a filter over the general key legend. Each
  // text holds one line break, matching the footer's two lines.
  if (m.panel_edit) {
    const model::PanelEditState& e = *m.panel_edit;
    // A secret's length is not shown either.
    const std::string n = e.secret ? std::string() : std::to_string(utf8::char_count(e.buffer));
    // Tests the same flags as edit_row_line, so the legend speaks of replacing when typing would
    // replace the value.
    const bool replacing = e.typing_replaces && !e.buffer.empty() && !e.secret;
    text =
        replacing
            ? model::t3(
                  loc, " 行内编辑 · " + e.label + "\n 输入即替换  ·  Backspace 修改  ·  Enter 确认  ·  Esc 取消",
                  " in-row · " + e.label + "\n typing replaces  ·  Backspace edits  ·  Enter confirm  ·  Esc cancel",
                  " 行内編集 · " + e.label + "\n 入力で置換  ·  Backspace 編集  ·  Enter 確定  ·  Esc 取消")
        : e.secret
            ? model::t3(loc, " 行内编辑 · " + e.label + "\n 直接输入/粘贴  ·  Enter 确认下一项  ·  Esc 取消",
                        " in-row · " + e.label + "\n type/paste  ·  Enter confirm  ·  Esc cancel",
                        " 行内編集 · " + e.label + "\n 入力/貼付  ·  Enter 確定  ·  Esc 取消")
            : model::t3(loc,
                        " 行内编辑 · " + e.label + " · " + n + " 字\n 直接输入/粘贴  ·  Enter 确认下一项  ·  Esc 取消",
                        " in-row · " + e.label + " · " + n + " chars\n type/paste  ·  Enter confirm  ·  Esc cancel",
                        " 行内編集 · " + e.label + " · " + n + " 文字\n 入力/貼付  ·  Enter 確定  ·  Esc 取消");
  } else if (m.panel.typing_filter || !m.panel.filter.empty()) {
    // Inside a filter the letters are text: only arrows and chords move.
    text = inside.width >= 64
               ? model::t3(loc, " 输入筛选  ·  ↑↓ 导航  ·  Enter 选择\n Backspace 删除  ·  Esc 清除筛选",
                           " type to filter  ·  ↑↓ navigate  ·  Enter select\n Backspace delete  ·  Esc clear filter",
                           " 入力で絞込  ·  ↑↓ 移動  ·  Enter 選択\n Backspace 削除  ·  Esc 絞込解除")
               : model::t3(loc, " 输入筛选  ·  ↑↓  ·  Enter\n Esc 清除筛选", " type to filter  ·  ↑↓  ·  Enter\n Esc clear filter",
                           " 入力で絞込  ·  ↑↓  ·  Enter\n Esc 絞込解除");
  } else {
    text =
        inside.width >= 64
            ? model::t3(
                  loc,
                  " ↑↓/j k 导航  ·  Enter 选择/编辑  ·  / 筛选\n Tab 下一项  ·  ←→ 切换可选值  ·  Esc 返回  ·  可点击",
                  " ↑↓/j k navigate  ·  Enter select/edit  ·  / filter\n Tab next  ·  ←→ cycle choices  ·  Esc back  · "
                  " clickable",
                  " ↑↓/j k 移動  ·  Enter 選択/編集  ·  / 絞込\n Tab 次  ·  ←→ 選択肢切替  ·  Esc 戻る  ·  クリック可")
            : model::t3(loc, " ↑↓ 导航  ·  Enter 确认操作\n / 筛选  ·  Esc 返回",
                        " ↑↓ navigate  ·  Enter confirm action\n / filter  ·  Esc back",
                        " ↑↓ 移動  ·  Enter 操作を確定\n / 絞込  ·  Esc 戻る");
    // The 2 allows for one heading and its blank line: with a body of 9 lines the note appears
    // from 8 visible rows on. It is appended to the legend's second line.
    if (visible.size() + 2 > body_h)
      text += model::t3(loc, " · ↑↓ 滚动查看全部", " · ↑↓ scroll for more", " · ↑↓ で全体を表示");
  }
  std::vector<Line> legend;
  for (std::string_view l : strings::split_lines(text))
    legend.emplace_back(Span(std::string(l), Style{}.with_fg(t.slot(8))));
  termui::Paragraph(std::move(legend))
      .with_style(surface)
      .with_alignment(termui::Alignment::Center)
      .render(footer, f.buffer());
}

}  // namespace panel_overlay
