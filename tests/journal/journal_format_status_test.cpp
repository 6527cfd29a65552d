// Goal, checkpoint, loop and computer-use lines; durations.

#include <gtest/gtest.h>

#include "journal/journal_format.hpp"
#include "model/model_route.hpp"

using namespace journal_format;
using model_route::RouteStatus;

namespace {

// The unit is appended whole, so a multi-byte character can be repeated without being split.
std::string repeat(std::string_view unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// An absent line means that nothing is to be shown, which is not the same as an empty line.
struct LineCase {
  RouteStatus route;
  std::optional<std::string> line;
  const char* why;
};

// Evidence is optional because a count of 0 is displayed while a missing count is not.
RouteStatus goal(std::string status, std::string objective = "", std::string turns = "",
                 std::optional<std::uint32_t> evidence = std::nullopt) {
  RouteStatus r;
  r.goal_status = std::move(status);
  r.goal_objective = std::move(objective);
  r.goal_turns = std::move(turns);
  r.goal_evidence = evidence;
  return r;
}

// An objective of up to 40 characters is kept whole, and a longer one is cut to 38 plus an
// ellipsis. The count is in characters, not bytes: 41 copies of "目" take 123 bytes in UTF-8 and
// are still cut after the 38th character. Turns and evidence are added after the cut, so a long
// objective cannot push them out. A running goal with nothing to describe gets no line, nor does a
// paused or completed one.
TEST(GoalLine, ShowsActiveGoals) {
  const LineCase cases[] = {
      {goal("running", repeat("a", 50)), "◆ goal running · " + repeat("a", 38) + "…", "long objective"},
      {goal("running", repeat("a", 50), "3/10", 2),
       "◆ goal running · " + repeat("a", 38) + "… · turn 3/10 · 2 evidence", "turns and evidence"},
      {goal("running", repeat("目", 41)), "◆ goal running · " + repeat("目", 38) + "…", "cut on characters"},
      {goal("running", repeat("a", 40)), "◆ goal running · " + repeat("a", 40), "40 characters stay"},
      {goal("active", "", "", 0), "◆ goal active · 0 evidence", "evidence of zero"},
      {goal("running"), std::nullopt, "running without an objective"},
      {goal("paused", "x"), std::nullopt, "paused"},
      {goal("completed", "x"), std::nullopt, "completed"},
      {goal(""), std::nullopt, "no goal"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_goal_line(c.route), c.line) << c.why;
}

RouteStatus checkpoint(std::string kind, std::string blocker, std::string goal_id = "") {
  RouteStatus r;
  r.checkpoint_kind = std::move(kind);
  r.checkpoint_blocker = std::move(blocker);
  r.checkpoint_goal_id = std::move(goal_id);
  return r;
}

// With no kind given the line says "pause", provided there is a blocker to report. Blockers stay
// whole up to 42 characters and are otherwise cut to 40 plus an ellipsis, while goal ids are cut
// to 12 with no mark. The resume command closes the line in each case that has one.
TEST(CheckpointLine, NamesKindBlockerAndGoal) {
  const LineCase cases[] = {
      {checkpoint("", "waiting for review"), "◇ checkpoint pause · waiting for review · /checkpoint resume",
       "blocker alone"},
      {checkpoint("review", "", repeat("g", 30)),
       "◇ checkpoint review · goal " + repeat("g", 12) + " · /checkpoint resume", "goal id cut to 12"},
      {checkpoint("stop", repeat("b", 43)), "◇ checkpoint stop · " + repeat("b", 40) + "… · /checkpoint resume",
       "long blocker"},
      {checkpoint("stop", repeat("b", 42)), "◇ checkpoint stop · " + repeat("b", 42) + " · /checkpoint resume",
       "42 characters stay"},
      {checkpoint("", ""), std::nullopt, "nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_checkpoint_line(c.route), c.line) << c.why;
}

// Runs and maximum are optional so that an unknown count can be told from 0.
RouteStatus loop(std::string status, std::string name = "", std::optional<std::uint32_t> runs = std::nullopt,
                 std::optional<std::uint32_t> max = std::nullopt) {
  RouteStatus r;
  r.loop_status = std::move(status);
  r.loop_name = std::move(name);
  r.loop_runs = runs;
  r.loop_max_runs = max;
  return r;
}

// A degraded loop gives up its name in favour of the command to run, and its maximum of 0 leaves
// the plain count 4 instead of "4/0". A maximum without runs shows no count. A running loop needs
// a name to be worth a line, while a paused one shows without it. Names longer than the limit
// follow the same pattern as goals: 49 letters become 46 and an ellipsis.
TEST(LoopLine, ShowsRunningAndDegradedLoops) {
  const LineCase cases[] = {
      {loop("degraded", "nightly", 4, 0), "◇ loop degraded · 4 · /loop run", "degraded hides the name"},
      {loop("degraded"), "◇ loop degraded · /loop run", "degraded without runs"},
      {loop("running", "nightly", 2, 5), "◇ loop running · nightly · 2/5", "runs of max"},
      {loop("running", "nightly", std::nullopt, 5), "◇ loop running · nightly", "max without runs"},
      {loop("paused"), "◇ loop paused", "paused shows"},
      {loop("running", repeat("n", 49), 1), "◇ loop running · " + repeat("n", 46) + "… · 1", "long name"},
      {loop("running"), std::nullopt, "running without a name"},
      {loop("stopped", "x"), std::nullopt, "stopped"},
      {loop(""), std::nullopt, "no loop"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_loop_line(c.route), c.line) << c.why;
}

// One status object is changed step by step, so the order of the checks matters. A label alone
// gives no line until the active flag is set. A blank label then falls back to the English
// default, and a Chinese label switches the hints after it to Chinese as well.
TEST(ComputerUseLine, FollowsTheLabelsLanguage) {
  RouteStatus r;
  r.computer_use_label = "Driving";
  EXPECT_EQ(format_computer_use_line(r), std::nullopt);
  r.computer_use_active = true;
  r.computer_use_label = "   ";
  EXPECT_EQ(format_computer_use_line(r), "⚠ Computer Use active · hands off · Esc stop");
  r.computer_use_label = " 正在控制电脑 ";
  EXPECT_EQ(format_computer_use_line(r), "⚠ 正在控制电脑 · 请勿抢鼠标 · Esc 停止");
  r.computer_use_label = "Driving the browser";
  EXPECT_EQ(format_computer_use_line(r), "⚠ Driving the browser · hands off · Esc stop");
}

// At most the two largest units are shown, and a zero unit is left out. 90,061,000 ms is one day,
// one hour, one minute and one second, of which "1d 1h" remains. Anything under a second gives an
// empty text, and a fraction appears only where seconds are not whole.
TEST(Duration, CompactText) {
  struct Case {
    std::uint64_t ms;
    const char* text;
  } cases[] = {{999, ""}, {1500, "1.5s"}, {2000, "2s"}, {61000, "1m 1s"}, {3600000, "1h"}, {90061000, "1d 1h"}};
  for (const auto& c : cases) EXPECT_EQ(format_duration_ms(c.ms), c.text) << c.ms;
}

}  // namespace
