/*
 * Paints the journal, or the context panel in its place, and stores the resulting scroll state and
 * geometry in the model. One frame first turns pending reveal requests into a scroll offset, then
 * picks the sticky header, then fixes the window of rows left under it, and paints last. The order
 * matters because the header's height changes the window, while the window's first row can change
 * which prompt the header names. Scroll offsets count rows up from the newest one, so 0 means the
 * tail is in view.
 */
#include "screen/journal_viewport.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "input/scroll_input.hpp"
#include "model/model.hpp"
#include "render/span_patch.hpp"
#include "screen/context_panel.hpp"
#include "screen/journal_rows.hpp"
#include "screen/session_chrome.hpp"
#include "termui/paragraph.hpp"

namespace journal_viewport {
namespace {

using termui::Line;
using termui::Rect;
using termui::Span;
using termui::Style;

// Subtraction that stops at zero. Row counts are unsigned, and a journal shorter than its view
// would otherwise wrap to a huge number.
std::size_t sub0(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

std::uint16_t to_u16(std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xffff)); }

// The header's share grows with the view: 14 rows allow a header of 6, 20 or more allow 10. In a
// very low view the caller trims the result further so that one body row remains.
std::size_t max_sticky_rows(std::uint16_t h) {
  if (h > 19) return 10;
  if (h > 15) return 8;
  if (h > 11) return 6;
  if (h >= 8) return 4;
  return 2;
}

// The characters of a row that a selection covers, kept off its gutter, its
// expand chip and its trailing blanks: what a copy of it takes.
std::optional<std::pair<std::size_t, std::size_t>> selected_range(const selection::TextSelection& sel,
                                                                  std::uint64_t line,
                                                                  const journal_rows::JournalRow& row) {
  if (!sel.dragging && !sel.finished) return std::nullopt;
  const std::size_t chars = utf8::char_count(row.text);
  if (chars == 0) return std::nullopt;
  const bool anchor_first =
      sel.anchor_line < sel.head_line || (sel.anchor_line == sel.head_line && sel.anchor_col <= sel.head_col);
  const std::uint64_t sl = anchor_first ? sel.anchor_line : sel.head_line;
  const std::uint64_t sc = anchor_first ? sel.anchor_col : sel.head_col;
  const std::uint64_t el = anchor_first ? sel.head_line : sel.anchor_line;
  const std::uint64_t ec = anchor_first ? sel.head_col : sel.anchor_col;
  if (line < sl || line > el) return std::nullopt;
  std::size_t from = 0;
  std::size_t to = chars;
  if (sl == el) {
    // Columns are character indexes and the end is exclusive. They are cut to the row's length,
    // since a drag can end to the right of the text.
    from = static_cast<std::size_t>(std::min<std::uint64_t>(chars, sc));
    to = static_cast<std::size_t>(std::min<std::uint64_t>(chars, ec));
  } else if (line == sl) {
    from = static_cast<std::size_t>(std::min<std::uint64_t>(chars, sc));
  } else if (line == el) {
    to = static_cast<std::size_t>(std::min<std::uint64_t>(chars, ec));
  }
  // `p` is the end of the gutter and `e` the end of the content, never left of `p`. With a gutter
  // of 2, 12 characters of which the last 3 are blanks, and no earlier content end, a drag over 0
  // to 12 becomes 2 to 9. A selection wholly inside the gutter or the blanks comes out empty and
  // gives no range.
  const std::size_t p = std::min(row.prefix_width, chars);
  const std::size_t e = std::min({std::max(utf8::char_count(utf8::trim_end(row.text)), p),
                                  std::max(scroll_input::content_col_end(row.text), p), chars});
  from = std::min(std::max(from, p), e);
  to = std::min(std::max(to, p), e);
  if (from >= to) return std::nullopt;
  return std::pair{from, to};
}

// The row's line with the selected characters (or the whole selected block)
// laid on the selection background.
Line overlay(const journal_rows::JournalRow& row, std::optional<std::pair<std::size_t, std::size_t>> range, bool flash,
             const theme::Theme& t) {
  Line out = row.line();
  if (row.selected_block) {
    out.style = out.style.patch(Style{}.with_bg(flash ? t.accent_dim : t.surface));
  }
  if (!range) return out;
  return span_patch::patch_range(std::move(out), *range, Style{}.with_bg(t.selection_bg));
}

// The first row of the selected block that shows the needle, else none.
// Only that block's rows are built.
std::optional<std::size_t> hit_row(const scrollback::row_cache::RowCache& rows, std::size_t block,
                                   std::string_view needle) {
  // Expects the rows of a block to lie together, so the second scan stops at the first row of
  // another block. A block without rows leaves both indexes at the end and gives no hit.
  std::size_t from = 0;
  while (from < rows.size() && rows.block_of(from) != block) ++from;
  std::size_t to = from;
  while (to < rows.size() && rows.block_of(to) == block) ++to;
  const std::vector<journal_rows::JournalRow> shown = journal_rows::journal_rows(rows, from, to);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The needle must already be in ASCII lower case, as only the row's text is folded here. Each
    // row is searched by itself, so a match broken over two wrapped rows is not found.
    if (utf8::ascii_lower(shown[i].text).find(needle) != std::string::npos) return from + i;
  }
  return std::nullopt;
}

