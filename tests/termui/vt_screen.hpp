/*
 * Turns a byte stream into a grid of cells that can be compared with a Buffer. feed queues the
 * bytes and step takes one complete item at a time, passing it to print, csi or osc or handling it
 * itself. Colours, modifiers and link form a pen that stays in force until changed and is stamped
 * on each character printed. The cursor, scroll region and pending wrap persist between calls as
 * well, so bytes must be fed in the order written. Sequences outside the model are mostly
 * collected in unknown_, which a test can inspect.
 */
#pragma once
// A small terminal model for tests: it interprets the sequences a frame
// writer emits the way xterm does (pending wrap, erase with the current
// background, scroll regions, wide characters) so a test can check that the
// bytes written really show the buffer that was drawn. Where terminals
// differ it takes the strictest: rows scrolled in from the top come in the
// default background, as xterm.js fills them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/style.hpp"
#include "termui/width.hpp"

namespace vt {

// A wide character takes two cells: the head holds the symbol, and the next one has tail set and
// an empty symbol. A default cell is a space in default colours.
struct VtCell {
  std::string symbol = " ";
  bool tail = false;
  termui::Color fg;
  termui::Color bg;
  termui::Modifier mods = termui::Modifier::None;
  std::string link;
};

class Screen {
 public:
  // Both sizes must be at least 1, since the last row and column are computed by subtracting 1.
  // With bce false, erased cells get the default background instead of the pen's.
  Screen(std::uint16_t w, std::uint16_t h, bool bce = true)
      : w_(w), h_(h), bce_(bce), cells_(std::size_t{w} * h), bottom_(static_cast<std::uint16_t>(h - 1)) {}

  // Input may be cut anywhere: an unfinished item stays in pending_ until more arrives. Feeding
  // "\x1b[3" and then "1m" has the same effect as feeding "\x1b[31m" at once.
  void feed(std::string_view bytes) {
    pending_ += bytes;
    std::size_t i = 0;
    while (i < pending_.size()) {
      const std::size_t n = step(std::string_view(pending_).substr(i));
      if (n == 0) break;
      i += n;
    }
    pending_.erase(0, i);
  }

  const VtCell& at(std::uint16_t x, std::uint16_t y) const { return cells_[std::size_t{y} * w_ + x]; }
  std::uint16_t cursor_x() const { return x_; }
  std::uint16_t cursor_y() const { return y_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool in_sync() const { return sync_; }
  // Sequences this model does not know, in the order met.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // Tails are skipped, so a wide character appears once and the string can hold fewer characters
  // than the row has columns.
  std::string row(std::uint16_t y) const {
    std::string s;
    for (std::uint16_t x = 0; x < w_; ++x) {
      if (!at(x, y).tail) s += at(x, y).symbol;
    }
    return s;
  }

  // "" when every cell shows what `buf` holds; else the first difference.
  std::string mismatch(const termui::Buffer& buf) const {
    using termui::Modifier;
    // These modifiers show even on a blank cell, as a line or as swapped colours. Bold, dim and
    // italic do not, so blanks may differ in them.
    const Modifier visible = Modifier::Underlined | Modifier::Reversed | Modifier::CrossedOut;
    for (std::uint16_t y = 0; y < h_; ++y) {
      for (std::uint16_t x = 0; x < w_; ++x) {
        const termui::Cell& b = buf.at(x, y);
        const VtCell& v = at(x, y);
        const std::string where = "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        if (b.is_tail() != v.tail) return where + "tail differs";
        if (b.is_tail()) continue;
        if (b.symbol() != v.symbol) return where + "symbol '" + v.symbol + "' instead of '" + std::string(b.symbol()) + "'";
        if (!(b.bg == v.bg)) return where + "background differs";
        if (buf.link_of(b) != v.link) return where + "link '" + v.link + "' instead of '" + std::string(buf.link_of(b)) + "'";
        const bool blank = b.is_blank();
        const Modifier bm = blank ? (b.modifier & visible) : b.modifier;
        const Modifier vm = blank ? (v.mods & visible) : v.mods;
        if (bm != vm) return where + "modifiers differ";
        // The foreground of a blank cell matters only when a visible modifier draws with it.
        if ((!blank || bm != Modifier::None) && !(b.fg == v.fg)) return where + "foreground differs";
      }
    }
    return "";
  }

 private:
  VtCell& cell(std::uint16_t x, std::uint16_t y) { return cells_[std::size_t{y} * w_ + x]; }

  // Erasing takes at most the background from the pen; modifiers and link are dropped.
  VtCell erased() const {
    VtCell c;
    if (bce_) c.bg = bg_;
    return c;
  }

  // The other half of a wide character that (x, y) cuts becomes a blank.
  void break_wide(std::uint16_t x, std::uint16_t y) {
    // The cell is the right half of a wide character, so its head goes blank too. Both cells keep
    // their colours.
    if (cell(x, y).tail && x > 0) {
      cell(static_cast<std::uint16_t>(x - 1), y).symbol = " ";
      cell(x, y).tail = false;
      cell(x, y).symbol = " ";
    }
    // The cell is the left half, so the tail after it becomes an ordinary space.
    if (x + 1 < w_ && cell(static_cast<std::uint16_t>(x + 1), y).tail) {
      cell(static_cast<std::uint16_t>(x + 1), y).tail = false;
      cell(static_cast<std::uint16_t>(x + 1), y).symbol = " ";
    }
  }

  // Both bounds are inclusive. Rows move one step per round, so a count larger than the region
  // simply leaves it all erased.
  void scroll_up(std::uint16_t top, std::uint16_t bottom, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
      for (std::uint16_t y = top; y < bottom; ++y) {
        for (std::uint16_t x = 0; x < w_; ++x) cell(x, y) = cell(x, static_cast<std::uint16_t>(y + 1));
      }
      for (std::uint16_t x = 0; x < w_; ++x) cell(x, bottom) = erased();
    }
  }

