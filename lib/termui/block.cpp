/*
 * Draws a block's style, border lines and titles into a buffer, and works out the area left for
 * content. Rendering goes from back to front: style, sides, corners, then titles, the later steps
 * overwriting the earlier. The content area is computed separately and is not clipped to the
 * buffer; it has to reserve the same rows and columns that rendering draws on, so the two must
 * change together.
 */
#include "termui/block.hpp"

#include <algorithm>

namespace termui {
namespace {

struct BorderSet {
  const char* horizontal;
  const char* vertical;
  const char* top_left;
  const char* top_right;
  const char* bottom_left;
  const char* bottom_right;
};

constexpr BorderSet kPlain{"─", "│", "┌", "┐", "└", "┘"};
constexpr BorderSet kRounded{"─", "│", "╭", "╮", "╰", "╯"};

bool has_titles(const Block& b, TitlePosition p) {
  return std::any_of(b.titles.begin(), b.titles.end(), [p](const Title& t) { return t.position == p; });
}

Alignment alignment_of(const Title& t) { return t.alignment.value_or(t.content.alignment.value_or(Alignment::Left)); }

void render_titles(const Block& b, Rect area, TitlePosition pos, Buffer& buf) {
  // Side borders keep their columns, so titles stay off the corners. An area 2 wide with both
  // sides gives x0 == x1 and no title is drawn.
  const std::uint16_t x0 = sat_add(area.x, has(b.borders, Borders::Left) ? 1 : 0);
  const std::uint16_t x1 = sat_sub(area.right(), has(b.borders, Borders::Right) ? 1 : 0);
  if (x1 <= x0) return;
  const std::uint16_t row = pos == TitlePosition::Top ? area.y : static_cast<std::uint16_t>(area.bottom() - 1);
  const std::size_t room = x1 - x0;

  for (Alignment align : {Alignment::Left, Alignment::Center, Alignment::Right}) {
    // Titles sharing a place stand in a row, one space apart.
    std::vector<const Title*> group;
    std::size_t total = 0;
    for (const Title& t : b.titles) {
      if (t.position != pos || alignment_of(t) != align) continue;
      total += (group.empty() ? 0 : 1) + t.content.width();
      group.push_back(&t);
    }
    if (group.empty()) continue;
    std::size_t start = x0;
    // Widths 3 and 4 total 8 with the gap; in a room of 20 the group starts 6 columns in when
    // centred and 12 when right-aligned. A group as wide as the room or wider starts at x0 and is
    // cut on the right.
    if (total < room) {
      if (align == Alignment::Center) start += (room - total) / 2;
      if (align == Alignment::Right) start += room - total;
    }
    std::size_t x = start;
    for (const Title* t : group) {
      if (x >= x1) break;
      buf.set_line(static_cast<std::uint16_t>(x), row, t->content, x1 - x);
      x += t->content.width() + 1;
    }
  }
}

}  // namespace

Rect Block::inner(Rect area) const {
  const bool top = has(borders, Borders::Top) || has_titles(*this, TitlePosition::Top);
  const bool bottom = has(borders, Borders::Bottom) || has_titles(*this, TitlePosition::Bottom);
  const unsigned left = has(borders, Borders::Left) ? 1 : 0;
  const unsigned right = has(borders, Borders::Right) ? 1 : 0;
  Rect r = area;
  // Saturating keeps tiny areas valid: with x 5, width 1 and both sides, x becomes 6 and the width
  // 0 instead of wrapping.
  r.x = std::min(sat_add(area.x, left), area.right());
  r.width = sat_sub(area.width, left + right);
  r.y = std::min(sat_add(area.y, top ? 1 : 0), area.bottom());
  r.height = sat_sub(area.height, (top ? 1u : 0u) + (bottom ? 1u : 0u));
  return r;
}

void Block::render(Rect area, Buffer& buf) const {
  // Clipping first puts the frame on the edges of the visible part, and the empty check keeps the
  // `- 1` below from wrapping.
  area = area.intersection(buf.area());
  if (area.is_empty()) return;
  buf.set_style(area, style);

  const BorderSet& set = border_type == BorderType::Rounded ? kRounded : kPlain;
  const std::uint16_t left = area.x;
  const std::uint16_t right = static_cast<std::uint16_t>(area.right() - 1);
  const std::uint16_t top = area.y;
  const std::uint16_t bottom = static_cast<std::uint16_t>(area.bottom() - 1);
  auto put = [&](std::uint16_t x, std::uint16_t y, const char* s) { buf.set_stringn(x, y, s, 1, border_style); };

  if (has(borders, Borders::Left)) {
    for (std::uint16_t y = top; y <= bottom; ++y) put(left, y, set.vertical);
  }
  if (has(borders, Borders::Right)) {
    for (std::uint16_t y = top; y <= bottom; ++y) put(right, y, set.vertical);
  }
  if (has(borders, Borders::Top)) {
    for (std::uint16_t x = left; x <= right; ++x) put(x, top, set.horizontal);
  }
  if (has(borders, Borders::Bottom)) {
    for (std::uint16_t x = left; x <= right; ++x) put(x, bottom, set.horizontal);
  }
  // Corners come after the sides, whose lines run through the corner cells. Where only one of the
  // two sides exists, its line reaches the edge.
  if (has(borders, Borders::Top) && has(borders, Borders::Left)) put(left, top, set.top_left);
  if (has(borders, Borders::Top) && has(borders, Borders::Right)) put(right, top, set.top_right);
  if (has(borders, Borders::Bottom) && has(borders, Borders::Left)) put(left, bottom, set.bottom_left);
  if (has(borders, Borders::Bottom) && has(borders, Borders::Right)) put(right, bottom, set.bottom_right);

  // Titles replace the border glyphs beneath them but keep the border's colours where their own
  // style sets none.
  render_titles(*this, area, TitlePosition::Top, buf);
  render_titles(*this, area, TitlePosition::Bottom, buf);
}

}  // namespace termui
