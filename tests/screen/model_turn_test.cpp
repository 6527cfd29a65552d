/*
 * Takes one model from idle to blocked, changing its blocks, running flag and pending permission
 * in place and asking for a new flight snapshot after each change. The steps build on one another:
 * running stays true from the second one on, so moving a step changes what it tests.
 */
#include <gtest/gtest.h>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using model::BlockKind;
using model_turn::FlightKind;
using namespace journal_fixture;

TEST(FlightSnapshot, PhasesAndHeadlines) {
  AppModel m = frozen_model();
  auto snap = m.flight_snapshot();
  EXPECT_EQ(snap.phase, "idle");
  EXPECT_EQ(snap.phase_headline(40), "Waiting");

  m.running = true;
  m.blocks = {user("u0", "go"), tool("t1", "Task started: Explore repo", "", 2),
              block(BlockKind::User, "q", "◇ queued · later", "", 2)};
  snap = m.flight_snapshot();
  EXPECT_EQ(snap.kind, FlightKind::Working);
  EXPECT_EQ(snap.agents_running, 1u);
  EXPECT_EQ(snap.phase_headline(40), "Task · Explore repo");

  m.blocks = {user("u0", "go"), tool("t1", "Read a.rs", "", 2), tool("t2", "Bash ls", "", 2)};
  EXPECT_EQ(m.flight_snapshot().phase_headline(80), "Running tools · 2 · Read a.rs");

  m.blocks = {user("u0", "go"), tool("t1", "Run make", "", 0), block(BlockKind::Assistant, "a", "x", "y", 2)};
  EXPECT_EQ(m.flight_snapshot().phase, "stream");
  // Taking just the assistant block out of state 2 moves the phase from stream to tool_failed,
  // though the headline says Delivered.
  m.blocks[2].state = 1;
  snap = m.flight_snapshot();
  EXPECT_EQ(snap.phase, "tool_failed");
  EXPECT_EQ(snap.phase_headline(40), "Delivered");

  m.pending_permission = permission::PendingPermission{};
  snap = m.flight_snapshot();
  EXPECT_EQ(snap.kind, FlightKind::Blocked);
  EXPECT_EQ(snap.phase_headline(40), "Needs input · permission");
}
