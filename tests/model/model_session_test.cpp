/*
 * Follows a model through a session: starting, clearing, replay, rewind, and the arrival and loss
 * of the engine. busy_model fills fields with values that differ from an empty session, so the
 * checks after clear_session_state tell what was reset from what was kept. The presence tests
 * count five seconds from engine_wait_since; an envelope given to apply_a2p ends that wait, while
 * engine_closed ends the link and settles whatever was still in progress.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "model/model.hpp"
#include "support/journal_fixture.hpp"
#include "support/model_fixture.hpp"

using model::AppModel;
using namespace std::chrono_literals;

namespace {

// A model in the middle of a conversation: every per-conversation field set.
AppModel busy_model() {
  AppModel m = frozen_model();
  m.screen = Screen::Panel;
  m.status = "working";
  m.locale = "en";
  m.cwd = "/repo";
  m.route.provider = "acme";
  m.route.model = "m1";
  m.route.ctx_used = 1000;
  m.route.thinking = true;
  m.route.goal_status = "active";
  m.route.workers_line = "1ni/0w/0d";
  // Pushing the block also records its id in block_first_seen, which the clear test later expects
  // to find.
  m.push_block(journal_fixture::user("user:1", "hello"));
  m.expanded_blocks.insert("user:1");
  m.expanded_groups.insert("x");
  m.page_flip_pin = "user:1";
  m.pinned_top = 3;
  m.anim_tick = 99;
  m.running = true;
  m.turn_count = 4;
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  m.turn_started_at = m.clock.now();
  m.turn_input_tokens = 10;
  m.carried_turn_tokens = 5;
  m.todo_lines = {"a"};
  m.todo_total = 3;
  m.input = "draft";
  m.cursor = 5;
  m.prompt_history = {"old"};
  m.pending_images.push_back({"/tmp/a.png", 1});
  m.image_seq = 1;
  m.path_aliases.push_back({"a", "/a"});
  m.pending_permission = permission::PendingPermission{};
  m.permission_sticky_choice = 0;
  m.panel.id = "models";
  // The stack holds a copy of the open panel, so a clear has to empty both places.
  m.panel_stack.push_back(m.panel);
  m.esc_rewind_open = true;
  // Zero is a real block index here, not "none"; the clear must remove the value itself.
  m.viewer_block = 0;
  m.search_active = true;
  m.search_query = "x";
  m.search_hits = {0};
  m.btw_open = true;
  m.rewind_snapshot = model::BlockList{};
  m.journal_focus = true;
  m.journal_selection.dragging = true;
  m.flash_until = m.clock.now() + 1s;
  m.toast = "t";
  m.esc_cancel_grace_until = m.clock.now() + 1s;
  m.show_thinking = false;
  return m;
}

}  // namespace

TEST(SessionLifecycle, ClearResetsTheConversationAndKeepsTheRest) {
  AppModel m = busy_model();
  // The route is cleared field by field: token use, thinking, goal and workers go, but provider
  // and model stay. Replacing the whole route would lose the connection's settings.
  m.clear_session_state();

  EXPECT_TRUE(m.blocks.empty());
  EXPECT_TRUE(m.expanded_blocks.empty() && m.expanded_groups.empty());
  EXPECT_FALSE(m.page_flip_pin || m.pinned_top);
  EXPECT_EQ(m.anim_tick, 0u);
  // busy_model pinned the view at row 3, so the clear has to return it to following the newest
  // output.
  EXPECT_TRUE(m.follow_tail);
  EXPECT_FALSE(m.running);
  EXPECT_EQ(m.turn_count, 0u);
  EXPECT_FALSE(m.last_outcome || m.turn_started_at || m.turn_input_tokens);
  EXPECT_EQ(m.carried_turn_tokens, 0u);
  EXPECT_TRUE(m.todo_lines.empty());
  EXPECT_EQ(m.todo_total, 0u);
  EXPECT_FALSE(m.route.ctx_used || m.route.thinking);
  EXPECT_TRUE(m.route.goal_status.empty() && m.route.workers_line.empty());
  EXPECT_TRUE(m.input.empty() && m.prompt_history.empty() && m.pending_images.empty() && m.path_aliases.empty());
  EXPECT_EQ(m.cursor, 0u);
  EXPECT_FALSE(m.pending_permission);
  EXPECT_FALSE(m.panel_open());
  EXPECT_TRUE(m.panel_stack.empty());
  EXPECT_FALSE(m.esc_rewind_open || m.viewer_block || m.rewind_snapshot);
  EXPECT_FALSE(m.search_active || m.btw_open);
  EXPECT_TRUE(m.search_query.empty() && m.search_hits.empty());
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_FALSE(m.journal_focus || m.journal_selection.dragging);
  EXPECT_FALSE(m.flash_until);
  EXPECT_TRUE(m.toast.empty());

  // From here on come the values that outlive a conversation, such as the status, the locale and
  // the working directory.
  EXPECT_EQ(m.status, "working");
  EXPECT_EQ(m.locale, "en");
  EXPECT_EQ(m.cwd, "/repo");
  EXPECT_EQ(m.route.provider, "acme");
  EXPECT_EQ(m.route.model, "m1");
  // The block is gone, but the record of when its id was first seen remains.
  EXPECT_TRUE(m.block_first_seen.contains("user:1"));
  EXPECT_EQ(m.permission_sticky_choice, 0);
  // This deadline survives the clear, unlike the flash deadline set to the same instant.
  EXPECT_TRUE(m.esc_cancel_grace_until);
  EXPECT_FALSE(m.show_thinking);
}

TEST(SessionLifecycle, ReplayOrRewindKeepsTheDraft) {
  // Each pass sets just one of the two conditions, since either alone must keep the draft, the
  // prompt history and the pending images. Path aliases are dropped in both.
  for (int which = 0; which < 2; ++which) {
    AppModel m = busy_model();
    if (which == 0) {
      m.hydrating = true;
    } else {
      m.rewind_request_id = "rw-1";
    }
    m.clear_session_state();
    EXPECT_EQ(m.input, "draft") << which;
    EXPECT_EQ(m.prompt_history, std::vector<std::string>{"old"}) << which;
    EXPECT_EQ(m.pending_images.size(), 1u) << which;
    EXPECT_TRUE(m.path_aliases.empty()) << which;
    EXPECT_FALSE(m.rewind_request_id) << which;  // the request named a journal that is gone
  }
}

TEST(SessionLifecycle, EnterAndStart) {
  AppModel m = frozen_model();
  EXPECT_EQ(m.session_starting_elapsed(), "");
  // A leftover resumed session shows that starting a new one forgets it.
  m.resumed_session = "s1";
  m.begin_session_starting();
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_EQ(m.status, "starting session…");
  EXPECT_FALSE(m.resumed_session);
  // The elapsed time is shown in seconds with one decimal, so 2345 ms reads 2.3s.
  m.clock.advance(2345ms);
  EXPECT_EQ(m.session_starting_elapsed(), "2.3s");
  m.journal_focus = true;
  // Entering the session ends the start-up timer, gives the focus back to the prompt and replaces
  // the starting status.
  m.enter_session();
  EXPECT_EQ(m.session_starting_elapsed(), "");
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, m.home_texts.ready);
}

TEST(EnginePresence, WaitingThenMissingUntilHelloAndGoneAfterTheStreamEnds) {
  AppModel m = frozen_model();
  m.locale = "en-US";
  EXPECT_EQ(m.engine_presence(), EnginePresence::Connected);  // no link opened: nothing to wait for
  EXPECT_EQ(m.engine_presence_text(), "");
  // Setting this instant is what starts the wait; without it the engine counts as connected.
  m.engine_wait_since = m.clock.now();
  EXPECT_EQ(m.engine_presence(), EnginePresence::Waiting);
  EXPECT_EQ(m.engine_presence_text(), "waiting for the engine…");
  m.clock.advance(4999ms);
  EXPECT_EQ(m.engine_presence(), EnginePresence::Waiting);
  // The limit is inclusive: at 4999 ms the model still waits, and at exactly 5000 ms the engine is
  // missing.
  m.clock.advance(1ms);
  EXPECT_EQ(m.engine_presence(), EnginePresence::Missing);
  EXPECT_EQ(m.engine_presence_text(), "no engine connected");
  // Missing is not final, because a late greeting still connects.
  m.apply_a2p("hello", nlohmann::json{{"name", "e"}});
  EXPECT_EQ(m.engine_presence(), EnginePresence::Connected);
  m.engine_closed();
  EXPECT_EQ(m.engine_presence(), EnginePresence::Gone);
  EXPECT_EQ(m.engine_presence_text(), "engine exited");
}

// Any envelope shows an engine is there, greeted or not, known type or not.
TEST(EnginePresence, AnyEnvelopeEndsTheWait) {
  for (const char* type : {"hello", "ui.locale", "assistant.delta", "no.such.type"}) {
    AppModel m = frozen_model();
    m.engine_wait_since = m.clock.now();
    // Six seconds is past the limit, so each type has to bring the model back from Missing, not
    // merely cut a wait short.
    m.clock.advance(6s);
    ASSERT_EQ(m.engine_presence(), EnginePresence::Missing);
    m.apply_a2p(type, nlohmann::json{{"text", "x"}});
    EXPECT_EQ(m.engine_presence(), EnginePresence::Connected) << type;
  }
}

TEST(EnginePresence, AnEngineLeavingMidTurnStopsEverythingAndSaysSo) {
  AppModel m = frozen_model();
  m.locale = "en-US";
  m.push_block(journal_fixture::user("user:1", "fix it"));
  m.push_block(journal_fixture::thinking("th", "Thinking…", "hmm", 2));
  m.push_block(journal_fixture::tool("t1", "│ Bash(make) · compiling", "", 2));
  model::Block answer = journal_fixture::assistant("a1", "The first half");
  // The thinking, tool and answer blocks all carry state 2 when the engine leaves; the loop below
  // requires the first two to have left it.
  answer.state = 2;
  m.push_block(answer);
  m.running = true;
  m.route.thinking = true;
  m.turn_started_at = m.clock.now();
  // Called while the turn runs, so that the loop below can check that no progress row outlives the
  // engine.
  m.ensure_progress_skeleton();

  m.engine_closed();
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.route.thinking);
  EXPECT_FALSE(m.turn_started_at);
  EXPECT_EQ(m.status, "agent closed");
  for (const model::Block& b : m.blocks) {
    EXPECT_NE(b.id, "__turn_progress__");
    if (b.kind == model::BlockKind::Tool || b.kind == model::BlockKind::Thinking) {
      EXPECT_NE(b.state, 2) << b.id;
    }
  }
  // The tool was pushed third, so it sits at index 2. Its title is rewritten from the raw call to
  // a finished line marked as interrupted.
  const model::Block* t = m.block_at(2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->title, "● Run make · interrupted");
  // The notice is appended after everything else, so it stands below the answer it speaks of.
  EXPECT_EQ(m.blocks.back().kind, model::BlockKind::System);
  EXPECT_EQ(m.blocks.back().title, "engine exited · the answer above was interrupted");
}

TEST(EnginePresence, AnEngineLeavingBetweenTurnsOnlySaysItLeft) {
  AppModel m = frozen_model();
  m.locale = "en-US";
  m.push_block(journal_fixture::user("user:1", "fix it"));
  model::Block answer = journal_fixture::assistant("a1", "All done");
  // The answer has state 2 here too, but running is false. The notice therefore leaves out the
  // interruption: the turn decides the wording, not the block.
  answer.state = 2;
  m.push_block(answer);
  m.engine_closed();
  EXPECT_EQ(m.blocks.back().title, "engine exited");
}
