#include "termui/encoder.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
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

bool same_symbol(const Cell& a, const Cell& b) {
  return a.len == b.len && std::memcmp(a.bytes.data(), b.bytes.data(), a.len) == 0;
}

// Two cells look the same when they show the same glyph in the same
// colours, ignoring what cannot be seen: the foreground and the glyph-only
// modifiers of a blank. Link indices belong to their buffers, so links are
// compared by target.
bool same_look(const Buffer& ba, const Cell& a, const Buffer& bb, const Cell& b) {
  if ((a.link | b.link) == 0 && std::memcmp(&a, &b, sizeof(Cell)) == 0) return true;
  if (!same_symbol(a, b) || a.bg != b.bg) return false;
  if ((a.link | b.link) != 0 && ba.link_of(a) != bb.link_of(b)) return false;
  if (!a.is_blank()) return a.fg == b.fg && a.modifier == b.modifier;
  const Modifier va = a.modifier & kVisibleOnBlank;
  if (va != (b.modifier & kVisibleOnBlank)) return false;
  return va == Modifier::None || a.fg == b.fg;
}

// A hash of a row's cells as stored, links by target. Rows that only look
// alike may hash apart; that costs a missed scroll, never a wrong screen.
std::uint64_t row_hash(const Buffer& b, std::uint16_t y) {
  const Rect a = b.area();
  const Cell* row = &b.cells()[std::size_t{y} * a.width];
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (std::uint16_t x = 0; x < a.width; ++x) {
    // Read straight from the cell: copying it out first stalls on the stores.
    static_assert(offsetof(Cell, link) == 26 && sizeof(Cell) == 28);
    const auto* p = reinterpret_cast<const unsigned char*>(&row[x]);
    std::uint64_t words[4];
    std::uint16_t rest;
    std::memcpy(&words[0], p, 8);
    std::memcpy(&words[1], p + 8, 8);
    std::memcpy(&words[2], p + 16, 8);
    std::memcpy(&rest, p + 24, 2);
    words[3] = rest;
    if (row[x].link != 0) words[3] ^= std::hash<std::string_view>{}(b.link_of(row[x]));
    // Independent products, one dependent step per cell: cheap enough to
    // hash every row of every frame.
    const std::uint64_t cell = (words[0] * 0x9e3779b97f4a7c15ULL) ^ (words[1] * 0xc2b2ae3d27d4eb4fULL) ^
                               (words[2] * 0x165667b19e3779f9ULL) ^ (words[3] * 0xff51afd7ed558ccdULL);
    h = (h ^ (cell >> 31) ^ cell) * 0x100000001b3ULL;
  }
  return h ^ (h >> 29);
}

// A blank the terminal can produce by erasing with the pen's background.
bool erasable(const Cell& c, const EncodeOptions& o) {
  return c.is_blank() && c.link == 0 && (c.modifier & kVisibleOnBlank) == Modifier::None &&
         (o.background_erase || c.bg.is_reset());
}

// Cells that a rewrite of the row would have to print: all but blanks.
std::size_t printed_cells(const Buffer& b, std::uint16_t y) {
  const Cell* row = &b.cells()[std::size_t{y} * b.area().width];
  std::size_t n = 0;
  for (std::uint16_t x = 0; x < b.area().width; ++x) n += !row[x].is_blank();
  return n;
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
  // Row y holds the same bytes on screen as in the next frame, with no links.
  bool unchanged_row(std::uint16_t y) const;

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

bool FrameWriter::unchanged_row(std::uint16_t y) const {
  const Cell* now = &screen_.cells()[std::size_t{y} * w_];
  const Cell* want = &next_.cells()[std::size_t{y} * w_];
  // Equal bytes look the same unless a link index stands for different
  // targets in the two buffers.
  return std::memcmp(now, want, std::size_t{w_} * sizeof(Cell)) == 0 &&
         std::none_of(want, want + w_, [](const Cell& c) { return c.link != 0; });
}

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
  for (std::uint16_t y = from; y < to; ++y) std::fill_n(&screen_.at(0, y), w_, blank);
}