  void scroll_down(std::uint16_t top, std::uint16_t bottom, unsigned n) {
    for (unsigned k = 0; k < n; ++k) {
      // Goes from the bottom upwards so that each row is copied before it is overwritten.
      for (std::uint16_t y = bottom; y > top; --y) {
        for (std::uint16_t x = 0; x < w_; ++x) cell(x, y) = cell(x, static_cast<std::uint16_t>(y - 1));
      }
      for (std::uint16_t x = 0; x < w_; ++x) cell(x, top) = VtCell{};
    }
  }

  // Scrolls only on the region's last row. Below the region the cursor moves down and stops at the
  // last screen row. The column is kept.
  void line_feed() {
    if (y_ == bottom_) {
      scroll_up(top_, bottom_, 1);
    } else if (y_ + 1 < h_) {
      ++y_;
    }
  }

  void print(char32_t c, std::string_view bytes) {
    const unsigned w = std::min(termui::char_width(c), 2u);
    // A zero-width character is appended to the head of the character before the cursor. After a
    // wide one in columns 3 and 4 the cursor is at 5; column 4 is a tail, so the mark goes to 3.
    // With a wrap pending, the cursor still stands on the last written column.
    if (w == 0) {
      // Joins the character just written.
      std::uint16_t px = wrap_pending_ ? x_ : static_cast<std::uint16_t>(x_ > 0 ? x_ - 1 : 0);
      while (px > 0 && cell(px, y_).tail) --px;
      cell(px, y_).symbol += bytes;
      return;
    }
    // A wide character never straddles the edge: at column 9 of 10, 9 + 2 exceeds 10, so it moves
    // to the next row.
    if (wrap_pending_ || x_ + w > w_) {
      x_ = 0;
      wrap_pending_ = false;
      line_feed();
    }
    break_wide(x_, y_);
    // The second column may cut into another wide character, which must be broken as well.
    if (w == 2) break_wide(static_cast<std::uint16_t>(x_ + 1), y_);
    VtCell& head = cell(x_, y_);
    head = VtCell{std::string(bytes), false, fg_, bg_, mods_, link_};
    if (w == 2) {
      VtCell& t = cell(static_cast<std::uint16_t>(x_ + 1), y_);
      t = head;
      t.tail = true;
      t.symbol.clear();
    }
    // Filling the last column leaves the cursor there and delays the wrap until the next character
    // that takes up a column. A full bottom row therefore does not scroll by itself.
    if (x_ + w >= w_) {
      x_ = static_cast<std::uint16_t>(w_ - 1);
      wrap_pending_ = true;
    } else {
      x_ = static_cast<std::uint16_t>(x_ + w);
    }
  }

