#include "screen/journal_rows.hpp"

#include "model/model.hpp"
#include "render/journal_wrap.hpp"

namespace journal_rows {

std::vector<JournalRow> journal_rows(const model::AppModel& m, std::uint16_t area_width) {
  std::vector<journal_wrap::JournalVisualLine> lines = m.journal_visual_lines(area_width);
  std::vector<JournalRow> rows;
  rows.reserve(lines.size());
  for (auto& l : lines) {
    JournalRow r;
    r.text = std::move(l.text);
    r.styled = std::move(l.line);
    if (l.block_index != scrollback::content::NO_BLOCK) r.block = l.block_index;
    r.prefix_width = l.content_col;
    // The renderer marks the selected entry itself.
    r.selected_block = false;
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace journal_rows
