/*
 * Turns a journal or prompt selection into text and puts it on the clipboard. Journal rows are
 * laid out again from the model at the viewport's width, and the selection's line and character
 * positions are applied to them, so both must come from the same layout. A selection that starts
 * in a table is tried as tab-separated cells first; otherwise the rows are joined, with wrapped
 * rows run together. The functions that end a drag or answer a multiple click store the final
 * range in the model and copy only text that is not blank.
 */
#include "input/mouse_selection.hpp"

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/clipboard.hpp"
#include "input/scroll_input.hpp"
#include "model/model.hpp"
#include "render/journal_wrap.hpp"
#include "render/markdown.hpp"
#include "render/table_geometry.hpp"
#include "screen/context_panel.hpp"

namespace input {
namespace {

bool blank(std::string_view s) { return utf8::trim(s).empty(); }

// Byte offsets of every character of `s`, and its size at the end.
std::vector<std::size_t> char_offsets(std::string_view s) {
  // The extra last entry makes the character count one less than the size and gives every
  // character an end offset: "aé" yields 0, 1, 3, and an empty string yields just 0.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.size();) {
    out.push_back(i);
    utf8::decode(s, i);
  }
  out.push_back(s.size());
  return out;
}

// Takes character indices, with `to` exclusive. Callers must keep from <= to <= the character
// count, as nothing is checked here.
std::string_view chars(std::string_view s, const std::vector<std::size_t>& at, std::size_t from, std::size_t to) {
  return s.substr(at[from], at[to] - at[from]);
}

// Trailing blanks are the row's padding, not text.
void trim_end(std::string& s) { s.resize(utf8::trim_end(s).size()); }

// A row's text without the journal's entry bar and gutter, and the
// characters removed.
std::pair<std::string_view, std::size_t> without_bar(std::string_view text) {
  std::size_t removed = 0;
  // Spaces are removed along with the bars, so an indent after the bar goes too: "┃  ab" gives
  // "ab" and 3.
  while (strings::starts_with_any(text, {"┃", "❙", "▎", " "})) {
    std::size_t i = 0;
    utf8::decode(text, i);
    text.remove_prefix(i);
    ++removed;
  }
  return {text, removed};
}

// Display column, within the row's text without its bar, of character `col`.
std::size_t table_col(const MouseRow& row, std::size_t col) {
  const auto [body, lead] = without_bar(row.text);
  const std::string_view head = utf8::first_chars(row.text, col);
  // Widths are subtracted rather than character counts, since a character may fill two cells. A
  // position inside the removed lead gives 0.
  const std::size_t w = selection::str_display_width(head);
  const std::size_t bar = selection::str_display_width(utf8::first_chars(row.text, lead));
  return w > bar ? w - bar : 0;
}

using Pos = std::pair<std::uint64_t, std::uint64_t>;

// Pairs compare by line and then by column, so a drag upwards gives the same range as one
// downwards.
std::pair<Pos, Pos> ordered(const selection::TextSelection& s) {
  Pos a{s.anchor_line, s.anchor_col};
  Pos h{s.head_line, s.head_col};
  return a <= h ? std::pair{a, h} : std::pair{h, a};
}

// The cells between the selection's ends as tab-separated values, when it
// starts on a table row.
std::optional<std::string> table_cells(const std::vector<MouseRow>& rows, const selection::TextSelection& sel) {
  if (rows.empty()) return std::nullopt;
  const auto [start, end] = ordered(sel);
  const std::size_t last_row = rows.size() - 1;
  const std::size_t s = std::min<std::uint64_t>(start.first, last_row);
  const std::size_t e = std::min<std::uint64_t>(end.first, last_row);
  const auto table_row = [&](std::size_t i) { return markdown::is_table_row(without_bar(rows[i].text).first); };
  if (!table_row(s)) return std::nullopt;
  // The grid is parsed from the whole run of table rows around the selection, not just the
  // selected ones; the cells to copy are picked afterwards.
  std::size_t first = s;
  while (first > 0 && table_row(first - 1)) --first;
  std::size_t last = e;
  while (last + 1 < rows.size() && table_row(last + 1)) ++last;
  std::vector<std::string_view> lines;
  for (std::size_t i = first; i <= last; ++i) lines.push_back(without_bar(rows[i].text).first);
  const auto grid = table_geometry::parse_table_grid(std::span<const std::string_view>(lines), first);
  if (!grid || grid->rows.empty()) return std::nullopt;
  const auto row_of = [&](std::size_t line) -> std::optional<std::size_t> {
    const auto it = std::find(grid->row_lines.begin(), grid->row_lines.end(), line);
    if (it == grid->row_lines.end()) return std::nullopt;
    return static_cast<std::size_t>(it - grid->row_lines.begin());
  };
  // A start on a line that holds no grid row gives up the cell copy, and the caller falls back to
  // plain text. An end on such a line is taken as the start's row instead.
  const auto i = row_of(s);
  if (!i) return std::nullopt;
  const std::size_t j = row_of(e).value_or(*i);
  const auto cell = [&](std::size_t line, std::uint64_t col) {
    return table_geometry::col_at_display(without_bar(rows[line].text).first, table_col(rows[line], col));
  };
  // A start that falls in no column gets a second try one character to the right.
  auto g = cell(s, start.second);
  if (!g) g = cell(s, start.second + 1);
  if (!g) return std::nullopt;
  // The end is exclusive, so the lookup goes one character back, but not left of the start column:
  // start 4 and end 12 look at 11, start 4 and end 0 look at 4. If that finds no cell, the start
  // column is tried on the end row, then the start's own cell is used.
  auto h = cell(e, std::max<std::uint64_t>(end.second > 0 ? end.second - 1 : 0, start.second));
  if (!h) h = cell(e, start.second);
  const std::string tsv = table_geometry::cells_to_tsv(*grid, *i, *g, j, h.value_or(*g));
  if (blank(tsv)) return std::nullopt;
  return tsv;
}

}  // namespace

