#include "input/scroll_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>

#include "base/env.hpp"

using namespace std::chrono_literals;
using scroll_input::ScrollAccelState;
using scroll_input::ScrollConfig;
using scroll_input::TerminalProfile;
using Instant = time_source::Instant;

namespace {

ScrollConfig config(TerminalProfile p, std::uint16_t rows = 40, std::uint8_t speed = 50, std::uint16_t lines = 1,
                    std::string_view mode = "auto") {
  return ScrollConfig::from_model(mode, lines, speed, rows, p);
}

// A state whose last flush is at `t0`, as after the model is built.
struct Accel {
  Instant t0 = Instant{} + 1h;
  ScrollAccelState s;
  Accel() { s.last_flush = t0; }
  std::int32_t notch(bool up, std::chrono::milliseconds at, const ScrollConfig& c, std::uint16_t n = 1) {
    return s.on_notches(up, n, c, t0 + at).lines;
  }
  std::int32_t tick(std::chrono::milliseconds at, const ScrollConfig& c) { return s.on_tick(c, t0 + at).lines; }
};

}  // namespace

TEST(ScrollConfig, FromThePreferences) {
  const auto c = ScrollConfig::from_model(" TrackPad ", 0, 0, 7, TerminalProfile::Ghostty);
  EXPECT_EQ(c.forced_mode, 2);
  EXPECT_EQ(c.lines_per_notch, 1);
  EXPECT_EQ(c.speed, 1);
  EXPECT_EQ(c.viewport_rows, 7);
  EXPECT_EQ(c.profile, TerminalProfile::Ghostty);
  const auto w = ScrollConfig::from_model("wheel", 20, 200, 7, TerminalProfile::Generic);
  EXPECT_EQ(w.forced_mode, 1);
  EXPECT_EQ(w.lines_per_notch, 10);
  EXPECT_EQ(w.speed, 100);
  EXPECT_EQ(ScrollConfig::from_model("fast", 1, 50, 7, TerminalProfile::Generic).forced_mode, 0);
}

TEST(TerminalProfileDetect, ProgramThenTerm) {
  env::ScopedFake fake(std::map<std::string, std::string>{{"TERM", "xterm-ghostty"}});
  EXPECT_EQ(scroll_input::detect_terminal_profile("vscode"), TerminalProfile::EditorEmbedded);
  EXPECT_EQ(scroll_input::detect_terminal_profile("WezTerm"), TerminalProfile::ItermWezterm);
  EXPECT_EQ(scroll_input::detect_terminal_profile("Apple_Terminal"), TerminalProfile::AppleTerminal);
  EXPECT_EQ(scroll_input::detect_terminal_profile("tmux"), TerminalProfile::Xterm);
  EXPECT_EQ(scroll_input::detect_terminal_profile(std::nullopt), TerminalProfile::Ghostty);
  // An unknown program is told by TERM, as an absent one.
  EXPECT_EQ(scroll_input::detect_terminal_profile("SomeTerm"), TerminalProfile::Ghostty);
}

TEST(TerminalProfileDetect, OneEventPerNotchTerminalsByTerm) {
  const std::pair<const char*, TerminalProfile> cases[] = {
      {"xterm-256color", TerminalProfile::Xterm}, {"tmux-256color", TerminalProfile::Xterm},
      {"screen", TerminalProfile::Xterm},         {"rxvt-unicode", TerminalProfile::Xterm},
      {"alacritty", TerminalProfile::Xterm},      {"vt100", TerminalProfile::Generic},
      {"", TerminalProfile::Generic},
  };
  for (const auto& [term, profile] : cases) {
    env::ScopedFake fake(std::map<std::string, std::string>{{"TERM", term}});
    EXPECT_EQ(scroll_input::detect_terminal_profile(std::nullopt), profile) << term;
  }
}

TEST(Accelerator, AnIsolatedNotchKeepsItsFraction) {
  // A generic terminal's notch is 0.35 of a line: nothing moves, but three
  // separate notches in one direction add up to a line.
  Accel a;
  const auto c = config(TerminalProfile::Generic);
  EXPECT_EQ(a.notch(true, 0ms, c), 0);
  EXPECT_EQ(a.notch(true, 100ms, c), 0);
  EXPECT_FLOAT_EQ(a.s.carry, 0.35f);
  EXPECT_EQ(a.s.carry_dir, 1);
  EXPECT_EQ(a.notch(true, 200ms, c), 1);

  // An editor's terminal scrolls a line per notch, and so do the xterm
  // family and tmux, which send one event per notch.
  Accel e;
  EXPECT_EQ(e.notch(true, 0ms, config(TerminalProfile::EditorEmbedded)), 1);
  Accel x;
  EXPECT_EQ(x.notch(true, 0ms, config(TerminalProfile::Xterm)), 1);
  EXPECT_EQ(x.notch(true, 100ms, config(TerminalProfile::Xterm)), 1);
}