void FrameWriter::full_repaint() {
  // Clear with the background most blank cells have, so they need no bytes.
  std::vector<std::pair<Color, std::size_t>> counts;
  for (const Cell& c : next_.cells()) {
    if (!erasable(c, o_)) continue;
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
  st_.row_hashes.clear();
  set_erase_pen(fill);
  out_ += "\x1b[2J";
  fill_rows(0, h_, fill);
}

void FrameWriter::scroll_if_it_pays() {
  // The screen's row hashes are the last frame's; the next frame's are kept
  // for the frame after this one.
  std::vector<std::uint64_t> old_rows = std::move(st_.row_hashes);
  const bool known = old_rows.size() == h_ && w_ > 0 && screen_.area() == next_.area();
  st_.row_hashes.assign(h_, 0);
  // A row left as it was keeps its hash: most rows of a frame are.
  for (std::uint16_t y = 0; y < h_; ++y) {
    st_.row_hashes[y] = known && unchanged_row(y) ? old_rows[y] : row_hash(next_, y);
  }
  const std::vector<std::uint64_t>& new_rows = st_.row_hashes;
  if (h_ < 2 || w_ == 0 || screen_.area() != next_.area()) return;
  if (!known) {
    old_rows.resize(h_);
    for (std::uint16_t y = 0; y < h_; ++y) old_rows[y] = row_hash(screen_, y);
  }
  std::size_t differing = 0;
  for (std::uint16_t y = 0; y < h_; ++y) differing += old_rows[y] != new_rows[y];
  if (differing < 2) return;
  // A scroll gains only where a changed row shows an old row from elsewhere;
  // most frames (an animation, a repaint) have none, and the search below
  // costs the square of the height.
  std::vector<std::uint64_t> seen = old_rows;
  std::sort(seen.begin(), seen.end());
  bool moved = false;
  for (std::uint16_t y = 0; y < h_ && !moved; ++y) {
    moved = new_rows[y] != old_rows[y] && std::binary_search(seen.begin(), seen.end(), new_rows[y]);
  }
  if (!moved) return;

  // The band of rows [a, b] that shows old rows moved by k (up: from a + k);
  // its worth is the rows that would otherwise be rewritten. Hashes only
  // choose the band: the cell diff afterwards mends any row that differs.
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
  const std::uint16_t exposed = best.up ? static_cast<std::uint16_t>(bottom - k + 1) : top;

  // Rough byte costs: a rewritten row prints its glyphs after a move.
  std::size_t rewrite = 0;
  std::size_t after_scroll = st_.scroll_region == std::pair{top, bottom} ? 4 : 12;
  for (std::uint16_t y = top; y <= bottom; ++y) {
    const std::size_t cells = printed_cells(next_, y) + 6;
    if (old_rows[y] != new_rows[y]) rewrite += cells;
    if (y >= exposed && y < exposed + k) after_scroll += cells;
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
  // Scrolling up erases the rows coming in with the pen's background: take
  // the one the first of them ends with. Scrolling down is filled with the
  // default background by some terminals (xterm.js) whatever the pen says,
  // so it goes with the default one and the diff paints any other.
  const Cell& sample = next_at(static_cast<std::uint16_t>(w_ - 1), exposed);
  const Color fill = best.up && erasable(sample, o_) ? sample.bg : Color{};
  set_erase_pen(fill);
  out_ += "\x1b[";
  if (k > 1) append_num(out_, k);
  out_ += best.up ? 'S' : 'T';

  if (best.up) {
    for (std::uint16_t y = top; y + k <= bottom; ++y) {
      std::copy_n(&screen_.at(0, static_cast<std::uint16_t>(y + k)), w_, &screen_.at(0, y));
    }
  } else {
    for (std::uint16_t y = bottom; y >= top + k; --y) {
      std::copy_n(&screen_.at(0, static_cast<std::uint16_t>(y - k)), w_, &screen_.at(0, y));
    }
  }
  fill_rows(exposed, static_cast<std::uint16_t>(exposed + k), fill);
}

void FrameWriter::diff_row(std::uint16_t y) {
  const Cell* now = &screen_.cells()[std::size_t{y} * w_];
  const Cell* want = &next_.cells()[std::size_t{y} * w_];
  if (unchanged_row(y)) return;
  // Where the row ends in blanks of one background, found at the first
  // change: those can be erased in one go.
  int tail_start = -1;
  for (std::uint16_t x = 0; x < w_;) {
    const Cell& cell = want[x];
    if (cell.is_tail()) {
      ++x;
      continue;
    }
    unsigned w = 1;
    while (x + w < w_ && want[x + w].is_tail()) ++w;
    bool dirty = false;
    for (unsigned t = 0; t < w && !dirty; ++t) dirty = !same_look(screen_, now[x + t], next_, want[x + t]);
    if (!dirty) {
      x = static_cast<std::uint16_t>(x + w);
      continue;
    }
    if (tail_start < 0) {
      tail_start = w_;
      const Cell& last = want[w_ - 1];
      while (tail_start > 0 && erasable(want[tail_start - 1], o_) && want[tail_start - 1].bg == last.bg) --tail_start;
    }
    if (x >= tail_start) {
      unsigned pending = 0;
      for (std::uint16_t t = x; t < w_ && pending <= 3; ++t) pending += !same_look(screen_, now[t], next_, want[t]);
      if (pending > 3) {
        move_to(x, y);
        set_erase_pen(want[w_ - 1].bg);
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
