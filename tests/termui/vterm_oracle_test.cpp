// The frame writer checked against a real terminal emulator (libvterm):
// random frame sequences are drawn through Terminal and fed to it, and every
// cell and the cursor are compared after every frame. Links, dim text and
// terminals that erase without colour are left to the model in
// vt_screen.hpp: libvterm does not keep them. One strictness is added: rows
// a scroll down brings in come in the default background, as xterm.js fills
// them, where libvterm would use the pen's.

#include <vterm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "termui/terminal.hpp"
#include "termui/text.hpp"
#include "termui/width.hpp"

using namespace termui;

namespace {

// The characters the frames are made of, one or more of every class a
// screen shows, at the widths terminals draw them (the first test checks
// them against the emulator).
constexpr std::pair<char32_t, unsigned> kWidths[] = {
    {U'é', 1},   {U'ｶ', 1},   {U'─', 1},    {U'│', 1},    {U'א', 1},   {U'ก', 1},   {U'क', 1},  {U'❤', 1},
    {U'ﾅ', 1},   {U'°', 1},   {U'🌡', 1}, {U'🖥', 1}, {U'漢', 2},  {U'字', 2},  {U'か', 2}, {U'な', 2},
    {U'😀', 2},   {U'👨', 2},   {U'👩', 2},    {U'✅', 2},    {U'⚡', 2},   {U'⭐', 2},   {U'☕', 2},  {U'⌚', 2},
    {0x0301, 0}, {0x05B4, 0}, {0x0E31, 0},  {0x0941, 0},  {0x200D, 0}, {0xFE0F, 0},
};

unsigned pool_width(char32_t c) {
  if (is_control(c)) return 0;
  for (const auto& [ch, w] : kWidths) {
    if (ch == c) return w;
  }
  return 1;
}

const std::vector<std::string> kWords = {
    "a",
    "bc",
    "xyz ",
    "漢字",
    "かな",
    "😀",
    "✅ done",
    "⚡",
    "⭐☕⌚",
    "🌡 27°",
    "🖥",
    "e\u0301",
    "\u05D0\u05B4",
    "\u0E01\u0E31",
    "\u0915\u0941",
    "👨\u200d👩",
    "❤\uFE0F",
    "─│─",
    "ｶﾅ",
    "  ",
    "│ ok │",
};

struct VtermOracle : ::testing::Test {
  void SetUp() override { set_char_width_fn(&pool_width); }
  void TearDown() override { set_char_width_fn(nullptr); }
};

// A colour as the emulator keeps it: default, a palette index (the sixteen
// named colours are its first entries) or red, green and blue.
std::uint32_t color_key(Color c) {
  switch (c.kind) {
    case Color::Kind::Reset:
      return 1u << 31;
    case Color::Kind::Named:
    case Color::Kind::Indexed:
      return (1u << 30) | c.v0;
    case Color::Kind::Rgb:
      return (std::uint32_t{c.v0} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  return 0;
}

std::uint32_t color_key(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return 1u << 31;
  if (VTERM_COLOR_IS_INDEXED(&c)) return (1u << 30) | c.indexed.idx;
  return (std::uint32_t{c.rgb.red} << 16) | (std::uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

class Emulator {
 public:
  explicit Emulator(Size s) : vt_(vterm_new(s.height, s.width)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursor_visible_ = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Each scroll down (CSI n T) runs with the default background, and the
  // pen's background is given back after it.
  void feed(std::string_view bytes) {
    for (std::size_t i = bytes.find("\x1b["); i != std::string_view::npos; i = bytes.find("\x1b[", i)) {
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
      if (j == bytes.size() || bytes[j] != 'T') {
        i = j;
        continue;
      }
      write(bytes.substr(0, i));
      VTermValue pen;
      vterm_state_get_penattr(vterm_obtain_state(vt_), VTERM_ATTR_BACKGROUND, &pen);
      write("\x1b[49m");
      write(bytes.substr(i, j + 1 - i));
      write(background_sgr(pen.color));
      bytes.remove_prefix(j + 1);
      i = 0;
    }
    write(bytes);
  }
  void resize(Size s) { vterm_set_size(vt_, s.height, s.width); }
  bool cursor_visible() const { return cursor_visible_; }
  Position cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return {static_cast<std::uint16_t>(p.col), static_cast<std::uint16_t>(p.row)};
  }

  // "" when every cell shows what `buf` holds; else the first difference.
  std::string mismatch(const Buffer& buf) const {
    const Modifier visible = Modifier::Underlined | Modifier::Reversed | Modifier::CrossedOut;
    const Rect a = buf.area();
    for (std::uint16_t y = 0; y < a.height; ++y) {
      for (std::uint16_t x = 0; x < a.width; ++x) {
        VTermScreenCell v;
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &v);
        const Cell& b = buf.at(x, y);
        auto where = [&] { return "(" + std::to_string(x) + "," + std::to_string(y) + ") "; };
        const bool tail = v.chars[0] == static_cast<std::uint32_t>(-1);
        if (b.is_tail() != tail) return where() + "tail differs";
        if (tail) continue;
        char buf[VTERM_MAX_CHARS_PER_CELL * 4];
        std::size_t len = 0;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && v.chars[i] != 0; ++i) len += encode(v.chars[i], buf + len);
        const std::string_view symbol = len == 0 ? std::string_view(" ") : std::string_view(buf, len);
        if (symbol != b.symbol()) {
          return where() + "symbol '" + std::string(symbol) + "' instead of '" + std::string(b.symbol()) + "'";
        }
        if (color_key(v.bg, false) != color_key(b.bg)) return where() + "background differs";
        // libvterm keeps no dim; the modifiers it keeps are compared.
        Modifier mods = Modifier::None;
        if (v.attrs.bold) mods |= Modifier::Bold;
        if (v.attrs.italic) mods |= Modifier::Italic;
        if (v.attrs.underline) mods |= Modifier::Underlined;
        if (v.attrs.reverse) mods |= Modifier::Reversed;
        if (v.attrs.strike) mods |= Modifier::CrossedOut;
        const bool blank = b.is_blank();
        const Modifier want = blank ? (b.modifier & visible) : (b.modifier & ~Modifier::Dim);
        const Modifier got = blank ? (mods & visible) : mods;
        if (want != got) return where() + "modifiers differ";
        if ((!blank || want != Modifier::None) && color_key(v.fg, true) != color_key(b.fg)) {
          return where() + (color_key(v.fg, true) == color_key(Color{}) ? "foreground default" : "foreground differs");
        }
      }
    }
    return "";
  }

 private:
  static std::size_t encode(std::uint32_t c, char* out) {
    std::string s;
    append_utf8(s, c);
    std::copy(s.begin(), s.end(), out);
    return s.size();
  }

  void write(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  static std::string background_sgr(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return "\x1b[49m";
    if (VTERM_COLOR_IS_INDEXED(&c)) return "\x1b[48;5;" + std::to_string(c.indexed.idx) + "m";
    return "\x1b[48;2;" + std::to_string(c.rgb.red) + ";" + std::to_string(c.rgb.green) + ";" +
           std::to_string(c.rgb.blue) + "m";
  }

  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// A terminal that writes into the emulator, with a hook that may damage
// the bytes of a frame on the way.
struct Rig {
  explicit Rig(Size size)
      : emulator(size),
        term(
            [this](std::string_view b) {
              std::string bytes(b);
              if (damage) damage(bytes);
              count_scrolls(bytes);
              emulator.feed(bytes);
              return std::error_code{};
            },
            size) {}

  void resize(Size size) {
    emulator.resize(size);
    term.resize(size);
  }

  // Scrolls up and down written so far, to show the frames use them.
  void count_scrolls(std::string_view bytes) {
    for (std::size_t i = bytes.find("\x1b["); i != std::string_view::npos; i = bytes.find("\x1b[", i + 1)) {
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9') ++j;
      if (j == bytes.size()) break;
      if (bytes[j] == 'S') ++scrolls_up;
      if (bytes[j] == 'T') ++scrolls_down;
    }
  }

  Emulator emulator;
  std::function<void(std::string&)> damage;
  std::size_t scrolls_up = 0;
  std::size_t scrolls_down = 0;
  Terminal term;
};

}  // namespace

TEST_F(VtermOracle, TheEmulatorDrawsEveryCharacterOfTheFramesAtItsWidth) {
  auto listed = [](char32_t c) {
    return c < 0x7f || std::any_of(std::begin(kWidths), std::end(kWidths), [c](const auto& e) { return e.first == c; });
  };
  for (const std::string& word : kWords) {
    for (std::size_t i = 0; i < word.size();) EXPECT_TRUE(listed(decode_utf8(word, i))) << word;
  }
  for (const auto& [c, w] : kWidths) {
    std::string text = w == 0 ? "a" : "";
    append_utf8(text, c);
    Emulator e({10, 2});
    e.feed(text);
    EXPECT_EQ(e.cursor().x, std::max(w, 1u)) << text;
  }
}

TEST_F(VtermOracle, TheEmulatorCatchesADamagedFrame) {
  const Style red = Style{}.with_fg(colors::Red);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* expected;
  } cases[] = {
      {"a character changed", [](std::string& b) { b.replace(b.find("there"), 1, "T"); }, "(6,1) symbol 'T'"},
      {"a colour dropped", [](std::string& b) { b.replace(b.find("31m"), 3, "m"); }, "(6,1) foreground default"},
      {"a scroll lost", [](std::string& b) { b.erase(b.find("\x1b[T"), 3); }, "(0,2) symbol ' '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({20, 3});
    rig.term.draw([](Frame& f) { f.buffer().set_string(0, 1, "hello world", {}); });
    ASSERT_EQ(rig.emulator.mismatch(rig.term.screen()), "");
    // The line moves down a row and changes: a scroll, a rewrite, a colour.
    auto next = [&](Frame& f) {
      f.buffer().set_string(0, 0, "first", {});
      f.buffer().set_string(0, 2, "hello world", {});
      f.buffer().set_string(0, 1, "hello ", {});
      f.buffer().set_string(6, 1, "there", red);
    };
    rig.damage = c.damage;
    rig.term.draw(next);
    EXPECT_EQ(rig.emulator.mismatch(rig.term.screen()).substr(0, std::string_view(c.expected).size()), c.expected);
  }
}

// Characters terminals disagree on (a separator, noncharacters) never reach
// the terminal as themselves: the cells hold U+FFFD, drawn a column wide
// everywhere, so the rest of the row sits where the buffer has it.
TEST_F(VtermOracle, CharactersTerminalsDisagreeOnAreWrittenAsTheReplacement) {
  Rig rig({20, 2});
  std::string written;
  rig.damage = [&](std::string& b) { written += b; };
  const std::string row = "a\u2028b\u2029c\uFFFFd\uFDD0e|";
  rig.term.draw([&](Frame& f) { f.buffer().set_string(0, 0, row, {}); });
  for (const char* raw : {"\u2028", "\u2029", "\uFFFF", "\uFDD0"})
    EXPECT_EQ(written.find(raw), std::string::npos) << "written raw";
  EXPECT_EQ(rig.term.screen().at(1, 0).symbol(), "\uFFFD");
  EXPECT_EQ(rig.term.screen().at(9, 0).symbol(), "|");
  EXPECT_EQ(rig.emulator.mismatch(rig.term.screen()), "");
}

// Terminals draw a character with joined marks at a width of their own
// choosing; whatever they choose, the rest of the row lands where the buffer
// has it. The emulator is made to draw the marked character a column wider
// (a space after it) or narrower (a backspace after it).
TEST_F(VtermOracle, TheRowGoesOnInPlaceAfterAMarkedCharacterDrawnAtAnotherWidth) {
  const struct {
    const char* name;
    std::string marked;
    std::string drawn_as;
    Color bg;
  } cases[] = {
      {"wider", "e\u0301", "e\u0301 ", Color{}},
      {"narrower", "漢\u0301", "漢\u0301\b", Color{}},
      {"wider, with a theme background", "\u0915\u0941", "\u0915\u0941 ", Color::rgb(18, 18, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({20, 3});
    rig.damage = [&](std::string& b) {
      for (std::size_t at = b.find(c.marked); at != std::string::npos; at = b.find(c.marked, at + c.drawn_as.size()))
        b.replace(at, c.marked.size(), c.drawn_as);
    };
    const Style st = Style{}.with_bg(c.bg);
    rig.term.draw([&](Frame& f) {
      f.buffer().set_style(f.area(), st);
      f.buffer().set_string(0, 1, c.marked + "xyz " + c.marked + "k", st);
    });
    EXPECT_EQ(rig.emulator.mismatch(rig.term.screen()), "");
  }
}

// Every cell and the cursor after every frame, through journal-like scrolls
// of row bands, rewrites, theme backgrounds, all colour forms and
// modifiers, links, clears and resizes between the two common sizes.
TEST_F(VtermOracle, RandomFrameSequencesShowExactlyTheBufferOnTheEmulator) {
  const std::vector<Color> palette = {Color{},
                                      colors::Red,
                                      colors::LightBlue,
                                      Color::indexed(236),
                                      Color::indexed(3),
                                      Color::rgb(18, 18, 20),
                                      Color::rgb(228, 228, 228)};
  const Size sizes[] = {{80, 24}, {200, 60}};
  unsigned resizes = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Size size = sizes[seed % 2];
    Rig rig(size);
    std::vector<std::vector<std::pair<std::string, Style>>> rows(size.height);
    auto random_style = [&] {
      Style st;
      if (pick(2)) st = st.with_fg(palette[pick(palette.size())]);
      if (pick(3) == 0) st = st.with_bg(palette[pick(palette.size())]);
      if (pick(3) == 0) st = st.add(static_cast<Modifier>(1 << pick(6)));
      return st;
    };
    auto fill_row = [&](std::vector<std::pair<std::string, Style>>& row) {
      row.clear();
      for (std::size_t n = pick(size.width / 4); n > 0; --n)
        row.emplace_back(kWords[pick(kWords.size())], random_style());
    };
    for (auto& row : rows) fill_row(row);

    for (int frame = 0; frame < 200; ++frame) {
      if (pick(50) == 0) {
        size = size == sizes[0] ? sizes[1] : sizes[0];
        rig.resize(size);
        ++resizes;
        rows.resize(size.height);
      }
      const std::uint16_t h = size.height;
      if (pick(2) == 0) {
        // A band of rows moves by a few rows, as a journal or a list scrolls.
        const auto top = static_cast<long>(pick(h - 1u));
        const auto bottom = static_cast<long>(top + 1 + static_cast<long>(pick(h - static_cast<std::size_t>(top) - 1)));
        const auto k = static_cast<long>(std::min<std::size_t>(1 + pick(3), static_cast<std::size_t>(bottom - top)));
        auto first = rows.begin() + top;
        auto last = rows.begin() + bottom + 1;
        if (pick(2)) {
          std::rotate(first, first + k, last);
          for (auto it = last - k; it != last; ++it) fill_row(*it);
        } else {
          std::rotate(first, last - k, last);
          for (auto it = first; it != first + k; ++it) fill_row(*it);
        }
      }
      for (std::size_t n = pick(5); n > 0; --n) {
        auto& row = rows[pick(h)];
        if (pick(4) == 0) {
          row.clear();
        } else {
          row.emplace_back(kWords[pick(kWords.size())], random_style());
        }
      }
      const bool linked = pick(8) == 0;
      const Color base = pick(3) == 0 ? Color::rgb(18, 18, 20) : Color{};
      std::optional<Position> cursor;
      if (pick(3) == 0)
        cursor = Position{static_cast<std::uint16_t>(pick(size.width)), static_cast<std::uint16_t>(pick(h))};
      if (pick(60) == 0) rig.term.clear();

      ASSERT_FALSE(rig.term.draw([&](Frame& f) {
        f.buffer().set_style(f.area(), Style{}.with_bg(base));
        for (std::uint16_t y = 0; y < h; ++y) {
          auto x = static_cast<std::uint16_t>(y % 3);
          for (const auto& [text, st] : rows[y]) {
            Span s(text, st);
            if (linked) s.link = "https://example.test/" + std::to_string(y);
            x = f.buffer().set_span(x, y, s, size.width);
          }
        }
        if (cursor) f.set_cursor(*cursor);
      }));
      ASSERT_EQ(rig.emulator.mismatch(rig.term.screen()), "") << "frame " << frame;
      ASSERT_EQ(rig.emulator.cursor_visible(), cursor.has_value()) << "frame " << frame;
      if (cursor) {
        ASSERT_EQ(rig.emulator.cursor(), *cursor) << "frame " << frame;
      }
    }
    EXPECT_GT(rig.scrolls_up, 0u);
    EXPECT_GT(rig.scrolls_down, 0u);
  }
  EXPECT_GT(resizes, 0u);
}
