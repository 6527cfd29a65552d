/*
 * Checks how the terminal's colour level is worked out and how colours are reduced to it. Level 0
 * turns everything into the default colour, 1 picks one of 16 named colours, 2 gives an index into
 * the 256-colour palette and 3 passes colours through. detect_and_store puts the level into the
 * process-wide DETECTED, which quantize then uses through color_level, while quantize_to takes a
 * level directly. Tests that write DETECTED therefore use the ColorLevel fixture.
 */
#include "config/theme_quantize.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/env.hpp"

using termui::Color;
using termui::NamedColor;
using namespace theme_quantize;

namespace {

// Keeps the process-wide level as it was before each test.
class ColorLevel : public ::testing::Test {
 protected:
  void TearDown() override { DETECTED = saved_; }

 private:
  // Taken when the fixture object is built, which happens anew for each test and before its body
  // runs.
  std::uint8_t saved_ = DETECTED;
};

struct EnvCase {
  std::map<std::string, std::string> vars;
  std::uint8_t level;
};

}  // namespace

TEST_F(ColorLevel, DetectionPrefersTheExplicitWordThenTheEnvironment) {
  // Words are matched without regard to case, and a recognised one settles the level by itself:
  // "256" gives 2 even with a dumb terminal.
  const EnvCase cases[] = {
      {{{"QUORLE_COLOR", "TrueColor"}}, 3},
      {{{"QUORLE_COLOR", "truecolor"}, {"NO_COLOR", ""}}, 3},  // the word beats NO_COLOR
      {{{"QUORLE_COLOR", "MONO"}, {"COLORTERM", "truecolor"}}, 0},
      {{{"QUORLE_COLOR", "none"}}, 0},
      {{{"QUORLE_COLOR", "0"}}, 0},
      {{{"QUORLE_COLOR", "ansi"}, {"TERM", "xterm"}}, 1},
      {{{"QUORLE_COLOR", "16"}}, 1},
      {{{"QUORLE_COLOR", "256"}, {"TERM", "dumb"}}, 2},
      {{{"QUORLE_COLOR", "24BIT"}, {"TERM", "dumb"}}, 3},
      {{{"QUORLE_COLOR", "true"}, {"TERM", "dumb"}}, 3},
      // Not trimmed, not recognised, not Unicode, or empty: the environment decides.
      {{{"QUORLE_COLOR", " 256"}, {"TERM", "dumb"}}, 1},
      {{{"QUORLE_COLOR", ""}, {"TERM", "xterm"}}, 3},
      {{{"QUORLE_COLOR", "8"}, {"TERM", "vt100"}}, 2},
      {{{"QUORLE_COLOR", "mono\xff"}, {"TERM", "dumb"}}, 1},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.vars);
    // Lies outside 0 to 3, so a detection that stored nothing would be noticed.
    DETECTED = 9;
    detect_and_store();
    // The map is sorted by name, so the message shows COLORTERM or NO_COLOR where a row has one,
    // and the word otherwise.
    EXPECT_EQ(DETECTED, c.level) << c.vars.begin()->second;
  }
}

TEST(ColorDetection, EnvironmentRulesApplyInOrder) {
  // NO_COLOR counts by being present, even when empty. Next comes an exact COLORTERM, then TERM; a
  // missing or empty TERM ranks with "dumb" at 1, and an unfamiliar name gets 2.
  const EnvCase cases[] = {
      {{{"NO_COLOR", ""}, {"COLORTERM", "truecolor"}}, 0},
      {{{"NO_COLOR", "1"}, {"TERM", "xterm-256color"}}, 0},
      {{{"COLORTERM", "truecolor"}, {"TERM", "dumb"}}, 3},
      {{{"COLORTERM", "24bit"}}, 3},
      {{{"COLORTERM", "TrueColor"}, {"TERM", "dumb"}}, 1},       // case-sensitive
      {{{"COLORTERM", "\xfftruecolor"}, {"TERM", "vt100"}}, 2},  // not Unicode: empty
      {{{"TERM", "xterm-256color"}}, 2},                         // "256" is tested before "xterm"
      {{{"TERM", "tmux-256color"}}, 2},
      {{{"TERM", "xterm"}}, 3},
      {{{"TERM", "screen"}}, 3},
      {{{"TERM", "tmux"}}, 3},
      {{{"TERM", "dumb"}}, 1},
      {{{"TERM", ""}}, 1},
      {{{"TERM", "vt100"}}, 2},
      {{{"TERM", "linux"}}, 2},
      {{}, 1},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.vars);
    // The last name in order is TERM where it is set; an empty map has no last element to look at.
    EXPECT_EQ(detect_from_env(), c.level) << (c.vars.empty() ? "" : c.vars.rbegin()->second);
  }
}

TEST_F(ColorLevel, StoredLevelIsCappedAndDrivesQuantize) {
  DETECTED = 2;
  EXPECT_EQ(color_level(), 2);
  EXPECT_EQ(quantize(Color::rgb(255, 0, 0)), Color::indexed(196));
  // Values above 3 are capped when read, so the colour passes through unchanged.
  DETECTED = 200;
  EXPECT_EQ(color_level(), 3);
  EXPECT_EQ(quantize(Color::rgb(1, 2, 3)), Color::rgb(1, 2, 3));
  DETECTED = 0;
  EXPECT_EQ(quantize(termui::colors::Red), Color::reset());
}

