/*
 * Measures and joins styled text from its spans upward: a line adds up its spans, a text takes its
 * widest line, and empty ones measure 0.
 */
#include "termui/text.hpp"

#include <algorithm>

#include "termui/width.hpp"

namespace termui {

std::size_t Span::width() const { return str_width(content); }

std::size_t Line::width() const {
  std::size_t w = 0;
  for (const auto& s : spans) w += s.width();
  return w;
}

std::string Line::text() const {
  std::string out;
  for (const auto& s : spans) out += s.content;
  return out;
}

std::size_t Text::width() const {
  std::size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.width());
  return w;
}

}  // namespace termui
