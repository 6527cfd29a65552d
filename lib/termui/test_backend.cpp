/*
 * Paints a frame into a memory buffer and turns the result into strings that tests can compare.
 * render() produces the buffer and cursor, rows() reads the symbols, and style_dump() and
 * describe_style() share describe_cell(), so both word a style alike.
 */
#include "termui/test_backend.hpp"

#include <cstdio>

namespace termui::test_backend {
namespace {

std::string color_name(Color c) {
  static constexpr const char* kNames[] = {"black",    "red",        "green",       "yellow",
                                           "blue",     "magenta",    "cyan",        "gray",
                                           "darkgray", "lightred",   "lightgreen",  "lightyellow",
                                           "lightblue", "lightmagenta", "lightcyan", "white"};
  // The longest result, "#rrggbb", takes 8 bytes with its terminator.
  char buf[16];
  switch (c.kind) {
    case Color::Kind::Reset: return "reset";
    // The mask keeps the index within the sixteen names whatever v0 holds.
    case Color::Kind::Named: return kNames[c.v0 & 0xf];
    case Color::Kind::Indexed: std::snprintf(buf, sizeof buf, "#%u", unsigned{c.v0}); return buf;
    case Color::Kind::Rgb: std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.v0, c.g, c.b); return buf;
  }
  return "?";
}

std::string describe_cell(const Buffer& buf, const Cell& c) {
  std::string s;
  auto add = [&](const std::string& part) {
    if (!s.empty()) s += ' ';
    s += part;
  };
  if (!c.fg.is_reset()) add("fg=" + color_name(c.fg));
  if (!c.bg.is_reset()) add("bg=" + color_name(c.bg));
  static constexpr struct {
    Modifier m;
    const char* name;
  } kMods[] = {{Modifier::Bold, "bold"},          {Modifier::Dim, "dim"},           {Modifier::Italic, "italic"},
               {Modifier::Underlined, "underlined"}, {Modifier::Reversed, "reversed"}, {Modifier::CrossedOut, "crossedout"}};
  for (const auto& k : kMods) {
    if (has(c.modifier, k.m)) add(k.name);
  }
  if (const auto link = buf.link_of(c); !link.empty()) add("link=" + std::string(link));
  // A cell with nothing set still gets a word, so plain runs are listed too.
  return s.empty() ? "-" : s;
}

}  // namespace

Rendered render(std::uint16_t width, std::uint16_t height, const std::function<void(Frame&)>& paint) {
  Rendered r{Buffer(Rect{0, 0, width, height}), std::nullopt};
  Frame frame(r.buffer);
  paint(frame);
  // The cursor is read after paint has run, since painting is what may place it.
  r.cursor = frame.cursor();
  return r;
}

std::vector<std::string> rows(const Buffer& buf) {
  const Rect a = buf.area();
  std::vector<std::string> out;
  for (std::uint16_t y = a.y; y < a.bottom(); ++y) {
    std::string row;
    for (std::uint16_t x = a.x; x < a.right(); ++x) row += buf.at(x, y).symbol();
    out.push_back(std::move(row));
  }
  return out;
}

std::string style_dump(const Buffer& buf) {
  const Rect a = buf.area();
  std::string out;
  for (std::uint16_t y = a.y; y < a.bottom(); ++y) {
    out += std::to_string(y) + ':';
    std::uint16_t start = a.x;
    std::string current;
    // The loop goes one column past the row to close the last run. In a 10-wide row, red in 0-3
    // and plain after, x=4 writes "0-3" and x=10 writes "4-9".
    for (std::uint16_t x = a.x; x <= a.right(); ++x) {
      // The extra column has no cell, so an empty string stands in and the buffer is not read
      // there.
      const std::string here = x < a.right() ? describe_cell(buf, buf.at(x, y)) : std::string();
      if (x == a.x) {
        current = here;
        continue;
      }
      if (x < a.right() && here == current) continue;
      out += (start == a.x ? " " : "; ") + std::to_string(start) + '-' + std::to_string(x - 1) + ' ' + current;
      start = x;
      current = here;
    }
    out += '\n';
  }
  return out;
}

std::string describe_style(const Buffer& buf, std::uint16_t x, std::uint16_t y) {
  return describe_cell(buf, buf.at(x, y));
}

}  // namespace termui::test_backend
