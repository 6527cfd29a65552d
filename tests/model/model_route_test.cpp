// The one-line route summary.

#include <gtest/gtest.h>

#include <functional>

#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;

namespace {

// A missing provider or model keeps its place with a question mark, while the other optional parts
// vanish together with their separator.
TEST(RouteLine, FreshModel) { EXPECT_EQ(frozen_model().route_line(), "○ ready · provider:? · model:? · zh-CN"); }

TEST(RouteLine, PartsUnderTheirConditions) {
  struct Case {
    std::function<void(AppModel&)> set;
    const char* line;
    const char* why;
  } cases[] = {
      {[](AppModel& m) {
         m.route.profile_name = "  ";
         // The provider is trimmed for display, and a profile of blanks counts as absent.
         m.route.provider = " acme ";
       },
       "○ ready · acme · model:? · zh-CN", "blank profile falls back to the provider"},
      {[](AppModel& m) {
         // A profile name is trimmed as well and hides the provider completely.
         m.route.profile_name = " work ";
         m.route.provider = "acme";
       },
       "○ ready · work · model:? · zh-CN", "profile wins"},
      {[](AppModel& m) { m.route.provider = "   "; }, "○ ready · provider:? · model:? · zh-CN", "blank provider"},
      {[](AppModel& m) { m.route.model = " m1 "; }, "○ ready · provider:? · model: m1  · zh-CN", "model untrimmed"},
      {[](AppModel& m) {
         m.running = true;
         // An empty locale drops out without leaving a trailing separator.
         m.locale.clear();
       },
       "● running · provider:? · model:?", "no locale"},
      {[](AppModel& m) {
         m.route.mode = "plan";
         m.route.quality_tier = "max";
         // The order of the parts is fixed by route_line: mode and tier stand before the locale,
         // whatever was set first.
         m.locale = "en";
       },
       "○ ready · provider:? · model:? · plan · max · en", "mode and tier"},
      {[](AppModel& m) { m.route.ctx_pct = 42; }, "○ ready · provider:? · model:? · zh-CN · ctx 42%",
       "percentage only"},
      {[](AppModel& m) {
         m.route.ctx_pct = 42;
         // Used tokens mean little without the window size, so they are left out until both are
         // known.
         m.route.ctx_used = 84000;
       },
       "○ ready · provider:? · model:? · zh-CN · ctx 42%", "used without window"},
      {[](AppModel& m) {
         m.route.ctx_pct = 7;
         // Counts are shortened to thousands: 1234 becomes 1.2k, and 200000 becomes 200k with no
         // decimal.
         m.route.ctx_used = 1234;
         m.route.ctx_window = 200000;
       },
       "○ ready · provider:? · model:? · zh-CN · ctx 7% · 1.2k/200k", "used and window"},
      {[](AppModel& m) {
         m.route.thinking = true;
         m.turn_count = 3;
       },
       "○ ready · provider:? · model:? · zh-CN · think · T3", "thinking and turns"},
      {[](AppModel& m) {
         // A count of zero prints no T0.
         m.turn_count = 0;
         m.route.goal_status = "running";
       },
       "○ ready · provider:? · model:? · zh-CN · goal:running", "goal without turns"},
      {[](AppModel& m) {
         m.route.goal_status = "running";
         // The turns join the goal part after a space and get no separator of their own.
         m.route.goal_turns = "3/10";
         m.route.loop_status = "paused";
         m.route.route_health = "ok";
       },
       "○ ready · provider:? · model:? · zh-CN · goal:running 3/10 · loop:paused · health:ok", "goal, loop, health"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new model, so no setting leaks into the next one.
    AppModel m = frozen_model();
    c.set(m);
    EXPECT_EQ(m.route_line(), c.line) << c.why;
  }
}

}  // namespace
