/*
 * Checks the animation settings, the moving accent drawn on a row's first glyph, and the escape
 * sequences for the window title and the tab's progress mark. Settings start from defaults, then
 * pager.toml, then environment variables, each step overriding the one before. The title path goes
 * from terminal_title_line, which composes the words, to title_text, which cleans and cuts them,
 * and title_sequence, which yields the bytes for the terminal. For the tab, tab_progress_state
 * picks a state from the model and tab_progress_sequence encodes it.
 */
#include "render/animation.hpp"

#include <gtest/gtest.h>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/files.hpp"
#include "termui/buffer.hpp"
#include "termui/test_backend.hpp"

using animation::AnimConfig;
using test_support::TempDir;
using test_support::write_file;

TEST(AnimConfig, SettingsFileThenEnvironment) {
  TempDir dir;
  // Each line tries one reading rule: a number below the range, a quoted number above it, a switch
  // ending in a carriage return, a word that is no switch, a fraction above 1, and a known key in
  // the wrong section.
  write_file(dir.root / "pager.toml",
             "[animation]\n"
             "fps = 0            # clamps to 1\n"
             "wave_rows = \"500\"\n"
             "title_bar = off\r\n"
             "tab_progress = maybe\n"
             "[scrollback.display]\n"
             "dim_accent = 2.5\n"
             "fps = 30           # not read in this section\n");
  {
    env::ScopedFake fake({{"HOME", dir.str()}, {"QUORLE_CONFIG_DIR", dir.str()}});
    const AnimConfig cfg = AnimConfig::from_env();
    EXPECT_EQ(cfg.fps, 1u);
    // The quoted 500 is read as a number and capped at 128.
    EXPECT_EQ(cfg.wave_rows, 128u);
    EXPECT_FLOAT_EQ(cfg.dim_accent, 1.0f);
    // The file's `title_bar` key sets `title_spinner`; the "\r" after "off" must not spoil the
    // word.
    EXPECT_FALSE(cfg.title_spinner);
    EXPECT_TRUE(cfg.progress_bar);  // unparsable: unchanged
  }
  {
    env::ScopedFake fake({{"HOME", dir.str()},
                          {"QUORLE_CONFIG_DIR", dir.str()},
                          {"QUORLE_PAGER_ANIM_FPS", " 90 "},
                          {"QUORLE_PAGER_TITLE_SPINNER", "yes"}});
    const AnimConfig cfg = AnimConfig::from_env();
    // " 90 " is trimmed and then capped at 60, so the range holds for the environment as well as
    // for the file.
    EXPECT_EQ(cfg.fps, 60u);
    EXPECT_TRUE(cfg.title_spinner);
    EXPECT_EQ(cfg.wave_rows, 128u);  // the file still applies
  }
}

TEST(AnimConfig, NoHomeReadsNoFile) {
  TempDir dir;
  write_file(dir.root / "pager.toml", "[animation]\nfps = 5\n");
  // The file exists and its directory is named, but without HOME it is not read, so fps stays at
  // the default and not 5.
  env::ScopedFake fake({{"QUORLE_CONFIG_DIR", dir.str()}});
  EXPECT_EQ(AnimConfig::from_env(), AnimConfig{});
}