  // An empty field counts as 0, so "1;;3" gives 1, 0, 3, while an empty string gives no numbers at
  // all. Characters other than digits and semicolons are skipped.
  static std::vector<unsigned> numbers(std::string_view p) {
    std::vector<unsigned> v(1, 0);
    bool any = false;
    for (char ch : p) {
      if (ch == ';') {
        v.push_back(0);
      } else if (ch >= '0' && ch <= '9') {
        v.back() = v.back() * 10 + static_cast<unsigned>(ch - '0');
        any = true;
      }
    }
    if (!any && v.size() == 1) v.clear();
    return v;
  }

  void sgr(const std::vector<unsigned>& p) {
    using termui::Color;
    using termui::Modifier;
    if (p.empty()) {
      fg_ = bg_ = Color{};
      mods_ = Modifier::None;
      return;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      const unsigned n = p[i];
      if (n == 0) {
        fg_ = bg_ = Color{};
        mods_ = Modifier::None;
      } else if (n == 1) {
        mods_ |= Modifier::Bold;
      } else if (n == 2) {
        mods_ |= Modifier::Dim;
      } else if (n == 3) {
        mods_ |= Modifier::Italic;
      } else if (n == 4) {
        mods_ |= Modifier::Underlined;
      } else if (n == 7) {
        mods_ |= Modifier::Reversed;
      } else if (n == 9) {
        mods_ |= Modifier::CrossedOut;
      } else if (n == 22) {
        // Bold and dim share this one reset code, so a writer that drops just one of them has to
        // set the other again.
        mods_ &= ~(Modifier::Bold | Modifier::Dim);
      } else if (n == 23) {
        mods_ &= ~Modifier::Italic;
      } else if (n == 24) {
        mods_ &= ~Modifier::Underlined;
      } else if (n == 27) {
        mods_ &= ~Modifier::Reversed;
      } else if (n == 29) {
        mods_ &= ~Modifier::CrossedOut;
      } else if (n >= 30 && n <= 37) {
        fg_ = Color::named(static_cast<termui::NamedColor>(n - 30));
      } else if (n >= 90 && n <= 97) {
        // The bright colours follow the eight normal ones: 91 becomes 9, where 31 becomes 1.
        fg_ = Color::named(static_cast<termui::NamedColor>(n - 90 + 8));
      } else if (n >= 40 && n <= 47) {
        bg_ = Color::named(static_cast<termui::NamedColor>(n - 40));
      } else if (n >= 100 && n <= 107) {
        bg_ = Color::named(static_cast<termui::NamedColor>(n - 100 + 8));
      } else if (n == 39) {
        fg_ = Color{};
      } else if (n == 49) {
        bg_ = Color{};
      } else if ((n == 38 || n == 48) && i + 1 < p.size()) {
        // Extended colours also consume the parameters after them: 38;5;196 skips two more and
        // 48;2;1;2;255 four more, so these are not read as codes of their own.
        Color c;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          c = Color::indexed(static_cast<std::uint8_t>(p[i + 2]));
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          c = Color::rgb(static_cast<std::uint8_t>(p[i + 2]), static_cast<std::uint8_t>(p[i + 3]),
                         static_cast<std::uint8_t>(p[i + 4]));
          i += 4;
        }
        (n == 38 ? fg_ : bg_) = c;
      } else {
        unknown_.push_back("SGR " + std::to_string(n));
      }
    }
  }

