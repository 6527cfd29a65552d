// Session and turn events, applied through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"

using model::Block;
using model::BlockKind;
using nlohmann::json;

namespace {

// Applies session, turn, journal and interject events to a model and checks the status text, the
// turn clocks and the journal blocks. A test first plants stale values, such as a start time, a
// focus or a token count, and then sends the event that should clear or keep them. The turn tests
// follow the cycle from agent.running, which starts the clock and adds a progress card, to
// agent.idle, which ends both. The clock is frozen, so times are equal unless a test advances it.
class SessionEvents : public ::testing::Test {
 protected:
  SessionEvents() {
    m.clock.freeze();
    m.headless = true;  // no branch query
  }

  // The title repeats the id, so a block can be recognised by either after the list has changed.
  Block block(std::string id, BlockKind kind = BlockKind::System) {
    Block b;
    b.id = std::move(id);
    b.title = b.id;
    b.kind = kind;
    return b;
  }

  env::ScopedFake fake;
  model::AppModel m;
};

}  // namespace

TEST_F(SessionEvents, HelloNamesTheEngine) {
  // A missing or mistyped name falls back to "agent", but an empty name is present and of the
  // right type, so it is kept and leaves the status ending after the separator.
  const struct {
    json payload;
    const char* status;
  } cases[] = {
      {{{"name", "quorle-agent"}}, "connected · quorle-agent"},
      {{{"name", 42}}, "connected · agent"},
      {{{"name", ""}}, "connected · "},
      {json::object(), "connected · agent"},
  };
  for (const auto& c : cases) {
    m.apply_a2p("hello", c.payload);
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
  }
}

TEST_F(SessionEvents, SessionStartedConfirmsOnlyFinalIds) {
  const struct {
    const char* id;
    bool still_starting;
  } cases[] = {
      {"pending-1", true}, {"duplex-x", true}, {"live-2", true}, {"", true}, {"sess-9", false},
  };
  for (const auto& c : cases) {
    // The starting mark is set again for every row, since a final id clears it. The "pending-",
    // "duplex-" and "live-" ids and the empty one are stored as the session id but leave the mark
    // in place.
    m.session_starting_since = m.clock.now();
    m.apply_a2p("session.started", {{"sessionId", c.id}});
    EXPECT_EQ(m.session_id, c.id);
    EXPECT_EQ(m.session_starting_since.has_value(), c.still_starting) << c.id;
  }
}

TEST_F(SessionEvents, SessionStartedWorkingDirectory) {
  // The first directory reported fills both cwd and project_dir; the later events move cwd alone.
  m.apply_a2p("session.started", {{"sessionId", "s"}, {"cwd", "/work/a"}});
  EXPECT_EQ(m.cwd, "/work/a");
  EXPECT_EQ(m.project_dir, "/work/a");

  // The same directory keeps the branch throttle; another forces a new query.
  m.git_checked_at = m.clock.now();
  m.apply_a2p("session.started", {{"sessionId", "s"}, {"cwd", "/work/a"}});
  EXPECT_TRUE(m.git_checked_at.has_value());
  m.apply_a2p("session.started", {{"sessionId", "s"}, {"cwd", "/work/b"}});
  EXPECT_FALSE(m.git_checked_at.has_value());
  EXPECT_EQ(m.project_dir, "/work/a");  // set once

  // Absent members are replaced by the empty text.
  m.apply_a2p("session.started", json::object());
  EXPECT_EQ(m.session_id, "");
  EXPECT_EQ(m.cwd, "");
}

