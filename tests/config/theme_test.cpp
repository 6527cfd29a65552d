/*
 * Checks theme names, palettes, colour levels and label helpers against literal expected values.
 * The palette tests share two process-wide variables: ACTIVE_THEME picks the palette and DETECTED
 * the colour level. theme::theme() reads both when called, so a test stores them first and then
 * takes a fresh Theme. The ThemeState fixture puts both back afterwards, so one test's choice does
 * not reach the next.
 */
#include "config/theme.hpp"

#include <gtest/gtest.h>

#include "config/theme_quantize.hpp"

using termui::Color;
using theme::Theme;

namespace {

// Keeps the process-wide theme and colour level as they were.
class ThemeState : public ::testing::Test {
 protected:
  // Level 3 keeps palette colours as exact RGB values, which the literal comparisons need.
  void SetUp() override { theme_quantize::DETECTED = 3; }
  void TearDown() override {
    theme::ACTIVE_THEME = theme_;
    theme_quantize::DETECTED = level_;
  }

 private:
  // These initialisers run when gtest constructs the fixture, before SetUp overwrites the level,
  // so they hold the values from before the test.
  std::uint8_t theme_ = theme::ACTIVE_THEME;
  std::uint8_t level_ = theme_quantize::DETECTED;
};

}  // namespace

// Blanks are cut only at the ends: "tokyo night" matches nothing and becomes dark, while
// "Tokyo-Night" is found.
TEST_F(ThemeState, NamesAreTrimmedFoldedAndMatchedExactly) {
  struct Case {
    const char* name;
    const char* canonical;
  } cases[] = {
      {" Tokyo-Night\t", "tokyonight"},
      {"tokyo", "tokyonight"},
      {"Dark", "dark"},
      {"midnight", "dark"},
      {"", "dark"},
      {"   ", "dark"},
      {"tokyo night", "dark"},
      {"DAY", "light"},
      {"light", "light"},
      {"dorived", "light"},
      {"didi-day", "light"},
      {"quorle_day", "light"},
      {"Quorle-Day", "light"},
      {"rosepine", "rosepine-moon"},
      {"Rose-Pine-Moon", "rosepine-moon"},
      {"rose-pine", "rosepine-moon"},
      {"OSCURA", "oscura-midnight"},
      {"oscura-midnight", "oscura-midnight"},
      // No system setting to query here: the answer is dark.
      {"auto", "dark"},
      {" System ", "dark"},
  };
  for (const auto& c : cases) {
    // An unmatched name must reset the choice, not keep it: "midnight" after index 4 gives dark,
    // not oscura-midnight.
    for (std::uint8_t before : {0, 1, 4}) {
      theme::ACTIVE_THEME = before;
      theme::set_theme_name(c.name);
      EXPECT_EQ(theme::theme_name(), c.canonical) << '"' << c.name << "\" after " << int(before);
    }
  }
}

// 0x1 means light and 0x0 does not; empty output, with no value to read, is not light either.
TEST(ThemeSystem, RegistryOutputDecidesLight) {
  EXPECT_TRUE(theme::reg_output_says_light(
      "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\r\n"
      "    AppsUseLightTheme    REG_DWORD    0x1\r\n\r\n"));
  EXPECT_FALSE(theme::reg_output_says_light("    AppsUseLightTheme    REG_DWORD    0x0\r\n"));
  EXPECT_FALSE(theme::reg_output_says_light(""));
}

// Indexes 0 to 4 are the five palettes. 5 and 255 lie outside them and must give both the name and
// the colours of dark.
TEST_F(ThemeState, PalettesFollowTheActiveTheme) {
  struct Case {
    std::uint8_t index;
    const char* name;
    Color bg, fg, accent, ok, diff_del_fg;
  } cases[] = {
      {0, "dark", Color::rgb(18, 18, 20), Color::rgb(228, 228, 228), Color::rgb(187, 154, 247),
       Color::rgb(158, 206, 106), Color::rgb(247, 118, 142)},
      {1, "light", Color::rgb(250, 250, 252), Color::rgb(22, 22, 28), Color::rgb(70, 100, 140), Color::rgb(48, 120, 88),
       Color::rgb(160, 40, 40)},
      {2, "tokyonight", Color::rgb(26, 27, 38), Color::rgb(192, 202, 245), Color::rgb(125, 207, 255),
       Color::rgb(158, 206, 106), Color::rgb(247, 118, 142)},
      {3, "rosepine-moon", Color::rgb(35, 33, 54), Color::rgb(224, 222, 244), Color::rgb(196, 167, 231),
       Color::rgb(62, 143, 176), Color::rgb(235, 111, 146)},
      {4, "oscura-midnight", Color::rgb(16, 16, 20), Color::rgb(225, 222, 232), Color::rgb(179, 146, 240),
       Color::rgb(121, 191, 139), Color::rgb(245, 164, 177)},
      {5, "dark", Color::rgb(18, 18, 20), Color::rgb(228, 228, 228), Color::rgb(187, 154, 247),
       Color::rgb(158, 206, 106), Color::rgb(247, 118, 142)},
      {255, "dark", Color::rgb(18, 18, 20), Color::rgb(228, 228, 228), Color::rgb(187, 154, 247),
       Color::rgb(158, 206, 106), Color::rgb(247, 118, 142)},
  };
  for (const auto& c : cases) {
    theme::ACTIVE_THEME = c.index;
    const Theme t = theme::theme();
    EXPECT_EQ(theme::theme_name(), c.name);
    EXPECT_EQ(t.bg, c.bg) << c.name;
    EXPECT_EQ(t.fg, c.fg) << c.name;
    EXPECT_EQ(t.accent, c.accent) << c.name;
    EXPECT_EQ(t.ok, c.ok) << c.name;
    EXPECT_EQ(t.diff_del_fg, c.diff_del_fg) << c.name;
  }
}