  void csi(std::string_view params, char f) {
    const bool priv = !params.empty() && params[0] == '?';
    const auto p = numbers(priv ? params.substr(1) : params);
    // A missing parameter and an explicit 0 both give the default, so "CSI H" means row 1, column
    // 1.
    auto arg = [&](std::size_t i, unsigned dflt) { return i < p.size() && p[i] != 0 ? p[i] : dflt; };
    if (priv) {
      if (f != 'h' && f != 'l') {
        unknown_.push_back("CSI ?" + std::string(params.substr(1)) + f);
        return;
      }
      // Other private modes are accepted without effect and are not recorded as unknown.
      for (unsigned mode : p) {
        if (mode == 25) cursor_visible_ = f == 'h';
        if (mode == 2026) sync_ = f == 'h';
      }
      return;
    }
    switch (f) {
      case 'H':
        // Positions count from 1 in the sequence and from 0 here, and are clamped to the screen:
        // row 99 of 24 becomes 23.
        y_ = static_cast<std::uint16_t>(std::min<unsigned>(arg(0, 1), h_) - 1);
        x_ = static_cast<std::uint16_t>(std::min<unsigned>(arg(1, 1), w_) - 1);
        wrap_pending_ = false;
        return;
      case 'C':
        x_ = static_cast<std::uint16_t>(std::min<unsigned>(x_ + arg(0, 1), w_ - 1u));
        wrap_pending_ = false;
        return;
      case 'D':
        x_ = static_cast<std::uint16_t>(x_ > arg(0, 1) ? x_ - arg(0, 1) : 0);
        wrap_pending_ = false;
        return;
      case 'm':
        sgr(p);
        return;
      case 'K':
        // Only erasing from the cursor to the end of the row is modelled; other forms leave the
        // switch and are recorded as unknown.
        if (arg(0, 0) != 0) break;
        break_wide(x_, y_);
        for (std::uint16_t x = x_; x < w_; ++x) cell(x, y_) = erased();
        wrap_pending_ = false;
        return;
      case 'J':
        if (arg(0, 0) != 2) break;
        for (auto& c : cells_) c = erased();
        return;
      case 'r': {
        const unsigned top = arg(0, 1);
        const unsigned bottom = arg(1, h_);
        // A region needs at least two rows within the screen; any other request changes nothing,
        // not even the cursor. An accepted one sends the cursor to the top left.
        if (top >= bottom || bottom > h_) return;
        top_ = static_cast<std::uint16_t>(top - 1);
        bottom_ = static_cast<std::uint16_t>(bottom - 1);
        x_ = y_ = 0;
        wrap_pending_ = false;
        return;
      }
      case 'S':
        scroll_up(top_, bottom_, arg(0, 1));
        return;
      case 'T':
        scroll_down(top_, bottom_, arg(0, 1));
        return;
      default:
        break;
    }
    unknown_.push_back("CSI " + std::string(params) + f);
  }

  void osc(std::string_view body) {
    if (body.substr(0, 2) == "8;") {
      // The link target follows the second semicolon, after optional parameters that are ignored.
      // An empty target, as in "8;;", ends the link.
      const std::size_t semi = body.find(';', 2);
      link_ = semi == std::string_view::npos ? std::string() : std::string(body.substr(semi + 1));
      return;
    }
    unknown_.push_back("OSC " + std::string(body));
  }

  // One item at the start of `s`: the bytes used, 0 when it is unfinished.
  std::size_t step(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1b) {
      if (s.size() < 2) return 0;
      if (s[1] == '[') {
        // Parameter and intermediate bytes run from 0x20 to 0x3f, and the first byte outside that
        // range ends the sequence.
        std::size_t j = 2;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) < 0x40) ++j;
        if (j == s.size()) return 0;
        csi(s.substr(2, j - 2), s[j]);
        return j + 1;
      }
      if (s[1] == ']') {
        // The string ends at BEL or at ESC and a backslash. If ESC is the last byte so far, the
        // whole item waits for the next feed.
        for (std::size_t j = 2; j < s.size(); ++j) {
          if (s[j] == '\x07') {
            osc(s.substr(2, j - 2));
            return j + 1;
          }
          if (s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\') {
            osc(s.substr(2, j - 2));
            return j + 2;
          }
        }
        return 0;
      }
      unknown_.push_back("ESC " + std::string(1, s[1]));
      return 2;
    }
    if (b == '\r') {
      x_ = 0;
      wrap_pending_ = false;
      return 1;
    }
    if (b == '\n') {
      line_feed();
      return 1;
    }
    if (b < 0x20 || b == 0x7f) {
      unknown_.push_back("C0 " + std::to_string(b));
      return 1;
    }
    std::size_t i = 0;
    if (b >= 0x80) {
      // The lead byte tells how long the character is, so one split between two feeds is not
      // decoded early.
      const std::size_t need = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
      if (s.size() < need) return 0;
    }
    const char32_t c = termui::decode_utf8(s, i);
    print(c, s.substr(0, i));
    return i;
  }

  std::uint16_t w_, h_;
  bool bce_;
  std::vector<VtCell> cells_;
  std::string pending_;
  std::uint16_t x_ = 0, y_ = 0;
  // Set while the cursor rests on the last column after filling it; cursor moves and a carriage
  // return clear it.
  bool wrap_pending_ = false;
  termui::Color fg_, bg_;
  termui::Modifier mods_ = termui::Modifier::None;
  std::string link_;
  // First and last row of the scroll region, counted from 0, both inclusive.
  std::uint16_t top_ = 0, bottom_;
  bool cursor_visible_ = true;
  bool sync_ = false;
  std::vector<std::string> unknown_;
};

}  // namespace vt