TEST(AnimationWave, BlendWaveAndLeadingGlyph) {
  using termui::Color;
  // The reset colour has no RGB value of its own, so (18, 18, 20) takes its place; a weight of 0
  // returns the first colour unchanged.
  EXPECT_EQ(animation::blend_rgb(Color::reset(), Color::rgb(200, 0, 0), 0.0f), Color::rgb(18, 18, 20));
  // A weight above 1 counts as 1 and gives the second colour, without overshooting.
  EXPECT_EQ(animation::blend_rgb(Color::rgb(0, 0, 0), Color::rgb(200, 100, 50), 2.0f), Color::rgb(200, 100, 50));
  // An indexed colour is blended as a mid grey: halfway to black leaves 64.
  EXPECT_EQ(animation::blend_rgb(Color::indexed(3), Color::rgb(0, 0, 0), 0.5f), Color::rgb(64, 64, 64));
  // 0.72 × 0.36 = 0.2592, the middle of the range from 0 to 0.5184 that the loop below checks,
  // with a little room for rounding.
  EXPECT_NEAR(animation::wave_value(0, 0, 32), 0.72 * (1 - 0.64), 1e-6);
  for (std::uint64_t row = 0; row < 64; ++row) {
    const float t = animation::wave_value(row, row * 7, 32);
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, 0.5185f);
  }

  const theme::Theme th = theme::theme();
  // Built from the same 0, 0, 32 that the calls below pass, so the expected colour matches theirs.
  const termui::Style pulse = termui::Style{}.with_fg(animation::wave_accent_color(0, 0, 32, th.accent, th.bg)).bold();
  const termui::Style old = termui::Style{}.with_fg(th.dim);
  // Covers the whole line. A leading glyph is split off and recoloured alone, text without a glyph
  // gets "◆ " put before it, and a blank line gets "▏" at its front.
  auto wave = [&](termui::Line l) {
    animation::apply_leading_wave_accent(l.spans, 0, l.spans.size(), 0, 0, 32, th);
    return l;
  };
  EXPECT_EQ(wave(termui::Line(termui::Span("  ✓ ok", old))),
            termui::Line({termui::Span("  ", old), termui::Span("✓", pulse), termui::Span(" ok", old)}));
  EXPECT_EQ(wave(termui::Line(termui::Span("  ok", old))),
            termui::Line({termui::Span("  ", old), termui::Span("◆ ", pulse), termui::Span("ok", old)}));
  EXPECT_EQ(wave(termui::Line(termui::Span("  ", old))),
            termui::Line({termui::Span("▏", pulse), termui::Span("  ", old)}));
  // Within a row's content: the bar, the gutter and the margin stay as they are.
  const termui::Span bar("┃", old), margin(" ");
  // Index 0 is the bar, 1 the gutter and the last one the margin, so the range from 2 to size - 1
  // covers just the content. Anything inserted must land inside it.
  auto row = [&](std::vector<termui::Span> content) {
    std::vector<termui::Span> spans{bar, termui::Span(" ")};
    spans.insert(spans.end(), content.begin(), content.end());
    spans.push_back(margin);
    animation::apply_leading_wave_accent(spans, 2, spans.size() - 1, 0, 0, 32, th);
    return spans;
  };
  // The blank first span is passed over, and the glyph is cut out of the second one.
  EXPECT_EQ(row({termui::Span(" ", old), termui::Span("· Thinking", old)}),
            (std::vector<termui::Span>{bar, termui::Span(" "), termui::Span(" ", old), termui::Span("·", pulse),
                                       termui::Span(" Thinking", old), margin}));
  // The glyph fills its span, so only the style changes and the number of spans stays the same.
  EXPECT_EQ(row({termui::Span("✓", old), termui::Span(" done", old)}),
            (std::vector<termui::Span>{bar, termui::Span(" "), termui::Span("✓", pulse), termui::Span(" done", old),
                                       margin}));
  EXPECT_EQ(row({termui::Span("   ", old)}),
            (std::vector<termui::Span>{bar, termui::Span(" "), termui::Span("▏", pulse), termui::Span("   ", old),
                                       margin}));

  const termui::Line muted =
      animation::apply_muted_collapsed_line(termui::Line({termui::Span("a"), termui::Span("")}), th, 1.0f);
  EXPECT_EQ(muted.spans[0].style.fg, animation::blend_rgb(th.fg, th.muted, 1.0f));
  // A span with no text is left without a colour.
  EXPECT_FALSE(muted.spans[1].style.fg);
}

TEST(AnimationTitle, TitleAndProgressSequences) {
  EXPECT_EQ(animation::terminal_title_line(false, false, "", "claude", 0, true), "quorle · claude");
  EXPECT_EQ(animation::terminal_title_line(false, false, "", "", 0, true), "quorle");
  // The label replaces the default word, frame 3 picks the fourth spinner glyph, and with no model
  // name the program's name closes the title.
  EXPECT_EQ(animation::terminal_title_line(true, false, "Running tool…", "", 3, true), "⠸ Running tool… · quorle");
  EXPECT_EQ(animation::terminal_title_line(false, true, "", "m", 0, true), "⠋ Thinking… · m");
  EXPECT_EQ(animation::terminal_title_line(true, false, "", "m", 0, true), "⠋ Working… · m");
  // With the last argument false, a running turn and its label are left out.
  EXPECT_EQ(animation::terminal_title_line(true, false, "x", "m", 0, false), "quorle · m");

  // Escape, bell and U+009B are dropped while the printable rest stays, so the only bell left is
  // the one that ends the sequence. The literal is split because "\x07b" would be read as one hex
  // escape.
  EXPECT_EQ(animation::title_sequence("a\x1b]0;evil\x07"
                                      "b\u009bc"),
            "\x1b]0;a]0;evilbc\x07");
  using animation::TabProgress;
  // The percentage is capped at 100 and written only for Normal; Error drops the 5 it is given.
  EXPECT_EQ(animation::tab_progress_sequence(TabProgress::Normal, 250), "\x1b]9;4;1;100\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(TabProgress::Error, 5), "\x1b]9;4;2\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(TabProgress::Indeterminate, 0), "\x1b]9;4;3\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(TabProgress::Paused, 0), "\x1b]9;4;4\x1b\\");
  EXPECT_EQ(animation::tab_progress_sequence(TabProgress::Clear, 0), "\x1b]9;4;0\x1b\\");

  AnimConfig cfg;
  cfg.fps = 1;
  // 1000 / 1 would be 1000 ms and is capped at 200. The others are whole divisions: 1000 / 60 = 16
  // and 1000 / 24 = 41.
  EXPECT_EQ(cfg.poll_ms(), 200u);
  cfg.fps = 60;
  EXPECT_EQ(cfg.poll_ms(), 16u);
  cfg.fps = 24;
  EXPECT_EQ(cfg.poll_ms(), 41u);
}