TEST(Accelerator, AReversalDropsTheCarriedFraction) {
  Accel a;
  const auto c = config(TerminalProfile::Generic);
  a.notch(true, 0ms, c);
  a.notch(true, 100ms, c);  // the first gesture's 0.35 is carried
  EXPECT_FLOAT_EQ(a.s.carry, 0.35f);
  EXPECT_EQ(a.notch(false, 110ms, c), 0);  // within 80 ms, the other way
  EXPECT_EQ(a.s.carry, 0.0f);
  EXPECT_EQ(a.s.carry_dir, 0);
  ASSERT_TRUE(a.s.stream);
  EXPECT_FALSE(a.s.stream->up);
  EXPECT_FLOAT_EQ(a.s.stream->total, -1.0f);
}

TEST(Accelerator, ABurstIsCappedByHalfTheViewport) {
  struct Case {
    std::uint16_t rows;
    std::uint16_t notches;
    std::int32_t lines;
  };
  for (const Case& k : {Case{4, 24, 3}, Case{20, 24, 10}, Case{100, 24, 24}, Case{200, 60, 24}}) {
    Accel a;
    EXPECT_EQ(a.notch(false, 0ms, config(TerminalProfile::EditorEmbedded, k.rows), k.notches), -k.lines) << k.rows;
  }
}

TEST(Accelerator, GlideSpreadsTheRestOverTicks) {
  Accel a;
  const auto c = config(TerminalProfile::EditorEmbedded, 8);  // cap 4, at most 2 per tick
  EXPECT_EQ(a.notch(true, 0ms, c, 20), 4);
  EXPECT_EQ(a.tick(10ms, c), 0);  // too soon after the notch
  EXPECT_EQ(a.tick(25ms, c), 2);
  EXPECT_EQ(a.tick(41ms, c), 2);
  EXPECT_EQ(a.tick(57ms, c), 0);  // the gesture's glide is used up
  EXPECT_TRUE(a.s.stream);
  EXPECT_EQ(a.tick(90ms, c), 0);
  EXPECT_FALSE(a.s.stream);  // 80 ms without a notch end it
}

TEST(Accelerator, QuickNotchesSpeedUpAndTellTheDevice) {
  const auto c = config(TerminalProfile::Generic);
  Accel quick;
  quick.notch(true, 0ms, c);
  quick.notch(true, 10ms, c);
  EXPECT_FLOAT_EQ(quick.s.stream->total, 3.5f);  // 10 ms apart: 2.5 times

  Accel curve;
  curve.notch(true, 0ms, c);
  curve.notch(true, 20ms, c);  // between 12 and 28 ms: on the falling curve
  EXPECT_FLOAT_EQ(curve.s.stream->total, 1.0f + 2.5f - 0.9f * 8.0f / 16.0f);

  Accel pad;  // eight events 10 ms apart: a trackpad
  for (int i = 0; i < 8; ++i) pad.notch(true, std::chrono::milliseconds(10 * i), c);
  EXPECT_EQ(pad.s.stream->device, 2);

  Accel wheel;  // 30 ms apart: a wheel from the fourth event on
  for (int i = 0; i < 3; ++i) wheel.notch(true, std::chrono::milliseconds(30 * i), c);
  EXPECT_EQ(wheel.s.stream->device, 0);
  wheel.notch(true, 90ms, c);
  EXPECT_EQ(wheel.s.stream->device, 1);

  Accel burst;  // three events within 12 ms of the start
  burst.notch(true, 0ms, c, 3);
  EXPECT_EQ(burst.s.stream->device, 1);

  Accel forced;  // a forced mode is never reclassified
  for (int i = 0; i < 8; ++i)
    forced.notch(true, std::chrono::milliseconds(10 * i), config(TerminalProfile::Generic, 40, 50, 1, "wheel"));
  EXPECT_EQ(forced.s.stream->device, 1);
}

TEST(Accelerator, SpeedScalesTheLines) {
  struct Case {
    std::uint8_t speed;
    std::int32_t lines;  // ten notches in one burst on a line-per-notch terminal; slower never below a line each
  };
  for (const Case& k : {Case{1, 10}, Case{50, 10}, Case{75, 35}, Case{100, 40}}) {
    Accel a;
    EXPECT_EQ(a.notch(true, 0ms, config(TerminalProfile::ItermWezterm, 200, k.speed), 10), k.lines) << int(k.speed);
  }
}

TEST(Accelerator, NextTickWhileTheGestureLives) {
  Accel a;
  const auto c = config(TerminalProfile::EditorEmbedded);
  const auto step = a.s.on_notches(true, 1, c, a.t0);
  EXPECT_EQ(step.next_tick, std::chrono::nanoseconds(16ms));  // a full interval after this flush
  EXPECT_EQ(a.s.next_tick(a.t0 + 5ms), std::chrono::nanoseconds(11ms));
  EXPECT_EQ(a.s.next_tick(a.t0 + 30ms), std::chrono::nanoseconds(16ms));
  EXPECT_EQ(a.s.next_tick(a.t0 + 60ms), std::chrono::nanoseconds(24ms));
  EXPECT_EQ(a.s.next_tick(a.t0 + 81ms), std::nullopt);
  a.s.cancel();
  EXPECT_EQ(a.s.next_tick(a.t0), std::nullopt);
  EXPECT_EQ(a.s.carry_dir, 2);
}