void paint_sticky(termui::Buffer& buf, Rect area, const std::vector<std::string>& lines, bool narrow,
                  const theme::Theme& t) {
  const std::size_t gutter = narrow ? 1 : 2;
  const std::size_t right = narrow ? 0 : 1;
  // One column, the gutter and the right margin are taken off the width: 80 columns leave 76 for
  // text in the wide layout and 78 in the narrow one. At least 1 remains.
  const std::size_t content = std::max<std::size_t>(sub0(area.width, 1 + gutter + right), 1);
  std::vector<Line> rows;
  for (std::size_t i = 0; i < lines.size() && i < area.height; ++i) {
    const Style st = i == 0 ? Style{}.with_fg(t.fg_bright).with_bg(t.border).bold()
                            : Style{}.with_fg(t.fg_secondary).with_bg(t.border);
    std::string text = std::string(1 + gutter, ' ') + selection::pad_to_display_width(lines[i], content);
    // Padded by display width to the full area, so that double-width characters do not leave the
    // header's background ragged at the right.
    text = selection::pad_to_display_width(text + std::string(right, ' '), area.width);
    rows.emplace_back(Span(std::move(text), st));
  }
  termui::Paragraph(std::move(rows)).with_style(Style{}.with_bg(t.border)).render(area, buf);
}

}  // namespace

// With 100 rows, a body of 20 and an offset of 30, `max_offset` is 80 and the window is [50, 70).
// An offset of 200 is cut to 80 and shows [0, 20).
Window window_for(std::size_t total, std::size_t rows, std::uint16_t offset, bool follow_tail) {
  Window w;
  w.total = total;
  w.rows = std::max<std::size_t>(rows, 1);
  const std::size_t max = sub0(total, w.rows);
  w.max_offset = to_u16(max);
  // A journal that fits whole counts as following too. The caller stores `follow` and `offset` in
  // the model, so following resumes here even if the user had scrolled up before.
  if (w.max_offset == 0 || total <= w.rows || follow_tail) {
    w.first = w.max_offset;
    w.end = total;
    w.offset = 0;
    w.follow = true;
    return w;
  }
  w.offset = std::min(w.max_offset, offset);
  w.first = sub0(total, std::size_t{w.offset} + w.rows);
  w.end = std::min(w.first + w.rows, total);
  // Scrolling back down to offset 0 turns following on again; new rows then keep the tail in view.
  w.follow = offset == 0;
  return w;
}