std::vector<MouseRow> journal_entries_for_mouse(const model::AppModel& m) {
  std::vector<MouseRow> rows;
  const auto& v = m.journal_viewport;
  // While the context panel is open its lines stand in for the journal's. They carry no block, so
  // a click on them cannot select or unfold one.
  if (m.context_panel_open) {
    for (const auto& line : context_panel::context_panel_lines(m, v.width, v.height))
      rows.push_back({line.text(), std::nullopt, 0, 0});
    return rows;
  }
  for (auto& l : m.journal_visual_lines(v.width)) {
    MouseRow r{std::move(l.text), std::nullopt, l.content_col, l.continuation_col};
    if (l.block_index != scrollback::content::NO_BLOCK) r.block = l.block_index;
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string selected_visual_text(const std::vector<MouseRow>& rows, const selection::TextSelection& sel) {
  if (rows.empty()) return {};
  const auto [start, end] = ordered(sel);
  const std::uint64_t last = std::min<std::uint64_t>(end.first, rows.size() - 1);
  std::string out;
  for (std::uint64_t line = start.first; line <= last; ++line) {
    const MouseRow& row = rows[line];
    const auto at = char_offsets(row.text);
    const std::size_t n = at.size() - 1;
    const std::size_t base = std::min(n, std::max(row.content_col, row.continuation_col));
    const std::size_t hi = std::min(n, std::max(scroll_input::content_col_end(row.text), base));
    const std::size_t from =
        line == start.first ? static_cast<std::size_t>(std::clamp<std::uint64_t>(start.second, base, n)) : base;
    const std::size_t to =
        line == end.first && end.second < hi ? static_cast<std::size_t>(std::max<std::uint64_t>(end.second, base)) : hi;
    if (line > start.first) {
      // Only a continuation row of the same block is joined without a newline. Text ending in "foo
      // " followed by "bar" gives "foo bar", while "foo" followed by "bar" gives "foobar", which
      // mends a word split by the wrap.
      const bool runs_on = row.continuation_col != 0 && row.block == rows[line - 1].block;
      if (runs_on) {
        // A wrapped row: one space where the row broke at a blank.
        const std::size_t kept = utf8::trim_end(out).size();
        const bool broke_at_blank = kept < out.size();
        out.resize(kept);
        if (broke_at_blank) out += ' ';
      } else {
        out += '\n';
      }
    }
    out += chars(row.text, at, std::min(from, to), to);
  }
  std::string joined;
  for (std::string_view l : strings::split_lines(out)) {
    std::string piece(selection::strip_entry_mark(l));
    trim_end(piece);
    joined += piece;
    joined += '\n';
  }
  // Each line added its own newline, so the last one is taken off.
  if (!joined.empty()) joined.pop_back();
  return joined;
}

std::string selection_copy_text(const std::vector<MouseRow>& rows, const selection::TextSelection& sel) {
  if (auto cells = table_cells(rows, sel)) return *cells;
  return selected_visual_text(rows, sel);
}

std::optional<std::string> journal_selection_text(const model::AppModel& m) {
  const auto& sel = m.journal_selection;
  if (!sel.shown() || sel.empty()) return std::nullopt;
  std::string text = selection_copy_text(journal_entries_for_mouse(m), sel);
  if (blank(text)) return std::nullopt;
  return text;
}

void finish_journal_selection(model::AppModel& m, const std::vector<MouseRow>& rows) {
  auto& sel = m.journal_selection;
  // The drag flags are cleared before the early returns, so no path leaves a drag held. An empty
  // or blank selection is reset and the clipboard stays untouched.
  m.drag_autoscroll = false;
  sel.dragging = false;
  sel.finished = !sel.empty();
  if (!sel.finished) {
    sel = {};
    return;
  }
  const std::string text = selection_copy_text(rows, sel);
  if (blank(text)) {
    sel = {};
    return;
  }
  // The label goes by the text itself, so a single table cell, which has no separator, is
  // announced as a plain selection.
  const std::string_view label = strings::contains(text, "\t") ? "table cells copied" : "selection copied";
  clipboard::toast_copied(m, text, clipboard::copy_text(text), label);
}

void copy_line_range(model::AppModel& m, std::uint64_t line, std::string_view text, std::size_t start, std::size_t end,
                     std::string_view label) {
  const auto at = char_offsets(text);
  const std::size_t n = at.size() - 1;
  end = std::min(end, n);
  if (start >= end) return;
  // The entry mark is stripped only when the range covers the full row; a part of the row is taken
  // as it is.
  std::string piece(start > 0 || end < n ? chars(text, at, start, end) : selection::strip_entry_mark(text));
  trim_end(piece);
  if (blank(piece)) return;
  // Stored as finished and not dragging, so the button release that follows finds no held drag and
  // leaves the range alone.
  m.journal_selection = {line, start, line, end, false, true};
  clipboard::toast_copied(m, piece, clipboard::copy_text(piece), label);
}

// Does nothing unless a prompt drag is held, which lets route_journal call it on a release without
// checking first.
void finalize_prompt_drag(model::AppModel& m) {
  auto& sel = m.prompt_selection;
  if (!sel.dragging) return;
  sel.dragging = false;
  sel.finished = !sel.empty();
  if (!sel.finished) {
    sel = {};
    return;
  }
  const auto text = m.prompt_selected_text();
  if (!text || blank(*text)) {
    sel = {};
    return;
  }
  clipboard::toast_copied(m, *text, clipboard::copy_text(*text), "prompt copied");
}

void apply_prompt_multi_click(model::AppModel& m, std::size_t index, std::uint8_t count) {
  const std::size_t n = utf8::char_count(m.input);
  if (n == 0) {
    m.prompt_selection = {};
    return;
  }
  // Three clicks take the whole input, from 0 to n; two take the word around the index.
  auto [start, end] =
      count >= 3 ? std::pair<std::size_t, std::size_t>{0, n} : selection::word_bounds_at(m.input, index);
  if (start >= end) {
    m.prompt_selection = {};
    return;
  }
  // With dragging off, the release after this press does not copy the text a second time through
  // finalize_prompt_drag.
  m.prompt_selection = {0, start, 0, end, false, true};
  m.cursor = end;
  const auto text = m.prompt_selected_text();
  if (!text || blank(*text)) return;
  // Only a failure that saved nothing stays silent.
  const auto r = clipboard::copy_text(*text);
  if (r.ok || r.backup) clipboard::toast_copied(m, *text, r, count >= 3 ? "prompt line copied" : "prompt word copied");
}

}  // namespace input
