#pragma once
// Mouse selections and their copies: journal rows as drawn (tables copied
// as tab-separated cells) and the prompt draft. A copied selection stays
// shown until the next click or key, so the copy keys can take it again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/selection.hpp"

namespace model {
struct AppModel;
}

namespace input {

// One row of the journal viewport as the mouse sees it.
struct MouseRow {
  std::string text;                  // the row's characters, gutter included
  std::optional<std::size_t> block;  // index into the model's blocks
  std::size_t content_col = 0;       // first selectable character
  std::size_t continuation_col = 0;  // not 0: the row continues the one above
};

// The viewport's rows of the last frame: the context panel's lines while it
// is open, else the journal's rows at the viewport's width.
std::vector<MouseRow> journal_entries_for_mouse(const model::AppModel& m);

// The characters a selection covers, rows joined by line breaks unless a
// row continues the one above; gutters, chips and padding left out.
std::string selected_visual_text(const std::vector<MouseRow>& rows, const selection::TextSelection& sel);
// What a copy of the selection takes: the cells as tab-separated values
// when it starts in a table, else the selected text.
std::string selection_copy_text(const std::vector<MouseRow>& rows, const selection::TextSelection& sel);
// The journal selection's copy text, none when nothing is selected.
std::optional<std::string> journal_selection_text(const model::AppModel& m);

// Ends a journal drag: an empty selection is cleared, anything else is copied.
void finish_journal_selection(model::AppModel& m, const std::vector<MouseRow>& rows);
// Selects and copies the characters [start, end) of one row.
void copy_line_range(model::AppModel& m, std::uint64_t line, std::string_view text, std::size_t start, std::size_t end,
                     std::string_view label);

// Ends a prompt drag and copies what it covers; the selection stays.
void finalize_prompt_drag(model::AppModel& m);
// A double (word) or triple (whole draft) click at a draft character.
void apply_prompt_multi_click(model::AppModel& m, std::size_t index, std::uint8_t count);

}  // namespace input
