#include "termui/buffer.hpp"

#include <algorithm>
#include <cstring>

#include "termui/width.hpp"

namespace termui {
namespace {

// Length of the longest prefix of `s` within `max` bytes that ends on a
// character boundary.
std::size_t whole_chars(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xc0) == 0x80) --n;
  return n;
}

}  // namespace

void Cell::set_symbol(std::string_view s) {
  len = static_cast<std::uint8_t>(whole_chars(s, kMaxBytes));
  // Clearing all of it is one fixed-size store; a memset of the rest is not.
  bytes = {};
  std::memcpy(bytes.data(), s.data(), len);
}

void Cell::set_style(const Style& s) {
  if (s.fg) fg = *s.fg;
  if (s.bg) bg = *s.bg;
  modifier = (modifier & ~s.sub_modifier) | s.add_modifier;
}

Buffer::Buffer(Rect area) : area_(area), cells_(area.area()) {}

const Cell* Buffer::get(std::uint16_t x, std::uint16_t y) const {
  if (!area_.contains({x, y})) return nullptr;
  return &cells_[index_of(x, y)];
}

Cell* Buffer::get(std::uint16_t x, std::uint16_t y) {
  if (!area_.contains({x, y})) return nullptr;
  return &cells_[index_of(x, y)];
}

std::string_view Buffer::link_of(const Cell& c) const {
  if (c.link == 0 || c.link > links_.size()) return {};
  return links_[c.link - 1];
}

std::uint16_t Buffer::intern_link(std::string_view target) {
  if (target.empty()) return 0;
  // The target is written inside an escape sequence: only printable ASCII
  // may stand as it is, so nothing in it can end or extend the sequence.
  std::string safe;
  const bool clean = std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
  if (!clean) {
    safe.reserve(target.size() + 8);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char b : target) {
      if (b > 0x20 && b < 0x7f) {
        safe += static_cast<char>(b);
      } else {
        safe += '%';
        safe += kHex[b >> 4];
        safe += kHex[b & 0xf];
      }
    }
    target = safe;
  }
  if (auto it = link_index_.find(target); it != link_index_.end()) return it->second;
  if (links_.size() >= 0xffff) return 0;
  links_.emplace_back(target);
  const auto index = static_cast<std::uint16_t>(links_.size());
  link_index_.emplace(links_.back(), index);
  return index;
}

void Buffer::reset() {
  // From a constant: a blank built in the loop stalls every store on itself.
  static const Cell kBlank{};
  std::fill(cells_.begin(), cells_.end(), kBlank);
  links_.clear();
  link_index_.clear();
}

void Buffer::resize(Rect area) {
  area_ = area;
  cells_.assign(area.area(), Cell{});
  links_.clear();
  link_index_.clear();
}

void Buffer::put(std::size_t idx, std::uint16_t x, std::string_view sym, unsigned w, const Style& style,
                 std::uint16_t link) {
  const std::size_t row_start = idx - (x - area_.x);
  const std::size_t row_end = row_start + area_.width;
  // Cutting into the right half of a wide character: blank its left part.
  if (cells_[idx].is_tail()) {
    std::size_t j = idx;
    while (j > row_start && cells_[j].is_tail()) --j;
    for (; j < idx; ++j) cells_[j].set_symbol(" ");
  }
  // Cutting into the left half of one: blank the tails left behind.
  for (std::size_t k = idx + w; k < row_end && cells_[k].is_tail(); ++k) cells_[k].set_symbol(" ");

  Cell& head = cells_[idx];
  head.set_symbol(sym);
  head.set_style(style);
  head.link = link;
  for (unsigned t = 1; t < w; ++t) {
    Cell& tail = cells_[idx + t];
    tail = head;
    tail.set_symbol("");
  }
}

std::uint16_t Buffer::set_stringn(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                                  const Style& style, std::uint16_t link) {
  bool cut = false;
  return write(x, y, text, max_width, style, link, cut);
}

