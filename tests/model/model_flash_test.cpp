/*
 * Checks how short-lived messages behave on a model whose clock moves only when a test advances
 * it. A flash stores a kind and a deadline; the tests step to either side of that deadline and
 * then call clear_expired_flash, which does the clean-up and returns whether it removed something.
 * Replaced toasts are followed through overview_lines, and the last test covers a status text that
 * is put back by a call, not by time.
 */
#include <gtest/gtest.h>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using std::chrono::milliseconds;

TEST(Flash, RouteFlashLengthsByKind) {
  struct Case {
    const char* kind;
    // Only the exact kind "mode" gets 2200 ms. "Mode" falls back to 1400 ms, so the match is
    // case-sensitive.
    milliseconds length;
  } cases[] = {{"mode", milliseconds(2200)},
               {"model", milliseconds(1400)},
               {"health", milliseconds(1400)},
               {"Mode", milliseconds(1400)}};
  for (const auto& c : cases) {
    AppModel m = frozen_model();
    m.flash_route(c.kind, "changed");
    EXPECT_EQ(m.flash_kind, c.kind);
    // For "mode" this stops at 2199 ms, where the flash still counts. One more millisecond reaches
    // the deadline itself, which already counts as expired.
    m.clock.advance(c.length - milliseconds(1));
    EXPECT_TRUE(m.flash_active()) << c.kind;
    EXPECT_FALSE(m.clear_expired_flash());
    m.clock.advance(milliseconds(1));
    EXPECT_FALSE(m.flash_active()) << c.kind;
    EXPECT_TRUE(m.clear_expired_flash());
  }
}

TEST(Flash, ExpiryClearsToastAndHistoryButKeepsTheStatus) {
  AppModel m = frozen_model();
  m.overview_lines = {"engine line"};
  m.flash_outcome("  turn done  ");
  EXPECT_EQ(m.flash_kind, "outcome");
  EXPECT_EQ(m.toast, "turn done");
  EXPECT_EQ(m.status, "turn done");
  m.clock.advance(milliseconds(2200));
  EXPECT_TRUE(m.clear_expired_flash());
  EXPECT_TRUE(m.toast.empty());
  EXPECT_TRUE(m.flash_kind.empty());
  // Expiry empties the whole list, even a line that no toast put there.
  EXPECT_TRUE(m.overview_lines.empty());
  EXPECT_FALSE(m.flash_until.has_value());
  EXPECT_EQ(m.status, "turn done");
  EXPECT_FALSE(m.clear_expired_flash());  // nothing left to clear
}

TEST(Toast, ReplacedToastsKeepTheLastTwo) {
  AppModel m = frozen_model();
  m.overview_lines = {"engine a", "engine b"};
  // The first toast replaces nothing, so the list stays as it is. From the second on, the replaced
  // text is appended and the oldest entries drop out until two remain.
  m.push_transient_toast("one");
  EXPECT_EQ(m.overview_lines, (std::vector<std::string>{"engine a", "engine b"}));
  m.push_transient_toast("two");
  EXPECT_EQ(m.overview_lines, (std::vector<std::string>{"engine b", "one"}));
  m.push_transient_toast("three");
  EXPECT_EQ(m.overview_lines, (std::vector<std::string>{"one", "two"}));
  m.push_transient_toast("four");
  EXPECT_EQ(m.overview_lines, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(m.toast, "four");
}

TEST(Toast, RepeatedTextAddsNothingButRenewsTheFlash) {
  AppModel m = frozen_model();
  m.flash_route("model", "switched");
  m.clock.advance(milliseconds(1000));
  // The trimmed text equals the current toast, so nothing moves to the list, but the deadline
  // moves from 1400 to 2400 ms. That is why the flash is still active at 2000 ms.
  m.flash_route("model", " switched ");
  EXPECT_TRUE(m.overview_lines.empty());
  m.clock.advance(milliseconds(1000));
  EXPECT_TRUE(m.flash_active());
}

TEST(Toast, BlankTextChangesNothing) {
  AppModel m = frozen_model();
  m.push_transient_toast("kept");
  m.status = "status";
  // The ideographic space U+3000 counts as blank too, so toast and status both stay.
  m.flash_route("health", " \t\u3000 ");
  EXPECT_EQ(m.toast, "kept");
  EXPECT_EQ(m.status, "status");
  EXPECT_TRUE(m.overview_lines.empty());
  EXPECT_TRUE(m.flash_active());  // the flash itself was still set
}

TEST(AwaitingSlash, ClearingRestoresReadyOnlyWhenIdle) {
  AppModel m = frozen_model();
  m.clear_awaiting_slash();
  EXPECT_TRUE(m.status.empty());  // nothing pending: nothing changes

  m.begin_awaiting_slash("/model …");
  EXPECT_TRUE(m.awaiting_slash);
  EXPECT_EQ(m.status, "/model …");
  m.clear_awaiting_slash();
  EXPECT_FALSE(m.awaiting_slash);
  EXPECT_EQ(m.status, "ready");

  m.begin_awaiting_slash("/compact …");
  // During a turn the status is left alone, because "ready" would be untrue.
  m.running = true;
  m.clear_awaiting_slash();
  EXPECT_FALSE(m.awaiting_slash);
  EXPECT_EQ(m.status, "/compact …");
}
