#pragma once
// One screen row of the journal as drawing, mouse hit-testing, paging and
// the headless journal see it.

#include <cstddef>
#include <string>

#include "scrollback/content.hpp"
#include "termui/text.hpp"

namespace journal_wrap {

struct JournalVisualLine {
  std::string text;                                         // the whole row's characters, without styles
  termui::Line line;                                        // the row as drawn
  std::size_t block_index = scrollback::content::NO_BLOCK;  // spacer rows belong to no block
  std::size_t continuation_col = 0;                         // indent end of a wrapped continuation row, else 0
  std::size_t content_col = 0;                              // first selectable column
  std::size_t row_index = 0;                                // position in the returned list
  bool selected = false;                                    // the entry is the selected block

  friend bool operator==(const JournalVisualLine&, const JournalVisualLine&) = default;
};

}  // namespace journal_wrap