TEST_F(SessionEvents, SessionFocusAndEnded) {
  m.journal_focus = true;
  // The status shows the first eight characters of the id. The ten-character Chinese id below
  // shows that characters are counted, not bytes: a cut at eight bytes would fall inside the third
  // one.
  m.apply_a2p("session.focus", {{"sessionId", "0123456789abcdef0123456789abcdef0123"}});
  EXPECT_EQ(m.screen, Screen::Session);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "focused · 01234567");
  m.apply_a2p("session.focus", {{"sessionId", "会话标识符号甲乙丙丁"}});
  EXPECT_EQ(m.status, "focused · 会话标识符号甲乙");
  // An id that is not text gives the generic wording instead of an empty suffix.
  m.apply_a2p("session.focus", {{"sessionId", 7}});
  EXPECT_EQ(m.status, "focused current session");

  // All three are set beforehand to show which of them the event touches. No detail is sent, so
  // the status ends right after its separator.
  m.running = true;
  m.journal_focus = true;
  m.turn_started_at = m.clock.now();
  m.apply_a2p("session.ended", json::object());
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "turn done · ");
  EXPECT_TRUE(m.turn_started_at.has_value());  // only the running flag ends
}

TEST_F(SessionEvents, HydratingTexts) {
  // Chinese texts are chosen for locales that begin with "zh", including "zh-TW"; "ja-JP" and the
  // one-letter "z" get English. The journal-only variant has its own wording and accepts either
  // key spelling.
  const struct {
    const char* locale;
    json payload;
    bool hydrating;
    const char* status;
  } cases[] = {
      {"en", {{"phase", "start"}}, true, "Restoring conversation… · Enter queues · sends when ready"},
      {"ja-JP", {{"phase", "start"}}, true, "Restoring conversation… · Enter queues · sends when ready"},
      {"zh-CN", {{"phase", "start"}}, true, "正在恢复会话… · Enter 仅排队 · 就绪后自动发送"},
      {"en", {{"phase", "start"}, {"a2pOnly", true}}, true, "Rewinding journal… · Enter queues only"},
      {"zh", {{"phase", "start"}, {"a2p_only", true}}, true, "正在回滚日记… · Enter 仅排队"},
      // A camel-case member of the wrong type hides its snake-case twin.
      {"en",
       {{"phase", "start"}, {"a2pOnly", "yes"}, {"a2p_only", true}},
       true,
       "Restoring conversation… · Enter queues · sends when ready"},
      {"en", {{"phase", "done"}}, false, "ready · continue typing"},
      {"zh-TW", {{"phase", "done"}}, false, "已就绪 · 可继续输入"},
      {"z", {{"phase", "done"}}, false, "ready · continue typing"},
  };
  for (const auto& c : cases) {
    m.locale = c.locale;
    // Starting from the opposite value proves that the event itself sets the flag.
    m.hydrating = !c.hydrating;
    m.apply_a2p("session.hydrating", c.payload);
    EXPECT_EQ(m.hydrating, c.hydrating) << c.payload.dump();
    EXPECT_EQ(m.status, c.status) << c.locale << " " << c.payload.dump();
  }

  m.status = "kept";
  // The phase is compared with its case, so "Start" is neither start nor done and changes neither
  // the status nor the flag left false by the last row.
  m.apply_a2p("session.hydrating", {{"phase", "Start"}});
  EXPECT_EQ(m.status, "kept");
  EXPECT_FALSE(m.hydrating);
}

