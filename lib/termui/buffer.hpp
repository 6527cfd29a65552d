#pragma once
// A flat grid of cells, the drawing surface of one frame.
//
// Every character goes through one gate (`set_stringn`): control characters
// (C0, DEL, C1) are dropped, invalid UTF-8 becomes U+FFFD and a tab becomes
// the spaces of its width, so text from outside can never put terminal
// sequences into a cell. A wide character takes two cells, the second one a
// "tail" with an empty symbol; overwriting either half blanks the other.
// Zero-width characters join the cell written just before them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "termui/rect.hpp"
#include "termui/style.hpp"
#include "termui/text.hpp"

namespace termui {

struct Cell {
  // Room for a character and the zero-width marks joined to it; more marks are dropped.
  static constexpr std::size_t kMaxBytes = 16;

  std::array<char, kMaxBytes> bytes{' '};
  std::uint8_t len = 1;  // 0 marks the tail of a wide character
  Color fg;
  Color bg;
  Modifier modifier = Modifier::None;
  std::uint16_t link = 0;  // index into the buffer's link table, 0 for none

  std::string_view symbol() const { return {bytes.data(), len}; }
  bool is_tail() const { return len == 0; }
  bool is_blank() const { return len == 1 && bytes[0] == ' '; }

  // Stores `s` cut to whole characters within kMaxBytes; callers pass clean text.
  void set_symbol(std::string_view s);
  void set_style(const Style& s);
  // The cell's colours and modifiers as a style that sets all of them.
  Style style() const { return Style{fg, bg, modifier, Modifier::None}; }
  void reset() { *this = Cell{}; }

  friend bool operator==(const Cell&, const Cell&) = default;
};
// Without padding, and with the unused symbol bytes kept zero, equal cells
// are equal bytes: the frame writer compares them that way first.
static_assert(std::has_unique_object_representations_v<Cell>);

class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(Rect area);

  Rect area() const { return area_; }
  const std::vector<Cell>& cells() const { return cells_; }

  // Absolute coordinates; `get` answers nullptr outside the area.
  const Cell* get(std::uint16_t x, std::uint16_t y) const;
  Cell* get(std::uint16_t x, std::uint16_t y);
  const Cell& at(std::uint16_t x, std::uint16_t y) const { return *get(x, y); }
  Cell& at(std::uint16_t x, std::uint16_t y) { return *get(x, y); }
  std::size_t index_of(std::uint16_t x, std::uint16_t y) const {
    return std::size_t{static_cast<std::uint16_t>(y - area_.y)} * area_.width + static_cast<std::uint16_t>(x - area_.x);
  }

  // The hyperlink target of a cell ("" for none).
  std::string_view link_of(const Cell& c) const;
  // Registers a link target and answers its index (0 for an empty target or
  // a full table). Bytes outside printable ASCII are percent-encoded.
  std::uint16_t intern_link(std::string_view target);

  // Every cell back to a blank in the default style; links forgotten.
  void reset();
  void resize(Rect area);

  // Writes `text` from (x, y) rightwards in `style`, at most `max_width`
  // columns and never past the area's right edge; a character that does not
  // fit whole stops the write. Answers the column after the last cell written.
  std::uint16_t set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                            const Style& style, std::uint16_t link = 0);
  std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text, const Style& style) {
    return set_stringn(x, y, text, SIZE_MAX, style);
  }
  // A span's style is laid over `base`; its link becomes the cells' link.
  std::uint16_t set_span(std::uint16_t x, std::uint16_t y, const Span& span, std::size_t max_width,
                         const Style& base = {});
  // A line's spans one after another, each laid over the line's style.
  std::uint16_t set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::size_t max_width,
                         const Style& base = {});
  // Lays `style` over every cell of `area` that lies in the buffer.
  void set_style(Rect area, const Style& style);

  // Same size and the same cells, links compared by their targets.
  friend bool operator==(const Buffer& a, const Buffer& b);

 private:
  // set_stringn that also says whether the text was cut short.
  std::uint16_t write(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                      const Style& style, std::uint16_t link, bool& cut);
  // Puts one character of display width w (1 or 2) at (x, y), blanking the
  // other half of any wide character it cuts.
  void put(std::size_t idx, std::uint16_t x, std::string_view sym, unsigned w, const Style& style,
           std::uint16_t link);

  // Finds a target by its text without building a string for the lookup.
  struct LinkHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  Rect area_;
  std::vector<Cell> cells_;
  std::vector<std::string> links_;
  // Target to index, so a frame of thousands of links interns each in constant time.
  std::unordered_map<std::string, std::uint16_t, LinkHash, std::equal_to<>> link_index_;
};

}  // namespace termui