// Outside text (the engine's model name) reaches the window title only as a
// cell would show it, and bounded.
TEST(AnimationTitle, TheTitleIsCleanedAndCutToItsBound) {
  const std::string max_ascii(animation::kMaxTitleColumns, 'x');
  // Each character takes two columns and three bytes, so half the bound in characters fills the
  // title exactly.
  const std::string wide_fill = [] {
    std::string s;
    for (std::size_t i = 0; i < animation::kMaxTitleColumns / 2; ++i) s += "漢";
    return s;
  }();
  // 200,000 accents of two bytes each that take no column of their own; a bound on columns alone
  // would let them all through.
  const std::string marks = [] {
    std::string s = "a";
    for (int i = 0; i < 200'000; ++i) s += "\u0301";
    return s;
  }();
  // One character too many costs the last one its place to "…"; in the wide title that is three
  // bytes. In the accent case each mark counts as one: "a", the bound minus 2 marks, and "…" add
  // up to the bound.
  const struct {
    std::string title;
    std::string want;
  } cases[] = {
      {"quorle · sonnet", "quorle · sonnet"},
      {"a\x1b]0;x\x07" "b\u009bc\td\ne", "a]0;xbcde"},
      // Overrides, isolates, separators and noncharacters reorder or break the tab.
      {"m\u202eodel\u2066x\u2069\u2028\u2029\uffffz", "modelxz"},
      {max_ascii, max_ascii},
      {max_ascii + "y", std::string(animation::kMaxTitleColumns - 1, 'x') + "…"},
      {wide_fill, wide_fill},
      {wide_fill + "y", wide_fill.substr(0, wide_fill.size() - 3) + "…"},
      // Dropped characters cost nothing; marks that draw nothing still count.
      {std::string(5000, '\x01') + "ok", "ok"},
      {marks, "a" + marks.substr(1, 2 * (animation::kMaxTitleColumns - 2)) + "…"},
  };
  for (const auto& c : cases) {
    // The trace is shortened because some of these titles run to hundreds of kilobytes.
    SCOPED_TRACE(c.title.substr(0, 40));
    EXPECT_EQ(animation::title_text(c.title), c.want);
  }
  const std::string huge = animation::title_sequence("quorle · " + std::string(1 << 20, 'm'));
  // A UTF-8 character has at most 4 bytes, and the sequence adds 5 around the text: 4 to open and
  // the closing bell.
  EXPECT_LE(huge.size(), 4 * animation::kMaxTitleColumns + 8);
}

// The title shows what the cells show: a character a cell drops never
// reaches the title, and one a cell keeps is kept.
TEST(AnimationTitle, TheTitlePassesTheCellsGate) {
  const struct {
    const char* name;
    std::string title;
    std::string want;
  } cases[] = {
      {"zero-width joiner", "a\u200db", "ab"},
      {"emoji presentation selector", "a\ufe0fb", "ab"},
      {"zero-width space", "a\u200bb", "ab"},
      {"word joiner", "a\u2060b", "ab"},
      {"byte-order mark", "\ufeffa\ufeffb", "ab"},
      {"a control character", "a\x1b[2Jb", "a[2Jb"},
      {"a joined emoji", "👨\u200d👩\u200d👧", "👨👩👧"},
      {"a keycap", "1\ufe0f\u20e3", "1\u20e3"},
      {"a combining accent", "e\u0301", "e\u0301"},
      {"a wide character", "漢", "漢"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(animation::title_text(c.title), c.want);
    // 16 columns are wider than any title in the table, so the buffer's edge cuts nothing off and
    // a difference can come only from the characters dropped.
    termui::Buffer cells(termui::Rect{0, 0, 16, 1});
    cells.set_string(0, 0, c.title, {});
    std::string shown = termui::test_backend::rows(cells).at(0);
    // Removes the blanks that pad the row. If the row were all blank, npos + 1 is 0 and everything
    // would go.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.want) << "the cells show what the title does";
  }
}

TEST(AnimationTitle, TabProgressFollowsTheTurn) {
  using animation::TabProgress;
  model::AppModel m;
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Clear);
  m.route.thinking = true;
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Indeterminate);
  m.route.thinking = false;
  // This stays at 2 to the end of the test, so the later checks show that a failure outranks
  // waiting workers and a running turn outranks both.
  m.route.workers_needs_input = 2;
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Paused);
  m.last_outcome.emplace();
  m.last_outcome->terminal_word = "failed";
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Error);
  m.running = true;  // a new turn runs: the old failure no longer shows
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Indeterminate);
  m.running = false;
  m.last_outcome->terminal_word = "cancelled";
  EXPECT_EQ(animation::tab_progress_state(m), TabProgress::Paused);
}