TEST_F(SessionEvents, AgentRunningStartsTheTurnClockOnce) {
  // These are leftovers of an earlier turn. The first running report has to clear them, or the new
  // turn would open with old token counts and a session still marked as starting.
  m.session_starting_since = m.clock.now();
  m.resumed_session = "s-old";
  m.overview_lines = {"earlier toast"};
  m.route.input_tokens = 5;
  m.route.output_tokens = 6;
  m.route.duration_ms = 7;
  m.turn_input_tokens = 100;
  m.carried_turn_tokens = 50;
  m.shown_turn_tokens = 40;

  // Taken before the event so that both the turn start and the activity start can be compared with
  // it.
  const auto t0 = m.clock.now();
  m.apply_a2p("agent.running", {{"label", "Reading the code"}});
  EXPECT_TRUE(m.running);
  EXPECT_FALSE(m.session_starting_since.has_value());
  EXPECT_FALSE(m.resumed_session.has_value());
  EXPECT_TRUE(m.overview_lines.empty());
  EXPECT_EQ(m.route.input_tokens, std::nullopt);
  EXPECT_EQ(m.route.output_tokens, std::nullopt);
  EXPECT_EQ(m.route.duration_ms, std::nullopt);
  EXPECT_EQ(m.turn_input_tokens, std::nullopt);
  EXPECT_EQ(m.carried_turn_tokens, 0u);
  EXPECT_EQ(m.shown_turn_tokens, 0u);
  EXPECT_EQ(m.turn_started_at, t0);
  EXPECT_EQ(m.last_activity_at, t0);
  EXPECT_EQ(m.status, "Reading the code");

  // A second report of the same turn keeps its clock and token account.
  m.clock.advance(std::chrono::seconds(3));
  // A non-zero value shows whether the second report resets the account as the first one did. The
  // three seconds just added would likewise expose a restarted clock.
  m.carried_turn_tokens = 9;
  m.apply_a2p("agent.running", {{"phase", "compacting"}});
  EXPECT_EQ(m.turn_started_at, t0);
  EXPECT_EQ(m.carried_turn_tokens, 9u);
  EXPECT_EQ(m.status, "compacting · Ctrl+C cancels");
  // In the compacting phase the label replaces the phase name, but the cancel hint stays. A
  // mistyped label without a phase falls back to "running".
  m.apply_a2p("agent.running", {{"phase", "compacting"}, {"label", "Compacting 80%"}});
  EXPECT_EQ(m.status, "Compacting 80% · Ctrl+C cancels");
  m.apply_a2p("agent.running", {{"label", 3}});
  EXPECT_EQ(m.status, "running");
}

TEST_F(SessionEvents, AgentRunningKeepsAnEarlierActivityStart) {
  const auto earlier = m.clock.now();
  m.last_activity_at = earlier;
  // The second that passes separates the two starts: the turn gets the new time, while an activity
  // start already present is kept.
  m.clock.advance(std::chrono::seconds(1));
  m.apply_a2p("agent.running", json::object());
  EXPECT_EQ(m.last_activity_at, earlier);
  EXPECT_NE(m.turn_started_at, earlier);
}

TEST_F(SessionEvents, AgentIdleEndsTheTurnAndDropsTheProgressCard) {
  m.running = true;
  m.route.thinking = true;
  m.turn_started_at = m.clock.now();
  m.last_activity_at = m.clock.now();
  m.flash_kind = "send";
  m.flash_until = m.clock.now();
  m.toast = "sending";
  // The progress card sits between the two blocks and the selection is on b at index 2. Removing
  // the card moves b to index 1, and the selection has to follow it there.
  m.blocks = {block("a"), block(std::string(model::TURN_PROGRESS_ID)), block("b")};
  m.selected = 2;
  m.journal_focus = true;

  // A null payload must work like an empty object, because this event reads nothing it cannot do
  // without.
  m.apply_a2p("agent.idle", json(nullptr));
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.route.thinking);
  EXPECT_FALSE(m.turn_started_at.has_value());
  EXPECT_FALSE(m.last_activity_at.has_value());
  EXPECT_EQ(m.flash_kind, "");
  EXPECT_EQ(m.toast, "");
  EXPECT_FALSE(m.flash_until.has_value());
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[1].id, "b");
  EXPECT_EQ(m.selected, 1u);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "ready");
}

TEST_F(SessionEvents, AgentIdleKeepsOtherFlashesAndTheSelection) {
  // A "send" flash ends with the turn, as the test above shows, but a model flash is independent
  // of it and must survive.
  m.flash_kind = "model";
  m.toast = "Model → x";
  m.blocks = {block("a"), block("b")};
  m.selected = 0;
  m.apply_a2p("agent.idle", json::object());
  EXPECT_EQ(m.flash_kind, "model");
  EXPECT_EQ(m.toast, "Model → x");
  EXPECT_EQ(m.selected, 0u);
}

