/*
 * Paints the prompt dock and maps mouse cells back to draft characters. An empty draft shows a
 * placeholder, a draft that has the keys shows its wrapped rows, and a draft whose keys went to
 * the journal or the request box shrinks to one line. For the wrapped rows, painting, caret and
 * mouse hits each recompute the same plan from the width and the row budget, so these inputs must
 * agree between them. Painting also stores the dock, route title and chip rectangles in the model.
 */
#include "screen/prompt_dock.hpp"

#include <algorithm>
#include <chrono>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "input/request_focus.hpp"
#include "model/model.hpp"
#include "screen/header_format.hpp"
#include "screen/session_chrome.hpp"
#include "termui/block.hpp"
#include "termui/clear.hpp"
#include "termui/paragraph.hpp"

namespace prompt_dock {
namespace {

using termui::Line;
using termui::Span;
using termui::Style;

// Both glyphs, "❯ " and "! ", and the blanks on continuation rows take two columns, so one
// constant serves every row. The caret and the mouse mapping depend on that.
constexpr std::size_t kTextCol0 = 5;  // left chrome (3) and the glyph (2)
constexpr std::string_view kImageOpen = "[Image #";

enum class Lang : std::uint8_t { Zh, Ja, En };

// The dock picks its texts by prefix and falls back to English, unlike t3.
Lang dock_lang(std::string_view locale) {
  if (locale.starts_with("zh")) return Lang::Zh;
  if (locale.starts_with("ja")) return Lang::Ja;
  return Lang::En;
}

// English comes before Japanese in the parameters because Japanese may be left out; an empty
// Japanese text falls back to the English one.
std::string_view pick(Lang l, std::string_view zh, std::string_view en, std::string_view ja = {}) {
  if (l == Lang::Zh) return zh;
  if (l == Lang::Ja && !ja.empty()) return ja;
  return en;
}

// Subtraction that stops at zero. The sizes are unsigned, so in a tiny dock a plain difference
// would wrap round to a huge number.
std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

bool box_has_keys(const model::AppModel& m) { return m.pending_permission && m.permission_has_keys; }

std::string_view keys_on_box_text(Lang l) {
  return pick(l, "按键进入上方的请求 · Ctrl+p 回到这里", "keys go to the request above · Ctrl+p back here",
              "キーは上のリクエストへ · Ctrl+p でここへ戻る");
}

// Geometry of the rows mode, shared by painting, the caret and mouse hits.
struct RowsPlan {
  // The viewport already has its height reduced for the markers; the fields below say how its rows
  // are laid out inside the budget.
  model_prompt::PromptViewport v;
  std::size_t rows = 0;  // R, at least 1
  // This and the next field are 1 when a "… +n" marker takes a row on that side, not the number of
  // hidden rows.
  std::size_t above = 0;
  std::size_t below = 0;
  // One empty row above a short draft, used only when no marker stands there.
  std::size_t pad = 0;
  std::size_t shown = 0;  // S'
  std::size_t skip = 0;   // k
};

RowsPlan plan_rows(const model::AppModel& m, std::uint16_t width, std::size_t budget) {
  RowsPlan p;
  p.v = prompt_viewport_for_content_rows(m, width, static_cast<std::uint16_t>(std::min<std::size_t>(budget, 0xffff)));
  p.rows = std::max<std::size_t>(p.v.rows.size(), 1);
  p.above = p.v.rows_above > 0 ? 1 : 0;
  p.below = p.v.rows_below > 0 ? 1 : 0;
  // The empty row is added only if another row stays free after it. Two rows without markers get
  // it in a budget of 5 (2 + 0 + 1 < 5) but not in a budget of 3.
  p.pad = (p.above == 0 && p.rows <= 3 && p.rows + p.below + 1 < budget) ? 1 : 0;
  const std::size_t s0 = sub0(budget, p.pad);
  // The upper marker is charged only while it leaves a row for the draft, and the lower one after
  // it. With a budget of 6, both markers and no empty row, 4 rows remain.
  std::size_t s = sub0(s0, std::min(p.above, sub0(s0, 1)));
  s = std::max<std::size_t>(sub0(s, p.below), 1);
  p.shown = std::max<std::size_t>(std::min(s, p.rows), 1);
  // If the rows still do not fit, the leading ones are skipped just far enough to show the caret.
  // With 5 rows, 3 shown and the caret on row 4, the skip is 2 and rows 2 to 4 appear.
  if (p.rows > p.shown) {
    const std::size_t caret = std::min(p.v.cursor_row, p.rows - 1);
    p.skip = std::min(sub0(caret + 1, p.shown), p.rows - p.shown);
  }
  return p;
}

Style chip_mark_style(const theme::Theme& t) { return Style{}.with_fg(t.slot(15)).with_bg(t.slot(19)).bold(); }

// Complete "[Image #…]" tokens in the chip style, the rest in `base`.
void push_marked(std::vector<Span>& out, std::string_view text, Style base, Style chip) {
  // "see [Image #2] ok" becomes three spans, with only the middle one in the chip style. A token
  // without its closing bracket ends the loop and is drawn as plain text, which also happens to a
  // token that wrapping or a selection edge has cut in two.
  while (!text.empty()) {
    const std::size_t open = text.find(kImageOpen);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(']', open);
    if (close == std::string_view::npos) break;
    if (open > 0) out.emplace_back(std::string(text.substr(0, open)), base);
    out.emplace_back(std::string(text.substr(open, close + 1 - open)), chip);
    text.remove_prefix(close + 1);
  }
  if (!text.empty()) out.emplace_back(std::string(text), base);
}

// The prompt selection as a character range [ss, se) of the draft.
std::optional<std::pair<std::size_t, std::size_t>> selected_range(const model::AppModel& m) {
  const selection::TextSelection& s = m.prompt_selection;
  if (!s.dragging && !s.finished) return std::nullopt;
  // The line numbers only decide which end comes first; the columns alone are returned, as
  // character offsets into the whole draft.
  const bool anchor_first = std::pair(s.anchor_line, s.anchor_col) <= std::pair(s.head_line, s.head_col);
  const std::uint64_t a = anchor_first ? s.anchor_col : s.head_col;
  const std::uint64_t b = anchor_first ? s.head_col : s.anchor_col;
  return std::pair<std::size_t, std::size_t>(a, b);
}

// `s` and `e` are the row's character range in the draft, while `text` is that row's own text. The
// selection is therefore cut to the row and then shifted to start at the row's beginning.
Line draft_row(const model::AppModel& m, const theme::Theme& t, std::string_view text, std::size_t s, std::size_t e,
               bool first_row, const Style& glyph_style, std::string_view glyph) {
  Line line;
  line.push(prompt_left_chrome(true, m.shell_mode));
  if (first_row) {
    line.push(Span(std::string(glyph), glyph_style));
  } else {
    line.push(Span("  ", Style{}.with_fg(t.slot(8))));
  }
  const Style base = Style{}.with_fg(t.slot(5));
  const Style marked = chip_mark_style(t);
  std::vector<Span> spans;
  const auto sel = selected_range(m);
  // For a selection of [3, 9) and a row covering [5, 12), this gives 5 and 9, so the row's first
  // four characters are marked. A selection that misses the row leaves lo equal to hi and takes
  // the plain branch.
  const std::size_t lo = sel ? std::max(sel->first, s) : 0;
  const std::size_t hi = sel ? std::min(std::max(sel->second, s), e) : 0;
  if (sel && lo < hi) {
    // Offsets count characters but substr counts bytes, so they are first limited to the length of
    // the row's text and then converted. Skipping the conversion could split a multibyte
    // character.
    const std::size_t len = utf8::char_count(text);
    const std::size_t a = std::min(lo - s, len);
    const std::size_t b = std::min(hi - s, len);
    const std::size_t mid = std::max(a, b);
    const std::size_t off_a = utf8::byte_offset(text, a);
    const std::size_t off_m = utf8::byte_offset(text, mid);
    push_marked(spans, text.substr(0, off_a), base, marked);
    if (off_m > off_a) spans.emplace_back(std::string(text.substr(off_a, off_m - off_a)), marked);
    push_marked(spans, text.substr(off_m), base, marked);
    if (spans.empty()) spans.emplace_back("", base);
  } else {
    push_marked(spans, text, base, marked);
  }
  if (spans.empty()) spans.emplace_back("", base);
  for (Span& sp : spans) line.push(std::move(sp));
  return line;
}

// The waiting request is tested before shell mode and journal focus, since it decides where the
// keys go. The result is filled up to `budget` lines.
std::vector<Line> placeholder_lines(const model::AppModel& m, const theme::Theme& t, std::uint16_t width,
                                    std::size_t inner, std::size_t budget, const Style& glyph_style,
                                    std::string_view glyph, bool blink) {
  const Lang l = dock_lang(m.locale);
  std::string_view text;
  if (m.pending_permission && request_focus::keys_now(m) == request_focus::Keys::Prompt) {
    text = pick(l, "输入进入这里 · Tab 回答上方的请求", "typing goes here · Tab answers the request above",
                "入力はここへ · Tab で上のリクエストに回答");
  } else if (m.pending_permission && !m.permission_has_keys) {
    // Tab does not turn yet: the box has only just come up, or something is open.
    text = pick(l, "输入进入这里 · 上方有请求等待", "typing goes here · a request waits above",
                "入力はここへ · 上でリクエストが待機中");
  } else if (m.pending_permission) {
    // The request's surface has the keys and the pastes until it is answered.
    text = keys_on_box_text(l);
  } else if (m.shell_mode) {
    text = pick(l, "shell 命令 · Enter 执行 · Esc 退出", "shell command · Enter run · Esc exit",
                "shell コマンド · Enter 実行 · Esc 終了");
  } else if (m.journal_focus) {
    text = pick(l, "点击返回输入…", "type to return…", "クリックで入力へ…");
  } else {
    text = pick(l, "写点什么，或输入 / 命令 · ! shell · 粘贴路径/图片",
                "Build anything · / commands · ! shell · paste path or image",
                "入力するか / でコマンド · ! shell · 画像ペースト可");
  }
  Line line;
  line.push(prompt_left_chrome(!m.journal_focus && !box_has_keys(m), m.shell_mode));
  line.push(Span(std::string(glyph), glyph_style));
  if (blink) line.push(Span("▌", Style{}.with_fg(t.slot(5))));
  // A narrow dock ends the hint with "…" where the draft would wrap, rather
  // than clipping a word against the border.
  const std::size_t room = sub0(prompt_content_wrap_width(width), blink ? 1 : 0);
  line.push(Span(selection::truncate_to_display_width(text, room), Style{}.with_fg(t.slot(8))));

  std::vector<Line> lines;
  // The hint moves down one row once there are three inner rows. The caret code in
  // paint_prompt_dock uses the same limit, so the two must change together.
  if (inner >= 3) lines.emplace_back();
  lines.push_back(std::move(line));
  while (lines.size() < budget) lines.emplace_back();
  return lines;
}

// Lays out the plan from top to bottom: empty row, upper marker, draft rows, lower marker. The
// result has exactly `budget` lines.
std::vector<Line> rows_lines(const model::AppModel& m, const theme::Theme& t, std::uint16_t width, std::size_t budget,
                             const Style& glyph_style, std::string_view glyph) {
  const RowsPlan p = plan_rows(m, width, budget);
  const Style faint = Style{}.with_fg(t.slot(8));
  std::vector<Line> lines;
  if (p.pad == 1) lines.emplace_back();
  if (p.above == 1 && lines.size() < budget)
    lines.emplace_back(Span("    … +" + std::to_string(p.v.rows_above) + " above · ↑/PgUp", faint));
  for (std::size_t i = p.skip, n = 0; i < p.v.rows.size() && n < p.shown; ++i, ++n) {
    // Stops one line early when a lower marker is due, so that the marker still finds a row.
    if (lines.size() >= budget || (p.below == 1 && lines.size() + 1 >= budget)) break;
    const auto [s, e] = p.v.row_ranges[i];
    // The glyph belongs to the first row of the draft, not of the window. Once rows are hidden
    // above, every visible row gets blanks in its place.
    lines.push_back(draft_row(m, t, p.v.rows[i], s, e, i == 0 && p.v.rows_above == 0, glyph_style, glyph));
  }
  if (p.below == 1 && lines.size() < budget)
    lines.emplace_back(Span("    … +" + std::to_string(p.v.rows_below) + " below · ↓/PgDn", faint));
  if (lines.empty()) {
    Line l;
    l.push(prompt_left_chrome(true, m.shell_mode));
    l.push(Span(std::string(glyph), glyph_style));
    l.push(Span("", Style{}.with_fg(t.slot(5))));
    lines.push_back(std::move(l));
  }
  while (lines.size() < budget) lines.emplace_back();
  lines.resize(budget);
  return lines;
}

// The single line shown while the keys are elsewhere: the start of the draft, then " …+n" for the
// n wrapped rows that follow. A draft wrapped to 4 rows ends in " …+3".
std::vector<Line> collapsed_lines(const model::AppModel& m, const theme::Theme& t, std::uint16_t width,
                                  const Style& glyph_style, std::string_view glyph, bool blink, const Style& draft_style) {
  const std::size_t wrap = prompt_content_wrap_width(width);
  const model_prompt::PromptViewport v = m.compute_prompt_viewport(wrap, 999);
  const std::size_t n = v.total_rows;
  const std::string_view first_row = v.rows.empty() ? std::string_view() : std::string_view(v.rows.front());
  std::string_view first_line = std::string_view(m.input).substr(0, m.input.find('\n'));
  if (first_line.ends_with('\r')) first_line.remove_suffix(1);
  // Takes the shorter of the first typed line and the first wrapped row, so the text stops at a
  // newline as well as at the wrap.
  const std::string_view text = utf8::char_count(first_line) <= utf8::char_count(first_row) ? first_line : first_row;
  // A draft of several rows gives up 6 columns for the counter. At a wrap width of 72 the text may
  // take 66, and text that fills those is cut again to 62 below.
  const std::size_t budget = std::max<std::size_t>(n < 2 ? wrap : sub0(wrap, 6), 8);
  std::string shown = selection::truncate_to_display_width(text, budget);

  Line line;
  line.push(prompt_left_chrome(false, m.shell_mode));
  line.push(Span(std::string(glyph), glyph_style));
  if (n > 1 && selection::str_display_width(shown) >= budget)
    shown = selection::truncate_to_display_width(text, sub0(budget, 4));
  line.push(Span(std::move(shown), draft_style));
  if (n > 1) line.push(Span(" …+" + std::to_string(n - 1), Style{}.with_fg(t.slot(8))));
  if (blink) line.push(Span("▌", Style{}.with_fg(t.slot(5))));
  return {line};
}

// The first condition that holds supplies the hint, so the order is a ranking: a selection hides
// the clipboard hint, and multiline mode hides the hints for a running turn. Without a result the
// border stays plain.
std::optional<Line> top_hint(const model::AppModel& m, const theme::Theme& t) {
  const Lang l = dock_lang(m.locale);
  const Style on_bg = Style{}.with_bg(t.slot(0));
  // Over a draft kept while the box has the keys: where they went.
  if (box_has_keys(m) && !m.input.empty())
    return Line(Span(" " + std::string(keys_on_box_text(l)) + " ", on_bg.with_fg(t.slot(8))));
  // While a request waits no hint here may promise what the prompt would do
  // with keys the box may take.
  if (m.pending_permission) return std::nullopt;
  if (m.prompt_selection.dragging || m.prompt_selection.finished) {
    return Line(Span(
        std::string(pick(l, " 已选 · Ctrl+Y 复制 · 松手也可复制 ", " selected · Ctrl+Y copy · release also copies ")),
        on_bg.with_fg(t.slot(11))));
  }
  const Style faint = on_bg.with_fg(t.slot(8));
  if (m.clipboard_image_cached && m.input.empty()) {
    return Line(Span(std::string(pick(l, " 剪贴板有图片 · Ctrl+V 粘贴 ", " Image in clipboard · Ctrl+V to paste ",
                                      " クリップボードに画像 · Ctrl+V ")),
                     faint));
  }
  if (m.multiline) {
    return Line(Span(
        std::string(pick(l, " 多行 · Enter 换行 · Alt+Enter 发送 ", " multiline · Enter ↵ · Alt+Enter send ")), faint));
  }
  if (m.running && m.input.empty()) {
    if (m.prompt_queue.empty()) {
      return Line(Span(std::string(pick(l, " Esc/Ctrl+C 中断 · 输入后 Enter 排队 ",
                                        " Esc/Ctrl+C interrupt · type then Enter to queue ")),
                       faint));
    }
    return Line(Span(std::string(pick(l, " Enter 排队 · Alt+I 立即发送 ", " Enter queues · Alt+I send now ")), faint));
  }
  return std::nullopt;
}

// With the dashboard open the draft goes to the selected row's target, not
// to the session the dock sends to otherwise: the top border says where, at
// every width (the target before the key when both do not fit).
std::optional<Line> destination_hint(const model::AppModel& m, const theme::Theme& t, std::uint16_t width) {
  if (!m.dashboard_open || m.screen != Screen::Session) return std::nullopt;
  const Lang l = dock_lang(m.locale);
  const std::string_view key = m.input.empty() ? pick(l, "输入后 Enter", "type, then Enter")
                               : m.multiline   ? std::string_view("Alt+Enter")
                                               : std::string_view("Enter");
  const std::string target = m.dashboard_compose_target_label();
  const auto row = m.selected_dashboard_entry();
  // A selected row of any kind but Primary gets the other colour, to make a different destination
  // stand out. With no row selected the usual colour stays.
  const bool elsewhere = row && row->kind != model_tasks::DashboardEntryKind::Primary;
  const Style style = Style{}.with_bg(t.slot(0)).with_fg(t.slot(elsewhere ? 13 : 8)).bold();
  const std::size_t room = sub0(width, 4);  // the corners and a cell of border each side
  std::string text = " " + std::string(key) + " → " + target + " ";
  // The shorter form spends 4 columns on the arrow and its blanks. In a dock 30 wide the room is
  // 26, so the target keeps up to 22.
  if (selection::str_display_width(text) > room)
    text = " → " + selection::truncate_to_display_width(target, sub0(room, 4)) + " ";
  return Line(Span(std::move(text), style));
}

// The route title's columns on the bottom border and one rectangle per chip.
void record_route_geometry(model::AppModel& m, termui::Rect area, const Line& title,
                           const std::vector<session_chrome::ComposerRouteChip>& chips) {
  // Old rectangles are dropped before the early returns, so a dock too small for a title keeps no
  // clickable area from a previous paint.
  m.route_title_rect.reset();
  m.composer_chip_hits.clear();
  const std::size_t tw = selection::str_display_width(utf8::trim(title.text()));
  const std::size_t x = area.x;
  const std::size_t w = area.width;
  const std::size_t bottom = std::size_t{area.y} + area.height - 1;
  if (area.height == 0 || w < 4) return;
  // The right-aligned title ends with one blank cell before the corner. At x 0, width 40 and a
  // trimmed title of 10 columns it starts at 28 and ends at 37. A title too long for the border
  // starts at column 2 and its visible width is cut.
  const std::size_t xs = std::max(sub0(x + w - 2, tw), x + 2);
  const std::size_t vw = std::min(tw, sub0(x + w - 1, xs));
  if (tw == 0 || vw == 0) return;
  auto rect = [](std::size_t rx, std::size_t ry, std::size_t rw) {
    return termui::Rect::clamped(static_cast<std::uint16_t>(std::min<std::size_t>(rx, 0xffff)),
                                 static_cast<std::uint16_t>(std::min<std::size_t>(ry, 0xffff)),
                                 static_cast<std::uint16_t>(std::min<std::size_t>(rw, 0xffff)), 1);
  };
  m.route_title_rect = rect(xs, bottom, vw);
  // Walks the chips along the title, assuming one column between labels. From 28, labels of 4 and
  // 5 columns cover 28 to 31 and 33 to 37. The last visible chip is cut at the title's end, and
  // chips beyond it get no rectangle.
  std::size_t xi = xs;
  for (const session_chrome::ComposerRouteChip& chip : chips) {
    const std::size_t wi = selection::str_display_width(chip.label);
    if (wi == 0 || xi >= xs + vw) break;
    m.composer_chip_hits.emplace_back(rect(xi, bottom, std::max<std::size_t>(std::min(wi, xs + vw - xi), 1)),
                                      chip.kind);
    xi += wi + 1;
  }
}

}  // namespace

// The 8 columns are the two borders, the 5 before the text and one spare, where the caret stands
// after a full row. The lower bound of 8 holds even if the dock is narrower than that needs.
std::size_t prompt_content_wrap_width(std::uint16_t width) { return std::max<std::size_t>(sub0(width, 8), 8); }

Span prompt_left_chrome(bool focused, bool shell) {
  if (!focused) return Span("   ");
  const theme::Theme t = theme::theme();
  return Span("┃  ", Style{}.with_fg(t.slot(shell ? 13 : 4)));
}

std::size_t prompt_text_col0(bool /*shell*/, bool /*first_row*/) { return kTextCol0; }

// A marker takes a row from the draft, and fewer rows can bring up another marker, so the height
// is searched for until both agree.
model_prompt::PromptViewport prompt_viewport_for_content_rows(const model::AppModel& m, std::uint16_t width,
                                                              std::uint16_t budget) {
  const std::size_t wrap = prompt_content_wrap_width(width);
  const std::size_t g = std::max<std::size_t>(budget, 1);
  if (budget > 2) {
    std::size_t r = g;
    // The marker count only grows as the window shrinks, so this settles;
    // the bound is a guard.
    for (int round = 0; round < 8; ++round) {
      model_prompt::PromptViewport v = m.compute_prompt_viewport(wrap, r);
      const std::size_t markers = (v.rows_above > 0 ? 1 : 0) + (v.rows_below > 0 ? 1 : 0);
      // With a budget of 6 and rows hidden on both sides, the first round lowers the height to 4.
      // The next round finds 4 plus 2 markers and returns.
      const std::size_t next = markers < g ? g - markers : 1;
      if (next == r) return v;
      r = next;
    }
    return m.compute_prompt_viewport(wrap, r);
  }
  // One or two rows are too few for that search. A draft that fits is shown whole; otherwise one
  // row is taken and at most one marker count is kept.
  if (m.compute_prompt_viewport(wrap, 10000).total_rows <= g) return m.compute_prompt_viewport(wrap, g);
  model_prompt::PromptViewport v = m.compute_prompt_viewport(wrap, 1);
  if (v.rows_above > 0 && v.rows_below > 0) {
    if (v.cursor_row > 0) {
      v.rows_above = 0;
    } else {
      v.rows_below = 0;
    }
  }
  return v;
}

void paint_prompt_dock(termui::Frame& f, model::AppModel& m, termui::Rect area, bool narrow) {
  const theme::Theme t = theme::theme();
  const Style on_bg = Style{}.with_bg(t.slot(0));
  f.render_widget(termui::Clear{}, area);
  f.buffer().set_style(area, on_bg);
  m.prompt_rect = area;

  const std::size_t inner = sub0(area.height, 2);
  // A dock without inner rows still plans for one, so the layout code never gets a budget of zero.
  const std::size_t budget = std::max<std::size_t>(inner, 1);
  // The journal or the request box has the keys: the dock looks unfocused,
  // and a draft kept for later is dimmed while the box has them.
  const bool box = box_has_keys(m);
  const bool away = m.journal_focus || box;
  const Style border = on_bg.with_fg(t.slot(away ? 3 : 4));
  const std::string_view glyph = m.shell_mode ? "! " : "❯ ";
  const Style glyph_style = Style{}.with_fg(t.slot(m.shell_mode ? 13 : away ? 8 : 5));
  // The drawn caret block appears only while the journal has the focus; the terminal's own cursor
  // serves when the draft has the keys.
  const bool blink = m.journal_focus && !box && m.cursor_visible();

  std::vector<Line> content;
  if (m.input.empty()) {
    content = placeholder_lines(m, t, area.width, inner, budget, glyph_style, glyph, blink);
  } else if (!away) {
    content = rows_lines(m, t, area.width, budget, glyph_style, glyph);
  } else {
    content = collapsed_lines(m, t, area.width, glyph_style, glyph, blink, Style{}.with_fg(t.slot(box ? 8 : 5)));
  }

  const std::string fallback = header_format::display_primary_model(m.route, narrow ? 16 : 28);
  const std::vector<session_chrome::ComposerRouteChip> chips = session_chrome::composer_route_chips(m, fallback);
  const Line title = session_chrome::composer_route_title(m, fallback);
  // The title and chips recorded here are the ones painted below. Building them a second time
  // could let the click areas drift from the picture.
  record_route_geometry(m, area, title, chips);

  termui::Block block = termui::Block::bordered()
                            .with_border_type(termui::BorderType::Rounded)
                            .with_border_style(border)
                            .with_style(on_bg)
                            .title_bottom(title, termui::Alignment::Right);
  // The destination outranks every other hint while the dashboard is open.
  std::optional<Line> hint = destination_hint(m, t, area.width);
  if (!hint) hint = top_hint(m, t);
  if (hint) block = block.title(std::move(*hint), termui::Alignment::Left);
  f.render_widget(termui::Paragraph(std::move(content)).with_style(on_bg).with_block(block), area);

  // The terminal cursor stays in the draft only while the draft has the keys.
  if (m.screen != Screen::Session || away) return;
  std::size_t row_off = 0;
  std::size_t col_off = kTextCol0;
  if (m.input.empty()) {
    row_off = inner >= 3 ? 1 : 0;
  } else {
    // Uses the same width and budget as the painted rows. With the empty row present and the caret
    // on viewport row 1, the offset is 2.
    const RowsPlan p = plan_rows(m, area.width, budget);
    const std::size_t c = std::min(p.v.cursor_row, sub0(p.rows, 1));
    row_off = sub0(c, p.skip) + p.pad + p.above;
    col_off += p.v.cursor_col;
  }
  // Both coordinates are held inside the border. In a dock too small to have an inside the result
  // can fall outside it, and the test below then leaves the cursor unset.
  const std::size_t cx = std::min(std::size_t{area.x} + 1 + col_off, sub0(std::size_t{area.x} + area.width, 2));
  const std::size_t cy = std::size_t{area.y} + 1 + std::min(row_off, sub0(area.height, 3));
  const termui::Position caret{static_cast<std::uint16_t>(std::min<std::size_t>(cx, 0xffff)),
                               static_cast<std::uint16_t>(std::min<std::size_t>(cy, 0xffff))};
  if (area.contains(caret)) f.set_cursor(caret);
}

// Gives nothing only for an empty area. Cells above the text map to 0 and cells below the inner
// rows to the draft's end, so a drag that leaves the dock still has a usable end.
std::optional<std::size_t> prompt_hit_char_index(const model::AppModel& m, termui::Rect area, std::uint16_t col,
                                                 std::uint16_t row) {
  if (area.width == 0 || area.height == 0) return std::nullopt;
  const std::size_t chars = utf8::char_count(m.input);
  const std::size_t top = std::size_t{area.y} + 1;
  const std::size_t inner = sub0(area.height, 2);
  if (row < top) return 0;
  if (row >= top + inner) return chars;
  if (m.input.empty()) return 0;

  const RowsPlan p = plan_rows(m, area.width, std::max<std::size_t>(inner, 1));
  const model_prompt::PromptViewport& v = p.v;
  const std::size_t first_start = v.row_ranges.empty() ? 0 : v.row_ranges.front().first;
  std::size_t line = row - top;
  // An upper marker and the empty row exclude each other, so at most one line is taken off. A
  // click on it lands at the start of the first visible row.
  if (v.rows_above > 0 || p.pad == 1) {
    if (line == 0) return first_start;
    line -= 1;
  }
  if (line < v.rows.size()) {
    // At x 10, a click in column 20 is display column 4 of the text: 20 less 11 for the border,
    // less 5. Clicks on the bar or the glyph count as column 0.
    const std::size_t local = sub0(sub0(col, std::size_t{area.x} + 1), kTextCol0);
    const std::size_t idx = selection::display_col_to_char_index(v.rows[line], local);
    const auto [s, e] = v.row_ranges[line];
    // Limited to the row's own end, so a click right of a short row does not reach into the next
    // one.
    return std::min({s + idx, e, chars});
  }
  if (v.row_ranges.empty()) return chars;
  // The lower marker and the empty rows under the text map to the end of the last visible row, not
  // of the whole draft.
  return std::min(v.row_ranges.back().second, chars);
}

}  // namespace prompt_dock