void paint_journal_scrollbar(termui::Buffer& buf, Rect area, const Window& w, const theme::Theme& t) {
  // A zero `max_offset` means there is nothing to scroll, and it is the divisor further down.
  if (area.width == 0 || area.height == 0 || w.max_offset == 0) return;
  const std::uint64_t n = std::max<std::uint64_t>(w.total, 1);
  const std::uint64_t h = area.height;
  // The thumb covers the same share of the track as the view does of the journal, but at least one
  // row. At height 20 and 100 rows it is 400 / 100 = 4 rows high and can travel 16; with first row
  // 50 of at most 80 it starts at 50 * 16 / 80 = 10.
  const std::uint64_t thumb = n > h * h ? 1 : std::min(h * h / n, h);
  const std::uint64_t track = h - thumb;
  // Placed by the first row shown, which a pinned view moves without the offset.
  const std::uint64_t start = std::min<std::uint64_t>(w.first, w.max_offset) * track / w.max_offset;
  const auto x = static_cast<std::uint16_t>(area.x + area.width - 1);
  for (std::uint64_t j = 0; j < h; ++j) {
    const std::uint16_t y = termui::sat_add(area.y, static_cast<std::uint32_t>(j));
    const bool on = start <= j && j < start + thumb;
    buf.set_string(x, y, on ? "▐" : " ", Style{}.with_fg(on ? t.muted : t.dim).with_bg(t.bg));
  }
}

namespace {

// A note at the right end of one row of `area`, left of the scrollbar;
// dropped where it does not fit.
void paint_row_note(termui::Buffer& buf, Rect area, std::uint16_t y, const std::string& text, const theme::Theme& t) {
  const std::size_t w = selection::str_display_width(text);
  // The extra column is the scrollbar's. In an area 80 wide starting at 0, a note of 14 columns
  // starts at 65 and ends at 78, leaving 79 free.
  if (w + 1 > area.width) return;
  const auto x = static_cast<std::uint16_t>(area.x + area.width - 1 - w);
  buf.set_string(x, y, text, Style{}.with_fg(t.fg_bright).with_bg(t.border));
}

}  // namespace

void paint_more_below(termui::Buffer& buf, Rect area, std::size_t rows_below, std::string_view locale,
                      const theme::Theme& t) {
  // Rows below are counted by the caller from the window's end, so zero means the tail is visible
  // and no note is due.
  if (area.width == 0 || area.height == 0 || rows_below == 0) return;
  const std::string n = std::to_string(rows_below);
  paint_row_note(
      buf, area, static_cast<std::uint16_t>(area.y + area.height - 1),
      " " + model::t3(locale, "↓ 下方还有 " + n + " 行", "↓ " + n + " more below", "↓ 下にあと " + n + " 行") + " ", t);
}

void paint_more_above(termui::Buffer& buf, Rect area, std::size_t rows_above, std::string_view locale,
                      const theme::Theme& t) {
  if (area.width == 0 || area.height == 0 || rows_above == 0) return;
  const std::string n = std::to_string(rows_above);
  paint_row_note(
      buf, area, area.y,
      " " + model::t3(locale, "↑ 上方还有 " + n + " 行", "↑ " + n + " more above", "↑ 上にあと " + n + " 行") + " ", t);
}