TEST_F(SessionEvents, AgentIdleStatusWithAPanelOpen) {
  // With a panel open, idle shows the panel's status in place of "ready" and leaves the journal
  // focus as it was.
  m.panel.id = "provider";
  m.journal_focus = true;
  m.status = "s";
  m.apply_a2p("agent.idle", json::object());
  EXPECT_EQ(m.status, "panel");
  EXPECT_TRUE(m.journal_focus);

  // Two stacked panels add the way back and the depth to the status.
  m.panel_stack.resize(2);
  m.apply_a2p("agent.idle", json::object());
  EXPECT_EQ(m.status, "panel · Esc back (2)");

  // While a panel field is being edited, its status text must not be overwritten by the end of a
  // turn.
  m.panel_edit = model::PanelEditState{};
  m.status = "editing";
  m.apply_a2p("agent.idle", json::object());
  EXPECT_EQ(m.status, "editing");
}

TEST_F(SessionEvents, JournalClearDuringARewindKeepsTheJournal) {
  // The pending id is what protects the preview block: the same reason with no rewind pending
  // empties the journal, as the table in the next test shows.
  m.rewind_request_id = "rw-1";
  m.blocks = {block("preview")};
  m.running = true;
  m.route.thinking = true;
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  m.turn_started_at = m.clock.now();
  m.last_activity_at = m.clock.now();

  // The turn state is cleared although the blocks stay, so the run, its clocks and the last
  // outcome do not outlast the rewind.
  m.apply_a2p("journal.clear", {{"reason", "rewind"}});
  EXPECT_EQ(m.blocks.size(), 1u);
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.route.thinking);
  EXPECT_FALSE(m.last_outcome.has_value());
  EXPECT_FALSE(m.turn_started_at.has_value());
  EXPECT_FALSE(m.last_activity_at.has_value());
  EXPECT_EQ(m.status, "rewinding…");
}

TEST_F(SessionEvents, JournalClearStatusByReason) {
  // The three resume reasons share one text and are matched with their case, so "Resume" gets the
  // general wording. Whatever the reason, these rows empty the journal and stop the run.
  const struct {
    const char* reason;
    const char* status;
  } cases[] = {
      {"rewind", "journal cleared"},  // no rewind pending
      {"resume", "restoring conversation…"},
      {"resume-switch", "restoring conversation…"},
      {"resume-a2p-log", "restoring conversation…"},
      {"Resume", "journal cleared"},
      {"", "journal cleared"},
  };
  for (const auto& c : cases) {
    // Both are set again for every row, because the previous event has already cleared them.
    m.running = true;
    m.blocks = {block("a")};
    m.apply_a2p("journal.clear", {{"reason", c.reason}});
    EXPECT_EQ(m.status, c.status) << c.reason;
    EXPECT_TRUE(m.blocks.empty()) << c.reason;
    EXPECT_FALSE(m.running) << c.reason;
  }
}

TEST_F(SessionEvents, TurnEventsKeepTheProgressCardAndWorkerCounts) {
  m.apply_a2p("agent.running", json::object());
  // The second report must find the card that the first one added, which leaves one block and not
  // two.
  m.apply_a2p("agent.running", json::object());
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].id, model::TURN_PROGRESS_ID);

  // One worker is waiting when the turn ends. Idle sets that count to zero and rebuilds the line
  // from the counts; the done count was not set here and is written as 0.
  m.route.workers_needs_input = 1;
  m.route.workers_working = 0;
  m.apply_a2p("agent.idle", json::object());
  EXPECT_TRUE(m.blocks.empty());
  EXPECT_EQ(m.route.workers_needs_input, 0u);
  EXPECT_EQ(m.route.workers_line, "0ni/0w/0d");
}

