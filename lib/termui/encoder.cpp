#include "termui/encoder.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace termui {
namespace {

// Modifiers that show on a blank cell; the others only change glyphs.
constexpr Modifier kVisibleOnBlank = Modifier::Underlined | Modifier::Reversed | Modifier::CrossedOut;

void append_num(std::string& out, unsigned n) {
  char buf[8];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

// ---- Looks: cells compared by what the terminal shows ----

// Two cells look the same when they show the same glyph in the same
// colours, ignoring what cannot be seen: the foreground and the glyph-only
// modifiers of a blank.
bool same_look(const Cell& a, std::string_view link_a, const Cell& b, std::string_view link_b) {
  if (a.len != b.len || a.symbol() != b.symbol() || a.bg != b.bg || link_a != link_b) return false;
  if (!a.is_blank()) return a.fg == b.fg && a.modifier == b.modifier;
  const Modifier va = a.modifier & kVisibleOnBlank;
  if (va != (b.modifier & kVisibleOnBlank)) return false;
  return va == Modifier::None || a.fg == b.fg;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t color_key(Color c) {
  return (std::uint64_t(c.kind) << 24) | (std::uint64_t(c.v0) << 16) | (std::uint64_t(c.g) << 8) | c.b;
}

// A hash that agrees with same_look.
std::uint64_t look_hash(const Cell& c, std::string_view link) {
  std::uint64_t h = c.len;
  for (std::uint8_t i = 0; i < c.len; ++i) h = h * 131 + static_cast<unsigned char>(c.bytes[i]);
  h = mix(h, color_key(c.bg));
  if (!link.empty()) h = mix(h, std::hash<std::string_view>{}(link));
  const Modifier shown = c.is_blank() ? (c.modifier & kVisibleOnBlank) : c.modifier;
  h = mix(h, static_cast<std::uint64_t>(shown));
  if (!c.is_blank() || shown != Modifier::None) h = mix(h, color_key(c.fg));
  return h;
}

std::uint64_t row_hash(const Buffer& b, std::uint16_t y) {
  const Rect a = b.area();
  std::uint64_t h = 0;
  const Cell* row = &b.cells()[std::size_t{y} * a.width];
  for (std::uint16_t x = 0; x < a.width; ++x) h = mix(h, look_hash(row[x], b.link_of(row[x])));
  return h;
}

// A blank the terminal can produce by erasing with the pen's background.
bool erasable(const Cell& c, std::string_view link, const EncodeOptions& o) {
  return c.is_blank() && link.empty() && (c.modifier & kVisibleOnBlank) == Modifier::None &&
         (o.background_erase || c.bg.is_reset());
}

// ---- SGR ----

void color_params(std::string& p, Color c, bool fg) {
  if (!p.empty()) p += ';';
  switch (c.kind) {
    case Color::Kind::Reset:
      p += fg ? "39" : "49";
      return;
    case Color::Kind::Named: {
      const unsigned i = c.v0 & 0xf;
      append_num(p, (i < 8 ? (fg ? 30 : 40) : (fg ? 90 - 8 : 100 - 8)) + i);
      return;
    }
    case Color::Kind::Indexed:
      p += fg ? "38;5;" : "48;5;";
      append_num(p, c.v0);
      return;
    case Color::Kind::Rgb:
      p += fg ? "38;2;" : "48;2;";
      append_num(p, c.v0);
      p += ';';
      append_num(p, c.g);
      p += ';';
      append_num(p, c.b);
      return;
  }
}

void modifier_params(std::string& p, Modifier on) {
  static constexpr struct {
    Modifier m;
    const char* code;
  } kCodes[] = {{Modifier::Bold, "1"},       {Modifier::Dim, "2"},      {Modifier::Italic, "3"},
                {Modifier::Underlined, "4"}, {Modifier::Reversed, "7"}, {Modifier::CrossedOut, "9"}};
  for (const auto& k : kCodes) {
    if (!has(on, k.m)) continue;
    if (!p.empty()) p += ';';
    p += k.code;
  }
}

std::string reset_form(const Pen& to) {
  std::string p = "0";
  modifier_params(p, to.modifier);
  if (!to.fg.is_reset()) color_params(p, to.fg, true);
  if (!to.bg.is_reset()) color_params(p, to.bg, false);
  return p;
}

std::string incremental_form(const Pen& from, const Pen& to) {
  std::string p;
  const Modifier removed = from.modifier & ~to.modifier;
  Modifier added = to.modifier & ~from.modifier;
  // One code turns both bold and dim off; whichever stays comes back.
  if (has(removed, Modifier::Bold) || has(removed, Modifier::Dim)) {
    p += "22";
    added |= to.modifier & (Modifier::Bold | Modifier::Dim);
  }
  static constexpr struct {
    Modifier m;
    const char* code;
  } kOff[] = {{Modifier::Italic, "23"}, {Modifier::Underlined, "24"}, {Modifier::Reversed, "27"},
              {Modifier::CrossedOut, "29"}};
  for (const auto& k : kOff) {
    if (!has(removed, k.m)) continue;
    if (!p.empty()) p += ';';
    p += k.code;
  }
  modifier_params(p, added);
  if (from.fg != to.fg) color_params(p, to.fg, true);
  if (from.bg != to.bg) color_params(p, to.bg, false);
  return p;
}

// ---- The writer of one frame ----

class FrameWriter {
 public:
  FrameWriter(Buffer& screen, const Buffer& next, ScreenState& st, const EncodeOptions& o, std::string& out)
      : screen_(screen), next_(next), st_(st), o_(o), out_(out), w_(next.area().width), h_(next.area().height) {}

  void full_repaint();
  void scroll_if_it_pays();
  void diff();
  void place_cursor(std::optional<Position> cursor);

 private:
  const Cell& next_at(std::uint16_t x, std::uint16_t y) const { return next_.cells()[std::size_t{y} * w_ + x]; }
  const Cell& screen_at(std::uint16_t x, std::uint16_t y) const { return screen_.cells()[std::size_t{y} * w_ + x]; }
  bool changed(std::uint16_t x, std::uint16_t y) const {
    const Cell& a = screen_at(x, y);
    const Cell& b = next_at(x, y);
    return !same_look(a, screen_.link_of(a), b, next_.link_of(b));
  }
  unsigned cell_width(std::uint16_t x, std::uint16_t y) const {
    unsigned w = 1;
    while (x + w < w_ && next_at(static_cast<std::uint16_t>(x + w), y).is_tail()) ++w;
    return w;
  }

  void move_to(std::uint16_t x, std::uint16_t y);
  void set_pen(const Pen& pen);
  void set_link(std::string_view link);
  // A pen with background `bg` that erases to plain blanks.
  void set_erase_pen(Color bg);
  void fill_rows(std::uint16_t from, std::uint16_t to, Color bg);
  void diff_row(std::uint16_t y);

  Buffer& screen_;
  const Buffer& next_;
  ScreenState& st_;
  const EncodeOptions& o_;
  std::string& out_;
  std::uint16_t w_;
  std::uint16_t h_;
};

void FrameWriter::move_to(std::uint16_t x, std::uint16_t y) {
  if (st_.cursor && st_.cursor->x == x && st_.cursor->y == y) return;
  std::string best = "\x1b[";
  if (y > 0 || x > 0) append_num(best, y + 1u);
  if (x > 0) {
    best += ';';
    append_num(best, x + 1u);
  }
  best += 'H';
  if (st_.cursor && st_.cursor->y == y) {
    const std::uint16_t cx = st_.cursor->x;
    std::string rel;
    if (x > cx) {
      const unsigned n = x - cx;
      // Reprinting a short unchanged gap in the current pen beats a move.
      bool reprint = n <= 3 && st_.pen && st_.link.empty();
      for (std::uint16_t g = cx; reprint && g < x; ++g) {
        const Cell& c = next_at(g, y);
        reprint = c.len == 1 && static_cast<unsigned char>(c.bytes[0]) < 0x80 && c.link == 0 &&
                  Pen{c.fg, c.bg, c.modifier} == *st_.pen;
      }
      if (reprint) {
        for (std::uint16_t g = cx; g < x; ++g) rel += next_at(g, y).bytes[0];
      } else {
        rel = "\x1b[";
        if (n > 1) append_num(rel, n);
        rel += 'C';
      }
    } else {
      const unsigned n = cx - x;
      rel = "\x1b[";
      if (n > 1) append_num(rel, n);
      rel += 'D';
      std::string from_start = "\r";
      if (x > 0) {
        from_start += "\x1b[";
        if (x > 1) append_num(from_start, x);
        from_start += 'C';
      }
      if (from_start.size() < rel.size()) rel = from_start;
    }
    if (rel.size() < best.size()) best = rel;
  }
  out_ += best;
  st_.cursor = Position{x, y};
}

void FrameWriter::set_pen(const Pen& pen) {
  if (st_.pen && *st_.pen == pen) return;
  out_ += sgr_sequence(st_.pen, pen);
  st_.pen = pen;
}

void FrameWriter::set_link(std::string_view link) {
  if (st_.link == link) return;
  out_ += "\x1b]8;;";
  out_ += link;
  out_ += "\x1b\\";
  st_.link = link;
}

void FrameWriter::set_erase_pen(Color bg) {
  set_link("");
  Pen pen = st_.pen.value_or(Pen{});
  pen.bg = bg;
  pen.modifier = pen.modifier & ~kVisibleOnBlank;
  set_pen(pen);
}

void FrameWriter::fill_rows(std::uint16_t from, std::uint16_t to, Color bg) {
  Cell blank;
  blank.bg = bg;
  for (std::uint16_t y = from; y < to; ++y) {
    for (std::uint16_t x = 0; x < w_; ++x) screen_.at(x, y) = blank;
  }
}

void FrameWriter::full_repaint() {
  // Clear with the background most blank cells have, so they need no bytes.
  std::vector<std::pair<Color, std::size_t>> counts;
  for (const Cell& c : next_.cells()) {
    if (!erasable(c, next_.link_of(c), o_)) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == c.bg; });
    if (it != counts.end()) {
      ++it->second;
    } else if (counts.size() < 16) {
      counts.emplace_back(c.bg, 1);
    }
  }
  Color fill;
  std::size_t most = 0;
  for (const auto& [color, n] : counts) {
    if (n > most) fill = color, most = n;
  }
  screen_.resize(next_.area());
  set_erase_pen(fill);
  out_ += "\x1b[2J";
  fill_rows(0, h_, fill);
}

void FrameWriter::scroll_if_it_pays() {
  if (h_ < 2 || w_ == 0 || screen_.area() != next_.area()) return;
  std::vector<std::uint64_t> old_rows(h_), new_rows(h_);
  std::size_t differing = 0;
  for (std::uint16_t y = 0; y < h_; ++y) {
    old_rows[y] = row_hash(screen_, y);
    new_rows[y] = row_hash(next_, y);
    differing += old_rows[y] != new_rows[y];
  }
  if (differing < 2) return;

  // The band of rows [a, b] that shows old rows moved by k (up: from a + k);
  // its worth is the rows that would otherwise be rewritten.
  struct Candidate {
    unsigned gain = 0;
    std::uint16_t k = 0, a = 0, b = 0;
    bool up = true;
  } best;
  for (std::uint16_t k = 1; k < h_; ++k) {
    for (bool up : {true, false}) {
      unsigned gain = 0;
      int start = -1;
      for (int y = 0; y <= h_; ++y) {
        const int src = up ? y + k : y - k;
        const bool match = y < h_ && src >= 0 && src < h_ && new_rows[y] == old_rows[src];
        if (match) {
          if (start < 0) start = y, gain = 0;
          gain += new_rows[y] != old_rows[y];
          continue;
        }
        if (start >= 0 && gain > best.gain) {
          best = {gain, k, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(y - 1), up};
        }
        start = -1;
      }
    }
  }
  if (best.gain == 0) return;

  const std::uint16_t k = best.k;
  const std::uint16_t top = best.up ? best.a : static_cast<std::uint16_t>(best.a - k);
  const std::uint16_t bottom = best.up ? static_cast<std::uint16_t>(best.b + k) : best.b;
  // Hashes can collide: every moved row must really match.
  for (std::uint16_t y = best.a; y <= best.b; ++y) {
    const std::uint16_t src = best.up ? static_cast<std::uint16_t>(y + k) : static_cast<std::uint16_t>(y - k);
    for (std::uint16_t x = 0; x < w_; ++x) {
      const Cell& a = screen_at(x, src);
      const Cell& b = next_at(x, y);
      if (!same_look(a, screen_.link_of(a), b, next_.link_of(b))) return;
    }
  }
  // The rows coming in are erased with the pen's background: take the one
  // the first of them ends with.
  const std::uint16_t exposed = best.up ? static_cast<std::uint16_t>(bottom - k + 1) : top;
  const Cell& sample = next_at(static_cast<std::uint16_t>(w_ - 1), exposed);
  const Color fill = erasable(sample, next_.link_of(sample), o_) ? sample.bg : Color{};

  // Rough byte costs: a changed cell is a byte or more, a row with changes a move.
  Cell blank;
  blank.bg = fill;
  std::size_t rewrite = 0;
  std::size_t after_scroll = st_.scroll_region == std::pair{top, bottom} ? 4 : 12;
  for (std::uint16_t y = top; y <= bottom; ++y) {
    const bool incoming = y >= exposed && y < exposed + k;
    std::size_t old_cells = 0;
    std::size_t new_cells = 0;
    for (std::uint16_t x = 0; x < w_; ++x) {
      old_cells += changed(x, y);
      const Cell& c = next_at(x, y);
      if (incoming) new_cells += !same_look(blank, "", c, next_.link_of(c));
    }
    rewrite += old_cells + (old_cells > 0 ? 6 : 0);
    after_scroll += new_cells + (new_cells > 0 ? 6 : 0);
  }
  if (after_scroll >= rewrite) return;

  if (st_.scroll_region != std::pair{top, bottom}) {
    out_ += "\x1b[";
    if (top != 0 || bottom != h_ - 1) {
      append_num(out_, top + 1u);
      out_ += ';';
      append_num(out_, bottom + 1u);
    }
    out_ += 'r';
    st_.scroll_region = std::pair{top, bottom};
    st_.cursor = Position{0, 0};  // setting the region homes the cursor
  }
  set_erase_pen(fill);
  out_ += "\x1b[";
  if (k > 1) append_num(out_, k);
  out_ += best.up ? 'S' : 'T';

  if (best.up) {
    for (std::uint16_t y = top; y + k <= bottom; ++y) {
      for (std::uint16_t x = 0; x < w_; ++x) screen_.at(x, y) = screen_at(x, static_cast<std::uint16_t>(y + k));
    }
    fill_rows(static_cast<std::uint16_t>(bottom - k + 1), static_cast<std::uint16_t>(bottom + 1), fill);
  } else {
    for (std::uint16_t y = bottom; y >= top + k; --y) {
      for (std::uint16_t x = 0; x < w_; ++x) screen_.at(x, y) = screen_at(x, static_cast<std::uint16_t>(y - k));
    }
    fill_rows(top, static_cast<std::uint16_t>(top + k), fill);
  }
}

void FrameWriter::diff_row(std::uint16_t y) {
  // Where the row ends in blanks of one background: those can be erased.
  std::uint16_t tail_start = w_;
  const Cell& last = next_at(static_cast<std::uint16_t>(w_ - 1), y);
  if (erasable(last, next_.link_of(last), o_)) {
    while (tail_start > 0) {
      const Cell& c = next_at(static_cast<std::uint16_t>(tail_start - 1), y);
      if (!erasable(c, next_.link_of(c), o_) || c.bg != last.bg) break;
      --tail_start;
    }
  }

  for (std::uint16_t x = 0; x < w_;) {
    const Cell& cell = next_at(x, y);
    if (cell.is_tail()) {
      ++x;
      continue;
    }
    const unsigned w = cell_width(x, y);
    bool dirty = false;
    for (unsigned t = 0; t < w && !dirty; ++t) dirty = changed(static_cast<std::uint16_t>(x + t), y);
    if (!dirty) {
      x = static_cast<std::uint16_t>(x + w);
      continue;
    }
    if (x >= tail_start) {
      unsigned pending = 0;
      for (std::uint16_t t = x; t < w_; ++t) pending += changed(t, y);
      if (pending > 3) {
        move_to(x, y);
        set_erase_pen(last.bg);
        out_ += "\x1b[K";
        return;
      }
    }
    move_to(x, y);
    set_pen({cell.fg, cell.bg, cell.modifier});
    set_link(next_.link_of(cell));
    const std::string_view sym = cell.symbol();
    out_ += sym;
    x = static_cast<std::uint16_t>(x + w);
    // After the last column the terminal waits to wrap, and a character
    // with joined marks may be drawn at a width of the terminal's choosing:
    // either way the next position is set afresh.
    bool single = true;
    for (std::size_t i = 1; i < sym.size() && single; ++i) {
      single = (static_cast<unsigned char>(sym[i]) & 0xc0) == 0x80;
    }
    if (x >= w_ || !single) {
      st_.cursor.reset();
    } else {
      st_.cursor = Position{x, y};
    }
  }
}

void FrameWriter::diff() {
  for (std::uint16_t y = 0; y < h_; ++y) diff_row(y);
  set_link("");
}

void FrameWriter::place_cursor(std::optional<Position> cursor) {
  if (cursor && next_.area().contains(*cursor)) {
    move_to(cursor->x, cursor->y);
    if (st_.cursor_visible != true) out_ += "\x1b[?25h";
    st_.cursor_visible = true;
  } else {
    if (st_.cursor_visible != false) out_ += "\x1b[?25l";
    st_.cursor_visible = false;
  }
}

}  // namespace

std::string sgr_sequence(const std::optional<Pen>& from, const Pen& to) {
  if (from && *from == to) return {};
  std::string params = reset_form(to);
  if (from) {
    std::string inc = incremental_form(*from, to);
    if (inc.size() < params.size()) params = std::move(inc);
  }
  // "\x1b[0m" says the same as "\x1b[m".
  if (params == "0") params.clear();
  return "\x1b[" + params + "m";
}

void encode_frame(Buffer& screen, const Buffer& next, std::optional<Position> cursor, bool full, ScreenState& state,
                  const EncodeOptions& options, std::string& out) {
  FrameWriter writer(screen, next, state, options, out);
  if (full || screen.area() != next.area()) {
    writer.full_repaint();
  } else {
    writer.scroll_if_it_pays();
  }
  if (!next.area().is_empty()) writer.diff();
  writer.place_cursor(cursor);
}

}  // namespace termui
