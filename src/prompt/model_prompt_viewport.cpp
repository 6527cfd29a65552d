// Wrapping the draft into display rows and choosing the rows the dock shows.

#include <algorithm>

#include "base/display_width.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {

// Breaks between characters, not words. `i` walks bytes while `index` counts characters, and the
// row ranges are in characters. At four columns "abcdef" gives "abcd" [0,4) and "ef" [4,6).
std::vector<model_prompt::PromptDisplayRow> AppModel::prompt_display_rows(std::string_view draft, std::size_t wrap) {
  const std::size_t cols = std::max<std::size_t>(wrap, 4);
  std::vector<model_prompt::PromptDisplayRow> rows;
  model_prompt::PromptDisplayRow row;
  std::size_t row_width = 0;
  std::size_t index = 0;
  for (std::size_t i = 0; i < draft.size(); ++index) {
    const std::size_t at = i;
    const char32_t c = utf8::decode(draft, i);
    if (c == U'\n') {
      // The line feed belongs to neither row: "ab\n" gives [0,2) and an empty row [3,3) where the
      // caret can stand.
      row.end = index;
      row.ends_line = true;
      rows.push_back(std::move(row));
      row = {};
      row.start = index + 1;
      row_width = 0;
      continue;
    }
    const std::size_t w = selection::char_display_width(c);
    if (!row.text.empty() && row_width + w > cols) {
      row.end = index;
      rows.push_back(std::move(row));
      row = {};
      row.start = index;
      row_width = 0;
    }
    row.text.append(draft.substr(at, i - at));
    row_width += w;
  }
  // Pushed even when empty, so callers may use back() and the cache may read an empty vector as an
  // unused slot.
  row.end = index;
  rows.push_back(std::move(row));
  return rows;
}

const std::vector<model_prompt::PromptDisplayRow>& AppModel::draft_display_rows(std::size_t wrap) const {
  auto& slots = draft_rows_cache;
  // A made slot holds a row at least, even for an empty draft.
  const auto holds = [&](const DraftRowsAt& s) { return !s.rows.empty() && s.wrap == wrap && s.draft == input; };
  // Two wraps asked for in turn each keep a slot. After a miss in both, the swap has put the less
  // recently used slot in front, and that one is overwritten. The returned reference holds only
  // until the next call.
  if (!holds(slots[0])) std::swap(slots[0], slots[1]);
  if (!holds(slots[0])) {
    slots[0].draft = input;
    slots[0].wrap = wrap;
    slots[0].rows = prompt_display_rows(input, wrap);
  }
  return slots[0].rows;
}

model_prompt::PromptViewport AppModel::compute_prompt_viewport(std::size_t wrap, std::size_t rows) const {
  const std::vector<model_prompt::PromptDisplayRow>& all = draft_display_rows(wrap);
  const std::size_t n = all.size();
  // The last row ends at the draft's character count.
  const std::size_t h = std::min(cursor, all.back().end);

  // At a soft wrap the caret position equal to a row's end belongs to the next row.
  std::size_t c = n - 1;
  // With "abcdef" at four columns, caret 4 falls on row 1, column 0; at a hard line end, as in
  // "ab\ncd" with caret 2, it stays on row 0.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& r = all[i];
    if (r.start <= h && (h < r.end || (h == r.end && (i + 1 == n || r.ends_line)))) {
      c = i;
      break;
    }
  }
  const std::size_t b = std::max<std::size_t>(rows, 1);
  std::size_t start = 0;
  if (n > b) {
    // Scrolls just far enough to make the caret row the last one shown: ten rows, three visible
    // and the caret on row 5 give start 3.
    start = c + 1 > b ? c + 1 - b : 0;
    start = std::min(start, n - b);
  }
  const std::size_t end = std::min(start + b, n);

  model_prompt::PromptViewport v;
  for (std::size_t i = start; i < end; ++i) {
    v.rows.push_back(all[i].text);
    v.row_ranges.emplace_back(all[i].start, all[i].end);
  }
  const auto& caret_row = all[c];
  v.cursor_row = c - start;
  v.cursor_col =
      selection::str_display_width(utf8::first_chars(caret_row.text, h > caret_row.start ? h - caret_row.start : 0));
  v.rows_above = start;
  v.rows_below = n - end;
  v.total_rows = n;
  v.wrap_width = std::max<std::size_t>(wrap, 4);
  v.cursor_line = c;
  return v;
}

}  // namespace model
