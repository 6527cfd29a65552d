#pragma once
// The command of a tool permission as the surface shows it: broken into rows
// and coloured like a shell line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "termui/text.hpp"

namespace permission {

// The most rows a command is broken into; the lines past them are counted.
inline constexpr std::size_t kMaxCommandRows = 2000;

// The command's lines in rows of at most `width` columns, up to
// kMaxCommandRows rows; the number of lines past them goes to
// `lines_not_shown`.
std::vector<std::string> command_rows(std::string_view command, std::size_t width,
                                      std::size_t* lines_not_shown = nullptr);

// A row of outside text, or a run of `blank` rows with nothing to read.
struct TextRow {
  std::string text;
  std::size_t blank = 0;
};

// Runs of two or more blank rows become one counted row, so that empty lines
// cannot push what follows them out of sight.
std::vector<TextRow> collapse_blank_rows(const std::vector<std::string>& rows);

// One row coloured on its own: strings, comments, operators and words by kind.
std::vector<termui::Span> highlight_command_row(std::string_view row);

}  // namespace permission