// Changes the model while painting: it uses up the reveal requests, may drop the pins, corrects
// the scroll offset and the selection, and records where body and header lie.
void paint_journal_viewport(termui::Frame& frame, model::AppModel& m, Rect area,
                            const layout_metrics::LayoutMetrics& metrics) {
  const theme::Theme t = theme::theme();
  const std::uint16_t hj = area.height;
  // Only the rows shown are copied out of the cache.
  static const scrollback::row_cache::RowCache kNoRows;
  // With the context panel open the journal cache is not asked for at all. The empty static cache
  // gives the reference something to bind to that outlives the call.
  const scrollback::row_cache::RowCache& rows = m.context_panel_open ? kNoRows : m.journal_rows_at(area.width);
  // Check the index against the row count before calling; the callers below do.
  auto block_of = [&rows](std::size_t i) -> std::optional<std::size_t> {
    const std::size_t b = rows.block_of(i);
    if (b == scrollback::content::NO_BLOCK) return std::nullopt;
    return b;
  };
  const std::vector<Line> panel =
      m.context_panel_open ? context_panel::context_panel_lines(m, area.width, hj) : std::vector<Line>{};
  const std::size_t total = m.context_panel_open ? panel.size() : rows.size();
  // Lower case to suit `hit_row`. It stays empty unless a search is active and has hits, and an
  // empty needle also rules out the reveal step below.
  const std::string needle =
      m.search_active && !m.search_hits.empty() ? utf8::ascii_lower(utf8::trim(m.search_query)) : std::string();

  // A search hit scrolls the row that shows the match into view (a third
  // down, clear of a sticky header), not the block's first row.
  if (m.search_reveal && !m.context_panel_open && !needle.empty()) {
    if (const std::optional<std::size_t> r = hit_row(rows, m.selected, needle)) {
      // Converts the wanted first row into an offset from the tail. With 200 rows, a view of 30
      // and the hit at row 100, first is 90 and the offset 200 - 30 - 90 = 80. A header of 4 rows
      // then moves the first row to 94, still above the hit. The pins are cleared because a pinned
      // top would override the offset.
      const std::size_t first = sub0(*r, hj / 3);
      m.pinned_top.reset();
      m.page_flip_pin.reset();
      m.follow_tail = false;
      m.journal_scroll = to_u16(sub0(sub0(total, std::max<std::size_t>(hj, 1)), first));
    }
  }
  // Cleared whether or not a row was found, so that a request acts on one frame only and later
  // scrolling is left alone.
  m.search_reveal = false;
  // A text asked for to read opens the view at its first row.
  if (const std::optional<std::string> id = std::exchange(m.reveal_block_top, std::nullopt);
      id && !m.context_panel_open) {
    // The request has already been taken out of the model, so an id that no row carries is dropped
    // and the view stays where it is.
    std::size_t first = 0;
    while (first < total && (!block_of(first) || std::as_const(m.blocks)[*block_of(first)].id != *id)) ++first;
    if (first < total) {
      m.pinned_top.reset();
      m.page_flip_pin.reset();
      m.follow_tail = false;
      m.journal_scroll = to_u16(sub0(sub0(total, std::max<std::size_t>(hj, 1)), first));
    }
  }

  // Sticky header: the prompt the visible work answers to, unless its own
  // rows already open the view.
  const std::size_t hj1 = std::max<std::size_t>(hj, 1);
  // A provisional first row, reckoned as if the body had the full height, because the header's
  // height is not known yet. It follows the same rule as `window_for`.
  std::size_t top = 0;
  if (!m.context_panel_open) {
    if (m.pinned_top) {
      top = *m.pinned_top;
    } else {
      const std::size_t mx = sub0(total, hj1);
      top = (mx == 0 || total <= hj1 || m.follow_tail) ? mx
                                                       : sub0(total, hj1 + std::min<std::size_t>(mx, m.journal_scroll));
    }
  }
  const auto block_at_row = [&](std::size_t row) {
    return !m.context_panel_open && row < total ? block_of(row) : std::optional<std::size_t>();
  };
  const std::optional<std::size_t> top_block = block_at_row(top);
  std::optional<std::size_t> s = m.sticky_user_block_index(top_block);
  // True when the view already opens on the prompt the header would repeat; the header is then
  // left out unless `forced` is set.
  const bool top_is_sticky = s && top < total && !m.context_panel_open && block_of(top) == s;
  // A forced header is shown even over its own prompt. The prompt's rows are then skipped in the
  // body further down, so that the text does not appear twice.
  const bool forced = m.page_flip_pin.has_value() || (m.sticky_user_headers && m.running) ||
                      (m.sticky_user_headers && m.page_flip_on_send && s.has_value());
  std::vector<std::string> sticky;
  // A view of one row has no room for both header and body, and the rewind picker suppresses the
  // header.
  if (hj >= 2 && !m.esc_rewind_open && !(top_is_sticky && !forced)) {
    const std::size_t width = std::max<std::size_t>(sub0(sub0(area.width, metrics.sticky_hpad), 2), 12);
    const std::size_t max_rows = max_sticky_rows(hj);
    if (auto lines = m.sticky_user_header_lines(max_rows, width, top_block)) sticky = std::move(*lines);
    // The header takes rows from the body: the row that then opens the view
    // decides which prompt a running turn's header names.
    if (!sticky.empty() && !m.pinned_top && !m.context_panel_open) {
      // With 200 rows, a view of 30 and the tail followed, the provisional top is row 170; a
      // header of 4 rows leaves 26 for the body, which opens at 174. If that row answers to
      // another prompt, the header is built anew for it. A pinned top does not depend on the
      // body's height and needs no second look.
      const std::size_t body = std::max<std::size_t>(sub0(hj, std::min(sticky.size(), sub0(hj, 1))), 1);
      const std::optional<std::size_t> shown_top =
          block_at_row(window_for(total, body, m.journal_scroll, m.follow_tail).first);
      if (const auto named = m.sticky_user_block_index(shown_top); named != s) {
        s = named;
        sticky.clear();
        if (auto lines = m.sticky_user_header_lines(max_rows, width, shown_top)) sticky = std::move(*lines);
      }
    }
  }
  // Taken only now, since a rebuilt header can have another height. At least one row is kept for
  // the body whenever the area has any.
  const std::size_t sticky_rows = std::min<std::size_t>(sticky.size(), sub0(hj, 1));

  // Window.
  const std::size_t body_rows = std::max<std::size_t>(sub0(hj, sticky_rows), 1);
  Window w;
  // The panel is shown from its first row and does not scroll; the journal's stored offset and
  // follow state stay untouched for its return.
  if (m.context_panel_open) {
    w.total = total;
    w.rows = body_rows;
    w.end = std::min(body_rows, total);
  } else if (m.pinned_top) {
    // A pinned view keeps its first row as the journal grows, and may leave the body partly empty.
    // Unlike the branch below, it writes nothing back to the scroll state. The clamp covers a
    // journal that has become shorter than the pin.
    w.total = total;
    w.rows = body_rows;
    w.first = std::min(*m.pinned_top, sub0(total, 1));
    w.end = std::min(w.first + body_rows, total);
    w.max_offset = to_u16(sub0(total, body_rows));
    w.offset = m.journal_scroll;
    w.follow = false;
  } else {
    w = window_for(total, body_rows, m.journal_scroll, m.follow_tail);
    // Storing the corrected offset keeps the model in range after a resize or a shorter journal;
    // otherwise the next scroll step would start from a position that does not exist.
    m.journal_scroll = w.offset;
    m.follow_tail = w.follow;
  }
  // Rows above the view; the sticky prompt's own rows skipped below are not hidden.
  const std::size_t hidden_above = w.first;
  // Skips the rows of the prompt shown in the header, along with image entries before it. The
  // first row belonging to anything else, or to no block, ends the skip.
  if (sticky_rows > 0 && s && forced && !m.context_panel_open) {
    while (w.first < total) {
      const auto b = block_of(w.first);
      const bool own = b == s;
      const bool chip_before =
          b && *b < *s && *b < m.blocks.size() && std::as_const(m.blocks)[*b].title.starts_with("[Image #");
      if (!own && !chip_before) break;
      ++w.first;
    }
    // The end moves down with the start to refill the body: a 26-row window moved from 150 to 153
    // ends at 179. Near the tail it stops at the last row.
    w.end = std::min(w.first + body_rows, std::max(total, w.first));
  }

  // Geometry for the mouse and the paging keys.
  if (m.journal_selection.dragging || m.journal_selection.finished) {
    // Rewrapping or removed entries can leave the ends of a selection past the last row. The empty
    // journal is handled apart because `total - 1` would wrap round.
    if (total == 0) {
      m.journal_selection = {};
    } else {
      m.journal_selection.anchor_line = std::min<std::uint64_t>(m.journal_selection.anchor_line, total - 1);
      m.journal_selection.head_line = std::min<std::uint64_t>(m.journal_selection.head_line, total - 1);
    }
  }
  const Rect body{area.x, termui::sat_add(area.y, static_cast<std::uint32_t>(sticky_rows)), area.width,
                  static_cast<std::uint16_t>(hj - sticky_rows)};
  // Written after the skip above, so the first row recorded is the one the body really starts
  // with; header rows lie outside this rectangle.
  m.journal_viewport = {w.first, total, body.x, body.y, body.width, body.height};

  // Visible lines.
  std::vector<Line> lines;
  if (m.context_panel_open) {
    for (std::size_t i = w.first; i < w.end; ++i) lines.push_back(panel[i]);
  } else {
    const bool flash = m.selection_flash_until && m.clock.now() < *m.selection_flash_until;
    const std::vector<journal_rows::JournalRow> shown = journal_rows::journal_rows(rows, w.first, w.end);
    for (std::size_t i = w.first; i < w.end && i - w.first < shown.size(); ++i) {
      const journal_rows::JournalRow& row = shown[i - w.first];
      // Every match reversed, so that it shows at any colour level.
      lines.push_back(span_patch::mark_matches(overlay(row, selected_range(m.journal_selection, i, row), flash, t),
                                               row.text, needle, Style{}.reversed().bold()));
    }
    // An empty journal shows a splash: one for a resumed session, another for a new one. While a
    // turn runs, a session starts or a permission is pending, the body stays blank.
    if (total == 0) {
      if (m.resumed_session) {
        lines = session_chrome::resumed_session_lines(m);
      } else if (!m.running && !m.session_starting_since && !m.pending_permission) {
        lines = session_chrome::empty_session_lines(m);
      }
    } else if (m.follow_tail && !m.page_flip_on_send && !m.pinned_top && !m.page_flip_pin &&
               body.height > lines.size()) {
      // Short content sits at the bottom while following: 5 rows in a body of 20 get 15 blank
      // lines on top. Pinned and page-flip views keep their content at the top.
      lines.insert(lines.begin(), body.height - lines.size(), Line{});
    }
  }

  // Paint.
  termui::Buffer& buf = frame.buffer();
  if (!sticky.empty() && sticky_rows > 0) {
    const Rect sticky_area{area.x, area.y, area.width, static_cast<std::uint16_t>(sticky_rows)};
    // Only ever shortens the list, as `sticky_rows` is at most its size.
    sticky.resize(sticky_rows);
    paint_sticky(buf, sticky_area, sticky, metrics.narrow, t);
    m.sticky_header_rect = sticky_area;
    m.sticky_header_block = s;
  } else {
    // Without a header the old rectangle must go, or the model would still report a header where
    // body rows now lie.
    m.sticky_header_rect.reset();
    m.sticky_header_block.reset();
  }
  // Painted before the scrollbar and the notes, which are drawn over its cells.
  termui::Paragraph(std::move(lines)).with_style(Style{}.with_bg(t.bg)).render(body, buf);
  if (!m.context_panel_open && !w.follow && body.height >= 3 && w.max_offset > 0) {
    paint_journal_scrollbar(buf, body, w, t);
  }
  // Drawn over the last body row, so the row under the note is partly covered but not counted
  // among those below.
  if (!m.context_panel_open && w.end < total) paint_more_below(buf, body, total - w.end, m.locale, t);
  // A pinned turn can leave the body half empty with earlier turns out of
  // sight: say they are there.
  if (!m.context_panel_open && m.pinned_top && hidden_above > 0)
    paint_more_above(buf, sticky_rows > 0 ? Rect{area.x, area.y, area.width, 1} : body, hidden_above, m.locale, t);
}

}  // namespace journal_viewport