TEST(Quantize, ColoursTurnIntoRgb) {
  struct Case {
    Color in;
    Rgb rgb;
  } cases[] = {
      {termui::colors::Black, {0, 0, 0}},       {termui::colors::Red, {205, 49, 49}},
      {termui::colors::Gray, {192, 192, 192}},  {termui::colors::DarkGray, {102, 102, 102}},
      {termui::colors::White, {229, 229, 229}}, {Color::indexed(9), {241, 76, 76}},
      {Color::indexed(15), {229, 229, 229}},    {Color::indexed(16), {0, 0, 0}},
      {Color::indexed(17), {0, 0, 95}},         {Color::indexed(67), {95, 135, 175}},
      {Color::indexed(231), {255, 255, 255}},   {Color::indexed(232), {8, 8, 8}},
      {Color::indexed(255), {238, 238, 238}},   {Color::rgb(1, 2, 3), {1, 2, 3}},
  };
  for (const auto& c : cases) {
    const auto got = rgb_of(c.in);
    // Has to stop the test, as the next line dereferences the optional.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.rgb) << int(c.in.kind) << " " << int(c.in.v0);
  }
  EXPECT_FALSE(rgb_of(Color::reset()).has_value());
}

// A small spread between the channels selects the grey ramp: (100, 110, 105) averages 105, and 232
// + (105 - 8) / 10 gives 241 in whole numbers. Sums at the dark and bright ends go to the cube's
// black 16 and white 231 instead.
TEST(Quantize, Level256UsesTheGreyRampAndTheCube) {
  struct Case {
    Color in;
    int index;
  } cases[] = {
      {Color::rgb(128, 128, 128), 244},
      {Color::rgb(255, 0, 0), 196},
      {Color::rgb(0, 0, 0), 16},
      {Color::rgb(255, 255, 255), 231},
      {Color::rgb(10, 10, 10), 232},                  // sum 30 is not below 24
      {Color::rgb(7, 8, 8), 16},                      // sum 23
      {Color::rgb(100, 110, 105), 241},               // spread 10: grey
      {Color::rgb(100, 112, 100), 59},                // spread 12: cube
      {Color::rgb(238, 238, 239), 255},               // sum 715
      {Color::rgb(239, 239, 239), 231},               // sum 717
      {Color::rgb(47, 48, 114), 16 + 0 + 6 * 1 + 1},  // cube levels change at 48 and 115
      {Color::rgb(115, 154, 155), 16 + 36 * 2 + 6 * 2 + 3},
      {Color::rgb(234, 235, 255), 16 + 36 * 4 + 6 * 5 + 5},
      {Color::rgb(18, 18, 20), 233},
      {termui::colors::Red, 167},  // named colours become indexed ones
      {Color::indexed(200), 200},  // cube entries map to themselves
      {Color::indexed(3), 184},
  };
  for (const auto& c : cases) EXPECT_EQ(quantize_to(c.in, 2), Color::indexed(c.index)) << c.index;
}

// For (51, 51, 51), black and dark gray at 102 are both 51 away in each channel, so the earlier
// entry, black, wins.
TEST(Quantize, Level16PicksTheNearestNamedColourEarlierRowOnTies) {
  struct Case {
    Color in;
    NamedColor out;
  } cases[] = {
      {Color::rgb(200, 50, 50), NamedColor::Red},  {Color::rgb(0, 0, 0), NamedColor::Black},
      {Color::rgb(51, 51, 51), NamedColor::Black},  // equidistant from black and dark gray
      {Color::rgb(18, 18, 20), NamedColor::Black}, {Color::indexed(196), NamedColor::Red},
      {Color::indexed(231), NamedColor::White},    {Color::rgb(250, 250, 252), NamedColor::White},
  };
  for (const auto& c : cases) EXPECT_EQ(quantize_to(c.in, 1), Color::named(c.out)) << int(c.out);
  // The first 16 indexes and the named colours share their numbering, so both forms must end at
  // the same name.
  for (int i = 0; i < 16; ++i) {
    const Color named = Color::named(static_cast<NamedColor>(i));
    EXPECT_EQ(quantize_to(named, 1), named) << i;
    EXPECT_EQ(quantize_to(Color::indexed(static_cast<std::uint8_t>(i)), 1), named) << i;
  }
}

TEST(Quantize, DefaultColourSurvivesEveryLevelAndMonoUsesItForAll) {
  for (std::uint8_t level = 0; level <= 3; ++level) EXPECT_EQ(quantize_to(Color::reset(), level), Color::reset());
  for (const Color c : {Color::rgb(30, 30, 30), termui::colors::White, Color::indexed(244), Color::indexed(1)})
    EXPECT_EQ(quantize_to(c, 0), Color::reset());
  // Level 3 does not convert to RGB: indexed and named colours keep their kind.
  EXPECT_EQ(quantize_to(Color::indexed(7), 3), Color::indexed(7));
  EXPECT_EQ(quantize_to(termui::colors::Cyan, 3), termui::colors::Cyan);
}
