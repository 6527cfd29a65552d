#pragma once
// The journal's rows as the session screen, the mouse and paging see them:
// the journal renderer's rows for the journal area's width.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scrollback/row_cache.hpp"
#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace journal_rows {

struct JournalRow {
  std::string text;                  // the plain characters of the row
  termui::Line styled;               // the row as drawn
  std::optional<std::size_t> block;  // index into the model's blocks
  std::size_t prefix_width = 0;      // characters before the content (gutter)
  bool selected_block = false;       // part of the model's selected block

  const termui::Line& line() const { return styled; }
};

// The rows of the journal for an area `area_width` columns wide.
std::vector<JournalRow> journal_rows(const model::AppModel& m, std::uint16_t area_width);
// Rows [from, to) of rendered journal rows.
std::vector<JournalRow> journal_rows(const scrollback::row_cache::RowCache& rows, std::size_t from, std::size_t to);

}  // namespace journal_rows
