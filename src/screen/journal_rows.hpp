#pragma once
// The journal's wrapped rows as the session screen, the mouse and paging see
// them. Until the journal renderer lands, plain_journal_rows draws each
// block's title and body as plain wrapped lines; every caller goes through it,
// so the renderer replaces one function.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "termui/text.hpp"

namespace model {
struct AppModel;
}

namespace journal_rows {

struct JournalRow {
  std::string text;                  // the plain characters of the row
  termui::Style style;               // of the whole row; its line is built only when painted
  std::optional<std::size_t> block;  // index into the model's blocks
  std::size_t prefix_width = 0;      // characters before the content (gutter)
  bool selected_block = false;       // part of the model's selected block

  termui::Line line() const { return termui::Line(termui::Span(text, style)); }
};

// The rows of the visible blocks, wrapped to `wrap_width` columns (at least 8).
std::vector<JournalRow> plain_journal_rows(const model::AppModel& m, std::uint16_t wrap_width);

// The wrap width the viewport uses for a journal area `area_width` wide.
std::uint16_t wrap_width_for(const model::AppModel& m, std::uint16_t area_width);

}  // namespace journal_rows