std::uint16_t Buffer::write(std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t max_width,
                            const Style& style, std::uint16_t link, bool& cut) {
  cut = false;
  if (!area_.contains({x, y})) return x;
  const std::size_t limit = std::min<std::size_t>(area_.right(), std::size_t{x} + std::min<std::size_t>(max_width, 0xffff));
  std::size_t col = x;
  std::size_t last_head = SIZE_MAX;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // Printable ASCII, most of every frame: one column, its own byte.
    if (const auto b = static_cast<unsigned char>(text[i]); b >= 0x20 && b < 0x7f) {
      if (col + 1 > limit) {
        cut = true;
        break;
      }
      last_head = index_of(static_cast<std::uint16_t>(col), y);
      put(last_head, static_cast<std::uint16_t>(col), text.substr(i, 1), 1, style, link);
      ++col;
      ++i;
      continue;
    }
    const char32_t c = decode_utf8(text, i);
    if (c == U'\t') {
      for (unsigned k = char_width(c); k > 0; --k) {
        if (col + 1 > limit) {
          cut = true;
          return static_cast<std::uint16_t>(col);
        }
        put(index_of(static_cast<std::uint16_t>(col), y), static_cast<std::uint16_t>(col), " ", 1, style, link);
        ++col;
      }
      last_head = SIZE_MAX;
      continue;
    }
    // Apart, every terminal draws each part of a joined sequence at the
    // width counted here.
    if (is_dropped_from_cells(c)) continue;
    // One that terminals draw at widths of their own shows as U+FFFD (ASCII
    // never does, and it is most of every frame).
    const bool replaced = c >= 0x80 && is_replaced_char(c);
    unsigned w = replaced ? 1 : char_width(c);
    // A decoded character's own bytes are its UTF-8 form; only an invalid
    // sequence or a replaced character needs the replacement in its place.
    const std::string_view sym =
        c == 0xfffd || replaced ? std::string_view("\xef\xbf\xbd") : text.substr(start, i - start);
    if (w == 0) {
      if (last_head == SIZE_MAX) continue;
      Cell& head = cells_[last_head];
      if (head.len + sym.size() <= Cell::kMaxBytes) {
        std::memcpy(head.bytes.data() + head.len, sym.data(), sym.size());
        head.len = static_cast<std::uint8_t>(head.len + sym.size());
      }
      continue;
    }
    w = std::min(w, 2u);
    if (col + w > limit) {
      cut = true;
      break;
    }
    last_head = index_of(static_cast<std::uint16_t>(col), y);
    put(last_head, static_cast<std::uint16_t>(col), sym, w, style, link);
    col += w;
  }
  return static_cast<std::uint16_t>(col);
}

std::uint16_t Buffer::set_span(std::uint16_t x, std::uint16_t y, const Span& span, std::size_t max_width,
                               const Style& base) {
  return set_stringn(x, y, span.content, max_width, base.patch(span.style), intern_link(span.link));
}

std::uint16_t Buffer::set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::size_t max_width,
                               const Style& base) {
  const Style line_style = base.patch(line.style);
  std::size_t remaining = max_width;
  for (const Span& span : line.spans) {
    if (remaining == 0) break;
    bool cut = false;
    const std::uint16_t next =
        write(x, y, span.content, remaining, line_style.patch(span.style), intern_link(span.link), cut);
    remaining -= std::min<std::size_t>(remaining, next - x);
    x = next;
    // Text after a cut stays hidden, like the rest of the cut span.
    if (cut) break;
  }
  return x;
}

void Buffer::set_style(Rect area, const Style& style) {
  // Widgets pass their default, empty style over whole areas every frame.
  if (style == Style{}) return;
  const Rect r = area.intersection(area_);
  if (r.is_empty()) return;
  // The choices taken once, not per cell: most calls set a background alone.
  const bool fg = style.fg.has_value();
  const bool bg = style.bg.has_value();
  const Color fg_color = style.fg.value_or(Color{});
  const Color bg_color = style.bg.value_or(Color{});
  const bool modifiers = style.add_modifier != Modifier::None || style.sub_modifier != Modifier::None;
  for (std::uint16_t y = r.y; y < r.bottom(); ++y) {
    Cell* row = &cells_[index_of(r.x, y)];
    for (std::uint16_t i = 0; i < r.width; ++i) {
      if (fg) row[i].fg = fg_color;
      if (bg) row[i].bg = bg_color;
      if (modifiers) row[i].modifier = (row[i].modifier & ~style.sub_modifier) | style.add_modifier;
    }
  }
}

bool operator==(const Buffer& a, const Buffer& b) {
  if (a.area_ != b.area_) return false;
  for (std::size_t i = 0; i < a.cells_.size(); ++i) {
    const Cell& ca = a.cells_[i];
    const Cell& cb = b.cells_[i];
    if (ca.symbol() != cb.symbol() || ca.fg != cb.fg || ca.bg != cb.bg || ca.modifier != cb.modifier) return false;
    if (a.link_of(ca) != b.link_of(cb)) return false;
  }
  return true;
}

}  // namespace termui
