/*
 * Turns the cached, already wrapped journal rows into the `JournalRow` form. The overload taking a
 * model fetches the cache for the given width and converts all of it; the range overload builds
 * only the rows asked for.
 */
#include "screen/journal_rows.hpp"

#include "model/model.hpp"
#include "render/journal_wrap.hpp"

namespace journal_rows {

std::vector<JournalRow> journal_rows(const model::AppModel& m, std::uint16_t area_width) {
  const scrollback::row_cache::RowCache& rows = m.journal_rows_at(area_width);
  return journal_rows(rows, 0, rows.size());
}

std::vector<JournalRow> journal_rows(const scrollback::row_cache::RowCache& cache, std::size_t from, std::size_t to) {
  std::vector<journal_wrap::JournalVisualLine> lines = cache.rows(from, to);
  std::vector<JournalRow> rows;
  rows.reserve(lines.size());
  // `lines` is a local vector, so its strings can be moved out without touching the cache.
  for (auto& l : lines) {
    JournalRow r;
    r.text = std::move(l.text);
    r.styled = std::move(l.line);
    // Rows that belong to no block leave `block` empty, so users test the optional and not the
    // marker value.
    if (l.block_index != scrollback::content::NO_BLOCK) r.block = l.block_index;
    r.prefix_width = l.content_col;
    // The renderer marks the selected entry itself.
    r.selected_block = false;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace journal_rows