// Literal colours here are tokyonight's, index 2. After diff_del_fg at 23, slot 24 gives bg again,
// like slot 0.
TEST_F(ThemeState, SlotNumbersFollowTheDeclaredOrder) {
  theme::ACTIVE_THEME = 2;
  const Theme t = theme::theme();
  EXPECT_EQ(t.slot(0), t.bg);
  EXPECT_EQ(t.slot(4), Color::rgb(122, 162, 247));  // border_focus
  EXPECT_EQ(t.slot(16), t.detail);
  EXPECT_EQ(t.slot(17), Color::rgb(154, 176, 220));  // spare
  EXPECT_EQ(t.slot(18), t.accent_dim);
  EXPECT_EQ(t.slot(19), Color::rgb(42, 46, 66));  // selection_bg
  EXPECT_EQ(t.slot(23), t.diff_del_fg);
  EXPECT_EQ(t.slot(24), t.bg);
  // Every slot is set: no palette colour is the terminal default at true colour.
  for (std::size_t i = 0; i < Theme::kSlots; ++i) EXPECT_EQ(t.slot(i).kind, Color::Kind::Rgb) << i;
}

TEST_F(ThemeState, PaletteIsQuantisedAtTheStoredLevel) {
  theme::ACTIVE_THEME = 0;
  // The level takes effect at the next theme() call, without choosing the theme again. At level 2
  // the dark background (18, 18, 20) becomes entry 233, the xterm grey 8 + 10 * 1 = 18.
  theme_quantize::DETECTED = 1;
  EXPECT_EQ(theme::theme().bg, termui::colors::Black);
  EXPECT_EQ(theme::theme().fg_bright, termui::colors::White);
  theme_quantize::DETECTED = 2;
  EXPECT_EQ(theme::theme().bg, Color::indexed(233));
  theme_quantize::DETECTED = 0;
  for (std::uint8_t index = 0; index <= 4; ++index) {
    theme::ACTIVE_THEME = index;
    const Theme t = theme::theme();
    for (std::size_t i = 0; i < Theme::kSlots; ++i) EXPECT_EQ(t.slot(i), Color::reset()) << int(index) << ":" << i;
  }
}

// Colours can repeat: "a" and "研究" share one. The empty name is valid input with a fixed colour.
TEST(ThemeLabels, AgentColoursHashNamesWithFnv1) {
  struct Case {
    const char* name;
    Color color;
  } cases[] = {
      {"", Color::rgb(187, 154, 247)},         {"a", Color::rgb(125, 184, 255)},
      {"planner", Color::rgb(115, 190, 175)},  {"reviewer", Color::rgb(238, 212, 106)},
      {"worker-1", Color::rgb(158, 206, 106)}, {"研究", Color::rgb(125, 184, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(Theme::agent_color(c.name), c.color) << c.name;
}

TEST(ThemeLabels, AgentColourIsNotQuantised) {
  // Without the fixture the level is restored by hand. EXPECT_EQ carries on after a failure, so
  // the last line is still reached; an ASSERT would return before it.
  const std::uint8_t saved = theme_quantize::DETECTED;
  theme_quantize::DETECTED = 0;
  EXPECT_EQ(Theme::agent_color(""), Color::rgb(187, 154, 247));
  theme_quantize::DETECTED = saved;
}

// Ids are matched without trimming or folding, so "Auto" is custom. Cycling returns an id, not a
// label: default, auto, bypassPermissions, default; an unknown id joins at auto.
TEST(ThemeLabels, PermissionModesLabelAndCycleByRawId) {
  struct Case {
    const char* mode;
    const char* label;
    const char* next;
  } cases[] = {
      {"", "normal", "auto"},
      {"default", "normal", "auto"},
      {"ask", "normal", "auto"},
      {"auto", "auto", "bypassPermissions"},
      {"auto-local", "auto", "bypassPermissions"},
      {"plan", "plan", "auto"},
      {"acceptEdits", "accept-edits", "bypassPermissions"},
      {"trustedOps", "trusted-ops", "bypassPermissions"},
      {"bypassPermissions", "always-approve", "default"},
      {"yolo", "always-approve", "default"},
      {"dontAsk", "always-approve", "default"},
      {"always-approve", "always-approve", "default"},
      {"Auto", "custom", "auto"},
      {" auto", "custom", "auto"},
      {"acceptedits", "custom", "auto"},
      {"something", "custom", "auto"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Theme::short_mode_label(c.mode), c.label) << c.mode;
    EXPECT_EQ(Theme::mode_label(c.mode), c.label) << c.mode;
    EXPECT_EQ(Theme::cycle_permission_mode(c.mode), c.next) << c.mode;
  }
}

// Unlike permission modes, these words are trimmed and folded: " SHIP " reads as ship. Empty and
// unknown words count as auto, and the cycle runs auto, vibe, ship, auto.
TEST(ThemeLabels, TempoIsTrimmedFoldedAndCycles) {
  struct Case {
    const char* word;
    const char* label;
    const char* next;
  } cases[] = {
      {"vibe", "vibe", "ship"},   {"Fast", "vibe", "ship"},   {" light ", "vibe", "ship"},
      {" SHIP ", "ship", "auto"}, {"strict", "ship", "auto"}, {"Deliver", "ship", "auto"},
      {"auto", "auto", "vibe"},   {"", "auto", "vibe"},       {"turbo", "auto", "vibe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Theme::dev_tempo_label(c.word), c.label) << c.word;
    EXPECT_EQ(Theme::cycle_dev_tempo(c.word), c.next) << c.word;
  }
}
