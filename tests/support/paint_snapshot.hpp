#pragma once
// Paints chrome into the toolkit's test backend and reads it back as row
// texts and a style dump, so painter tests compare what a terminal shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "termui/test_backend.hpp"
#include "termui/text.hpp"

struct PaintSnapshot {
  termui::Buffer buffer;
  std::vector<std::string> rows;
  std::string styles;
  std::optional<termui::Position> cursor;

  // The style of one cell in the backend's words.
  std::string style_at(std::uint16_t x, std::uint16_t y) const {
    return termui::test_backend::describe_style(buffer, x, y);
  }
};

inline PaintSnapshot paint_frame(std::uint16_t width, std::uint16_t height,
                                 const std::function<void(termui::Frame&)>& paint) {
  termui::test_backend::Rendered r = termui::test_backend::render(width, height, paint);
  PaintSnapshot s{r.buffer, termui::test_backend::rows(r.buffer), termui::test_backend::style_dump(r.buffer), r.cursor};
  return s;
}

// Each line in its own row of a `width`-column area, cut at the right edge.
inline PaintSnapshot paint_lines(const std::vector<termui::Line>& lines, std::uint16_t width) {
  return paint_frame(width, static_cast<std::uint16_t>(lines.size()), [&](termui::Frame& f) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      f.buffer().set_line(0, static_cast<std::uint16_t>(i), lines[i], width);
  });
}

inline PaintSnapshot paint_spans(const std::vector<termui::Span>& spans, std::uint16_t width) {
  return paint_lines({termui::Line(spans)}, width);
}

// Every row between bars, then the style dump: what a snapshot file holds.
inline std::string snapshot_text(const PaintSnapshot& s) {
  std::string out;
  for (const auto& r : s.rows) out += "|" + r + "|\n";
  return out + "--\n" + s.styles;
}

// A row's text with trailing blanks removed.
inline std::string trimmed_row(const PaintSnapshot& s, std::size_t row) {
  std::string r = s.rows.at(row);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}
