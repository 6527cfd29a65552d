/*
 * Parses JSON protocol lines into envelopes, dispatches them and checks what they leave in the
 * model. Envelopes go in one at a time, and later ones build on the state of earlier ones. The
 * direction field decides first whether an envelope may change anything.
 */
#include "app/dispatch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"

namespace {

// A line that does not parse fails the test with its text and yields a default envelope, so the
// empty optional is not dereferenced.
protocol::Envelope envelope(std::string_view line) {
  auto env = protocol::Envelope::parse_line(line);
  EXPECT_TRUE(env.has_value()) << line;
  return env ? std::move(*env) : protocol::Envelope{};
}

}  // namespace

TEST(AppDispatch, OnlyAgentToPagerEnvelopesApply) {
  env::ScopedFake fake;
  model::AppModel m;
  m.status = "before";
  // This line and the next differ only in direction, so nothing else can explain the unchanged
  // status.
  app::dispatch::dispatch(m, envelope(R"({"v":"ui/v1","dir":"p2a","type":"hello","payload":{"name":"x"}})"));
  EXPECT_EQ(m.status, "before");
  app::dispatch::dispatch(m, envelope(R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"x"}})"));
  EXPECT_EQ(m.status, "connected · x");
}

TEST(AppDispatch, AStreamOfEventsBuildsTheSession) {
  env::ScopedFake fake;
  model::AppModel m;
  m.headless = true;
  m.locale = "en";
  const char* lines[] = {
      R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"engine"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"session.started","payload":{"sessionId":"s-1","cwd":"/nonexistent"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"route.status","payload":{"provider":"p","model":"m1","ctxPct":12}})",
      R"({"v":"ui/v1","dir":"a2p","type":"ui.force_session"})",
      R"({"v":"ui/v1","dir":"a2p","type":"user.message","payload":{"promptId":"7","text":"list files"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"agent.running","payload":{"label":"Listing"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"error","payload":{"text":"tool crashed\nstack"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"some.future.event","payload":{"text":"ignored"}})",
      R"({"v":"ui/v1","dir":"a2p","type":"agent.idle"})",
  };
  for (const char* line : lines) app::dispatch::dispatch(m, envelope(line));

  EXPECT_EQ(m.session_id, "s-1");
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.route.model, "m1");
  EXPECT_EQ(m.route.ctx_pct, 12);
  EXPECT_FALSE(m.running);
  EXPECT_EQ(m.status, "ready");
  // Only the user message and the error become blocks. The assertion stops the test before a
  // shorter list is indexed.
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].id, "user:7");
  // The title takes just the first line of the error: "tool crashed\nstack" loses "stack".
  EXPECT_EQ(m.blocks[1].title, "● tool crashed");
  EXPECT_EQ(m.turn_prompt_label, "list files");
}