TEST_F(SessionEvents, ForceSessionAndEnterSessionAreOneEvent) {
  for (const char* type : {"ui.force_session", "ui.enter_session"}) {
    // A new model per event type is needed, since the first event already leaves its model on the
    // Session screen with the mark cleared.
    model::AppModel fresh;
    fresh.home_texts.ready = "ready to go";
    fresh.session_starting_since = fresh.clock.now();
    fresh.journal_focus = true;
    fresh.apply_a2p(type, json::object());
    EXPECT_EQ(fresh.screen, Screen::Session) << type;
    EXPECT_FALSE(fresh.journal_focus) << type;
    EXPECT_FALSE(fresh.session_starting_since.has_value()) << type;
    EXPECT_EQ(fresh.status, "ready to go") << type;
  }
}

TEST_F(SessionEvents, InterjectAcknowledgement) {
  // A rejection adds its reason when there is one. An acceptance changes the status for the next
  // safe boundary but not for "now", and "Rejected" with a capital is not recognised.
  const struct {
    json payload;
    const char* status;
  } cases[] = {
      {{{"disposition", "rejected"}, {"reason", "turn ending"}}, "Interject rejected · turn ending"},
      {{{"disposition", "rejected"}}, "Interject rejected"},
      {{{"disposition", "accepted"}, {"boundary", "next_safe_boundary"}}, "Interject queued · next safe boundary"},
      {{{"disposition", "accepted"}, {"boundary", "now"}}, "unchanged"},
      {{{"disposition", "Rejected"}}, "unchanged"},
  };
  for (const auto& c : cases) {
    // The marker text lets a row that is ignored be told apart from one that writes a status.
    m.status = "unchanged";
    m.apply_a2p("turn.interject.ack", c.payload);
    EXPECT_EQ(m.status, c.status) << c.payload.dump();
  }
}

TEST_F(SessionEvents, InterjectBoundaryLeavesAMarker) {
  // Acceptance is the default: a missing or mistyped accepted still gives the tick and state 1,
  // and a plain false gives the cross and state 0. A missing boundary leaves an empty part between
  // the separators.
  const struct {
    json payload;
    const char* title;
    std::uint8_t state;
  } cases[] = {
      {{{"boundary", "tool_end"}}, "✓ Interject · tool_end", 1},
      {{{"boundary", "tool_end"}, {"accepted", "no"}}, "✓ Interject · tool_end", 1},
      {{{"boundary", "tool_end"}, {"accepted", false}, {"contentPreview", "stop"}}, "× Interject · tool_end · stop", 0},
      {{{"contentPreview", std::string(60, 'p')}}, "✓ Interject ·  · ", 1},
  };
  for (const auto& c : cases) {
    // Emptying the journal first makes block 0 the marker of the current row; the last row's
    // marker is still there for the check after the loop.
    m.blocks.clear();
    m.apply_a2p("interject.boundary", c.payload);
    ASSERT_EQ(m.blocks.size(), 1u);
    const Block& b = m.blocks[0];
    EXPECT_TRUE(b.title.starts_with(c.title)) << b.title;
    EXPECT_EQ(m.status, b.title);
    EXPECT_TRUE(b.id.starts_with("interject-")) << b.id;
    EXPECT_EQ(b.body, "");
    EXPECT_TRUE(b.collapsed);
    EXPECT_EQ(b.state, c.state);
    EXPECT_EQ(b.kind, BlockKind::System);
    EXPECT_EQ(b.tier, 1);
  }
  // The preview is cut to 48 columns.
  EXPECT_EQ(m.blocks[0].title, "✓ Interject ·  · " + std::string(47, 'p') + "…");
}

TEST_F(SessionEvents, InterjectMarkerIsAppendedWithoutPruning) {
  // A long journal shows that the marker is simply added: 1000 blocks become 1001 and b0 is still
  // in front. The new block also gets no entry in block_first_seen.
  for (int i = 0; i < 1000; ++i) m.blocks.push_back(block("b" + std::to_string(i)));
  m.apply_a2p("interject.boundary", {{"boundary", "x"}});
  EXPECT_EQ(m.blocks.size(), 1001u);
  EXPECT_EQ(m.blocks.front().id, "b0");
  EXPECT_FALSE(m.block_first_seen.contains(m.blocks.back().id));
}
