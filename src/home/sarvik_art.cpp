/*
 * Draws the banner and the emblem as lines of coloured block characters. Letter bitmaps or a
 * computed ring fill a grid of on/off pixels, which becomes rows of text, either two pixel rows
 * per terminal row or, for the medium banner, one row each with a shadow. Those rows are built
 * once on first use and kept; colour is added on every call. The two public functions choose a
 * size from the space given and return no lines when nothing fits.
 */
#include "home/sarvik_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/utf8.hpp"

namespace sarvik_art {
namespace {

using termui::Color;
using termui::Line;
using termui::Span;
using termui::Style;

// Pixel bitmaps of the letters, '#' filled.
using Bitmap = std::vector<std::string_view>;

// 4 x 7: the large banner, stretched to 8 columns and 21 half-rows.
const std::array<Bitmap, 6> kLarge{{
    {".##.", "#..#", "#..#", "#..#", "#..#", ".##.", "...#"},
    {"#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."},
    {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."},
    {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"},
    {"#...", "#...", "#...", "#...", "#...", "#...", "####"},
    {"####", "#...", "#...", "###.", "#...", "#...", "####"},
}};

// 3 x 5 (6 with the Q's tail): the medium and small banners.
const std::array<Bitmap, 6> kSmall{{
    {"###", "#.#", "#.#", "#.#", "###", "..#"},
    {"#.#", "#.#", "#.#", "#.#", "###", "..."},
    {"###", "#.#", "#.#", "#.#", "###", "..."},
    {"###", "#.#", "###", "##.", "#.#", "..."},
    {"#..", "#..", "#..", "#..", "###", "..."},
    {"###", "#..", "###", "#..", "###", "..."},
}};

using Grid = std::vector<std::vector<bool>>;

// Paints the six letters side by side, each bitmap pixel blown up to sx by sy grid pixels, with
// `gap` blank columns after each letter and `top` blank rows above.
Grid letters_grid(const std::array<Bitmap, 6>& font, std::size_t sx, std::size_t sy, std::size_t gap, std::size_t top,
                  std::size_t px_rows, std::size_t px_cols) {
  Grid g(px_rows, std::vector<bool>(px_cols, false));
  std::size_t x0 = 0;
  for (const Bitmap& b : font) {
    for (std::size_t r = 0; r < b.size(); ++r)
      for (std::size_t c = 0; c < b[r].size(); ++c)
        if (b[r][c] == '#')
          for (std::size_t dy = 0; dy < sy; ++dy)
            for (std::size_t dx = 0; dx < sx; ++dx) {
              const std::size_t y = top + r * sy + dy;
              const std::size_t x = x0 + c * sx + dx;
              // Pixels that fall outside the grid are dropped, so a grid too small for the font
              // clips the letters.
              if (y < px_rows && x < px_cols) g[y][x] = true;
            }
    // The advance is taken from the first bitmap row, so a letter needs at least one row and rows
    // of equal width.
    x0 += b[0].size() * sx + gap;
  }
  return g;
}

// Two pixel rows per terminal row.
std::vector<std::string> half_blocks(const Grid& g) {
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < g.size(); y += 2) {
    std::string row;
    for (std::size_t x = 0; x < g[y].size(); ++x) {
      const bool top = g[y][x];
      // With an odd number of pixel rows the missing last one counts as blank.
      const bool bottom = y + 1 < g.size() && g[y + 1][x];
      row += top && bottom ? "█" : top ? "▀" : bottom ? "▄" : " ";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::vector<std::string>& large_rows() {
  // Each letter is 4 * 2 columns plus a gap of 2, so six end at column 58 of 60. One blank row and
  // 7 * 3 pixel rows fill 22 of 24, which become 12 terminal rows.
  static const auto rows = half_blocks(letters_grid(kLarge, 2, 3, 2, 1, 24, 60));
  return rows;
}

const std::vector<std::string>& small_rows() {
  // Six letters of 3 columns with five gaps make exactly 23 columns; 6 pixel rows become 3
  // terminal rows.
  static const auto rows = half_blocks(letters_grid(kSmall, 1, 1, 1, 0, 6, 23));
  return rows;
}

// Full blocks two columns per pixel, and a shadow one row down and one
// column right drawn in double lines where no block covers it.
const std::vector<std::string>& medium_rows() {
  static const auto rows = [] {
    // The letters end at column 46 (six times 8, less the last gap), which leaves room for the
    // shadow's extra column. Letters without a tail are blank in the sixth row, where their shadow
    // falls.
    const Grid solid = letters_grid(kSmall, 2, 1, 2, 0, 6, 50);
    // Signed coordinates let the neighbour tests below step to -1 at the edges, which reads as
    // blank instead of wrapping.
    const auto at = [&](long y, long x) {
      return y >= 0 && x >= 0 && y < 6 && x < 50 && solid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    };
    std::vector<std::string> out;
    for (long y = 0; y < 6; ++y) {
      std::string row;
      for (long x = 0; x < 50; ++x) {
        // A blank cell takes its shadow from the blocks to its left, above and diagonally up-left.
        // A lone block on columns 0 and 1 of row 0 gets "╗" at its right; the row below it reads
        // "╚", "═", "╝", the last from the diagonal alone.
        const bool left = at(y, x - 1);
        const bool above = at(y - 1, x);
        const bool diag = at(y - 1, x - 1);
        if (at(y, x))
          row += "█";
        else if (left && above)
          row += "╔";
        else if (left)
          row += diag ? "║" : "╗";
        else if (above)
          row += diag ? "═" : "╚";
        else if (diag)
          row += "╝";
        else
          row += " ";
      }
      out.push_back(std::move(row));
    }
    return out;
  }();
  return rows;
}

// The clamp must come before the cast, because converting an out-of-range float to an 8-bit
// integer is undefined. Fractions are cut off, not rounded.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// Cyan at the left edge toward gold at the right.
Line gradient_row(std::string_view row) {
  // Counted in characters, as a block character takes three bytes; the minimum of 1 keeps the
  // division below sound for an empty row.
  const std::size_t n = std::max<std::size_t>(utf8::char_count(row), 1);
  Line line;
  std::size_t i = 0;
  for (std::size_t k = 0; i < row.size(); ++k) {
    const std::size_t start = i;
    utf8::decode(row, i);
    std::string ch(row.substr(start, i - start));
    // Blanks carry no style, but k still advances, so a letter's colour depends on its column and
    // not on how many blocks came before it.
    if (ch == " ") {
      line.push(Span(" "));
      continue;
    }
    const float t = std::min(static_cast<float>(k) / static_cast<float>(n), 1.0f);
    // At column 30 of 60, t is 0.5 and the colour is (171, 198, 140). The last column stays just
    // short of full gold, as k stops at n - 1.
    const Color c = Color::rgb(channel(88 + 167 * t), channel(196 + 4 * t), channel(220 * (1 - t) + 60 * t));
    line.push(Span(std::move(ch), Style{}.with_fg(c).bold()));
  }
  return line;
}

// The emblem: a ring with a tail, the product's initial.
std::vector<std::string> emblem_rows(std::size_t cols, std::size_t rows) {
  const std::size_t px_rows = rows * 2;
  Grid g(px_rows, std::vector<bool>(cols, false));
  const double cx = (static_cast<double>(cols) - 1) / 2;
  // The centre sits two pixels above the middle to leave room for the tail. For 34 x 17 there are
  // 34 pixel rows, so cx is 16.5, cy 14.5, the outer radius 14 and the inner one 8.12.
  const double cy = (static_cast<double>(px_rows) - 1) / 2 - 2;
  const double outer = std::min(cx, cy) - 0.5;
  const double inner = outer * 0.58;
  for (std::size_t y = 0; y < px_rows; ++y)
    for (std::size_t x = 0; x < cols; ++x) {
      const double dx = static_cast<double>(x) - cx;
      const double dy = static_cast<double>(y) - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The tail's centre moves 0.6 columns right per pixel row. On the last row of the large form
      // dy is 18.5, so dx is near 11.1 and columns 27 to 29 are filled.
      const bool ring = d <= outer && d >= inner;
      // The tail runs from inside the bowl down to the bottom edge.
      const bool tail = dy > 0 && std::abs(dx - 0.6 * dy) < 1.5 && d >= inner * 0.9;
      g[y][x] = ring || tail;
    }
  return half_blocks(g);
}

const std::vector<std::string>& portrait(bool large) {
  // Both sizes are built on the first call, whichever is asked for.
  static const auto big = emblem_rows(34, 17);
  static const auto small = emblem_rows(25, 13);
  return large ? big : small;
}

}  // namespace

std::vector<Line> quorle_banner_lines(std::uint16_t width, std::uint16_t height) {
  std::vector<Line> out;
  // The height limits are well above the banner's own rows, 36 for 12 and 32 for 6. A 60 x 33 area
  // therefore gets the medium form, and 60 x 20 the small one, which has no height limit.
  if (width >= 60 && height >= 36) {
    for (const auto& row : large_rows()) out.push_back(gradient_row(row));
  } else if (width >= 56 && height >= 32) {
    // One five-column piece for each medium row, so the count must match medium_rows().
    static constexpr std::array<std::string_view, 6> kLeadIn{"  ██ ", " ███ ", "████ ", "████ ", " ███ ", "  ██ "};
    const auto& rows = medium_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Line line = gradient_row(rows[i]);
      // Put in after the gradient was computed, so the lead-in does not shift the letters'
      // colours.
      line.spans.insert(line.spans.begin(),
                        Span(std::string(kLeadIn[i]), Style{}.with_fg(Color::rgb(88, 196, 220)).bold()));
      out.push_back(std::move(line));
    }
  } else if (width >= 24) {
    for (const auto& row : small_rows()) out.push_back(gradient_row(row));
  }
  return out;
}

std::vector<Line> sarvik_portrait_lines(std::uint16_t width, std::uint16_t height) {
  const bool large = height >= 17 && width >= 34;
  // Both dimensions must fit: 30 x 40 is too narrow for the large form and gets the small one.
  if (!large && !(height >= 13 && width >= 25)) return {};
  const auto& rows = portrait(large);
  std::size_t widest = 0;
  for (const auto& r : rows) widest = std::max(widest, utf8::char_count(r));
  // Only the left half of the spare columns is written. A width of 80 leaves 46 beside the large
  // form, so 23 blanks go in front and nothing is added after it.
  const std::size_t d = width > widest ? width - widest : 0;
  std::vector<Line> out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float t =
        std::min(static_cast<float>(r) / static_cast<float>(std::max<std::size_t>(rows.size() - 1, 1)), 1.0f);
    // Every block in a row has the same colour, running from (255, 200, 60) at the top to (198,
    // 86, 52) at the bottom.
    const Style style =
        Style{}.with_fg(Color::rgb(channel(255 - 57 * t), channel(200 - 114 * t), channel(60 - 8 * t))).bold();
    Line line;
    if (d >= 2) line.push(Span(std::string(d / 2, ' ')));
    std::size_t i = 0;
    const std::string_view row = rows[r];
    while (i < row.size()) {
      const std::size_t start = i;
      utf8::decode(row, i);
      std::string ch(row.substr(start, i - start));
      line.push(ch == " " ? Span(" ") : Span(std::move(ch), style));
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace sarvik_art
