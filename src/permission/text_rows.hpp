#pragma once
// A request's own text (a command, question, option, message) in the rows
// the box draws it in: every line, broken at the box's width by the cell
// widths the frame draws with, tabs expanded, nothing cut at the right edge.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace permission {

// The most rows a text is broken into, counted after blank runs are folded;
// what lies past them is counted by lines and cannot be approved.
inline constexpr std::size_t kMaxTextRows = 2000;

// A row of outside text, or a run of `blank` rows with nothing to read.
struct TextRow {
  std::string text;
  std::size_t blank = 0;
  // The row goes on the line of the row before it.
  bool continued = false;
};

struct TextRows {
  std::vector<TextRow> rows;
  // Lines of the text past the bound (0: the rows hold all of it).
  std::size_t lines_past = 0;
};

// Where a line too wide for a row breaks: anywhere (a command, where every
// character counts), or after white space where it can (prose).
enum class Break { Anywhere, AtSpace };

// The text in rows of at most `width` columns, at most `max_rows` of them.
// Runs of two or more rows that draw nothing become one counted row, so that
// empty lines cannot push what follows them out of sight.
TextRows text_rows(std::string_view text, std::size_t width, Break how, std::size_t max_rows = kMaxTextRows);

// Nothing a reader could see: white space, characters of no width and the
// fillers that look blank.
bool draws_nothing(std::string_view row);

}  // namespace permission
