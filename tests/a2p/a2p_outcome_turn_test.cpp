// "outcome.turn" end to end: payload in, Outcome block, last outcome,
// status line and the rest of the end-of-turn state out.

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "a2p/a2p_outcome.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::Block;
using model::BlockKind;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Starts from a turn in progress with a known status, so a test can tell a status that was left
// alone ("working") from one that was rewritten, and a finished turn from a light update.
model::AppModel running_model(std::string_view locale) {
  model::AppModel m = frozen_model();
  m.locale = std::string(locale);
  m.running = true;
  m.status = "working";
  return m;
}

Block block(std::string id, BlockKind kind, std::uint8_t state, std::string title = "", std::string body = "") {
  Block b;
  b.id = std::move(id);
  b.kind = kind;
  b.state = state;
  b.title = std::move(title);
  b.body = std::move(body);
  return b;
}

// Searches from the back, so an earlier turn's receipt is not picked while a newer one exists. The
// pointer goes into m.blocks and is good until that vector changes; it is null when the turn left
// no receipt.
const Block* outcome_block(const model::AppModel& m) {
  for (auto it = m.blocks.rbegin(); it != m.blocks.rend(); ++it)
    if (it->kind == BlockKind::Outcome) return &*it;
  return nullptr;
}

// Each row feeds one payload to a fresh model and checks the receipt, the last outcome and the
// status together, because these must agree on how the turn ended. The same payload is reused for
// both locales, so the two rows differ in wording alone; the nag is checked in English only.
TEST(OutcomeTurn, EachKindOfTurnInBothLanguages) {
  // 182000 ms reads as 3m 2s and 12500 tokens as 12.5K. The overflow card prints the cost with
  // four decimals ($0.5000), where the interrupted card below rounds 1.234 to $1.23.
  const json overflow = {{"ok", false},          {"failureKind", "context_overflow"},
                         {"inputTokens", 12500}, {"outputTokens", 800},
                         {"costUsd", 0.5},       {"durationMs", 182000}};
  // A cancelled turn counts neither as clean nor as incomplete. Its receipt is folded at tier 1
  // but keeps state 1, and the status word stays English even under zh-CN.
  const json interrupted = {
      {"terminalState", "cancelled"}, {"durationMs", 45000}, {"todos", "2/5"}, {"costUsd", 1.234}, {"numTurns", 3}};
  // Without ok false, a failed check leaves the terminal word at "success" and marks the turn
  // incomplete instead. The blocker goes into the title and the next step into the body.
  const json verify_failed = {
      {"verifyStatus", "failed"}, {"verify", "tests failed: 2"},          {"durationMs", 65000},
      {"toolCount", 4},           {"blockers", "2 tests fail in parser"}, {"next", "fix parser tests"}};
  // A success claim that is not allowed makes the turn unverified even though no check failed. The
  // guidance then takes the place of "next", so "ship it" must not appear on the card.
  const json honesty = {{"honestyClaimed", true},
                        {"honestyAllowSuccess", false},
                        {"verify", "tools ran"},
                        {"durationMs", 30000},
                        {"honestyGuidance", "run the tests first"},
                        {"next", "ship it"}};
  // The three change items read as "3 files changed" although a.rs is listed twice. Input and
  // output tokens are added before rounding: 1000 + 234 = 1234, shown as 1.2k.
  const json clean = {{"durationMs", 42000},
                      {"toolCount", 5},
                      {"changeItems", json::array({{{"path", "a.rs"}, {"additions", 3}, {"deletions", 1}},
                                                   {{"path", "b.rs"}, {"additions", 2}, {"kind", "rename"}},
                                                   {{"path", "a.rs"}, {"additions", 1}}})},
                      {"next", "run the tests"},
                      {"inputTokens", 1000},
                      {"outputTokens", 234},
                      {"verifyStatus", "passed"}};
  // The status says failed, but the text speaks of missing evidence and not of a failing test.
  // Such a turn still ends as a clean success, with the check result kept in the folded body.
  const json check_card = {{"verifyStatus", "failed"},
                           {"verify", "incomplete · no verify evidence"},
                           {"editCount", 2},
                           {"durationMs", 5000},
                           {"next", "rerun the suite"}};
  // Holds both a gateway error and failed tests, and the gateway error decides the kind of turn.
  // The empty completion object checks the defaults: it is listed as "Agent · Done" and not
  // dropped.
  const json transport = {
      {"ok", false},
      {"blockers", "gateway said 429"},
      {"verify", "tests failed"},
      {"agentsFinished", 2},
      {"agentCompletions", json::array({{{"label", "Explore"}, {"status", "failed"}}, json::object()})}};
  // Pairs ok false with a next step that merely asks for a passed check. That text outweighs the
  // flag, and it is also kept out of the receipt's title.
  const json nag = {{"ok", false}, {"next", "edits without passed verify"}, {"durationMs", 3000}};

  // In these rows state 1 is a good or cancelled ending and state 0 a failed or unverified one.
  // Tier 1 goes with cancelled and unverified turns, and collapsed is false just for the failed
  // ones, whose card must stay open to show its actions.
  const struct {
    const char* name;
    json payload;
    const char* locale;
    const char* title;
    const char* body;
    std::uint8_t state;
    std::uint8_t tier;
    bool collapsed;
    const char* terminal;
    bool clean;
    bool incomplete;
    const char* status;
  } cases[] = {
      {"empty", json::object(), "en-US", "✓ Done", "", 1, 0, true, "success", true, false, "working"},
      {"empty", json::object(), "zh-CN", "✓ 完成", "", 1, 0, true, "success", true, false, "working"},
      // ok false alone is a failed turn, not an unverified one.
      {"failed",
       {{"ok", false}},
       "en-US",
       "● Incomplete",
       "Run /doctor   Details",
       0,
       0,
       false,
       "failed",
       false,
       false,
       "ready"},
      {"failed",
       {{"ok", false}},
       "zh-CN",
       "● 未完成",
       "运行 /doctor   详情",
       0,
       0,
       false,
       "failed",
       false,
       false,
       "就绪"},
      {"overflow", overflow, "en-US", "● Context full · turn incomplete · 3m 2s",
       "12.5K input · 800 output · $0.5000\nCompact context   New session   Details", 0, 0, false, "failed", false,
       false, "ready"},
      {"overflow", overflow, "zh-CN", "● 上下文已满 · 本轮未完成 · 3m 2s",
       "12.5K 输入 · 800 输出 · $0.5000\n压缩上下文   新开会话   详情", 0, 0, false, "failed", false, false, "就绪"},
      {"interrupted", interrupted, "en-US", "◇ INTERRUPTED · 45s", "$1.23 · 3 turns\ntodos    2/5", 1, 1, true,
       "cancelled", false, false, "Interrupted"},
      {"interrupted", interrupted, "zh-CN", "◇ 已中断 · 45s", "$1.23 · 3 轮\ntodos    2/5", 1, 1, true, "cancelled",
       false, false, "Interrupted"},
      {"verify failed", verify_failed, "en-US", "◇ Unverified · 1m 5s · 4 tools · 2 tests fail in parser",
       "Next: fix parser tests", 0, 1, true, "success", false, true, "ready"},
      {"verify failed", verify_failed, "zh-CN", "◇ 未验证完成 · 1m 5s · 4 tools · 2 tests fail in parser",
       "下一步: fix parser tests", 0, 1, true, "success", false, true, "就绪"},
      // An ok but incomplete turn flashes its receipt.
      {"honesty", honesty, "en-US", "◇ Unverified · 30s", "Next: run the tests first", 0, 1, true, "success", false,
       true, "◇ Unverified · 30s"},
      {"honesty", honesty, "zh-CN", "◇ 未验证完成 · 30s", "下一步: run the tests first", 0, 1, true, "success", false,
       true, "◇ 未验证完成 · 30s"},
      {"clean", clean, "en-US",
       "✓ Worked for 42s. · 5 tool uses · 1.2k tokens · 3 files changed · checks passed · next run the tests", "", 1, 0,
       true, "success", true, false, "working"},
      {"clean", clean, "zh-CN",
       "✓ Worked for 42s. · 5 次工具 · 1.2k 词元 · 3 files changed · checks passed · 下一步 run the tests", "", 1, 0,
       true, "success", true, false, "working"},
      {"check card", check_card, "en-US", "✓ Worked for 5s. · 2 edits · next rerun the suite",
       "── Turn Outcome ──\nChanges: 2 edits\nVerify: failed · incomplete · no verify evidence\nBlocked: none\n"
       "Next: rerun the suite",
       1, 0, true, "success", true, false, "ready"},
      {"check card", check_card, "zh-CN", "✓ Worked for 5s. · 2 edits · 下一步 rerun the suite",
       "── 本轮结果 ──\n变更: 2 edits\n验证: failed · incomplete · no verify evidence\n阻塞: 无\n下一步: rerun the "
       "suite",
       1, 0, true, "success", true, false, "就绪"},
      // A transport failure is never an incomplete turn.
      {"transport", transport, "en-US", "● Incomplete · gateway said 429",
       "Blocked: gateway said 429\n2 agents finished · Ctrl+B\n  Explore · Failed\n  Agent · Done\nRun /doctor   "
       "Details",
       0, 0, false, "failed", false, false, "ready"},
      {"transport", transport, "zh-CN", "● 未完成 · gateway said 429",
       "阻塞: gateway said 429\n2 个 agent 已完成 · Ctrl+B\n  Explore · 失败\n  Agent · 完成\n运行 /doctor   详情", 0,
       0, false, "failed", false, false, "就绪"},
      // An unverified-edits nag does not fail the turn.
      {"nag", nag, "en-US", "✓ Worked for 3s.", "", 1, 0, true, "success", true, false, "working"},
  };
  // A fresh model per row keeps one turn's blocks, status and last outcome from reaching the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.locale);
    model::AppModel m = running_model(c.locale);
    // With no start time on the clock, a duration can come from the payload alone. That is why the
    // empty payload must read "Done" and not "Worked for".
    m.turn_started_at.reset();
    a2p_outcome::apply_outcome_turn(m, c.payload);
    const Block* b = outcome_block(m);
    // Stops the test here when there is no receipt, since the lines below read through the
    // pointer.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->title, c.title);
    EXPECT_EQ(b->body, c.body);
    EXPECT_EQ(b->state, c.state);
    EXPECT_EQ(b->tier, c.tier);
    EXPECT_EQ(b->collapsed, c.collapsed);
    ASSERT_TRUE(m.last_outcome.has_value());
    EXPECT_EQ(m.last_outcome->terminal_word, c.terminal);
    // Clean and incomplete are not opposites: failed and cancelled turns have both false, so each
    // flag needs its own check.
    EXPECT_EQ(m.last_outcome->clean, c.clean);
    EXPECT_EQ(m.last_outcome->incomplete, c.incomplete);
    EXPECT_EQ(m.status, c.status);
    EXPECT_FALSE(m.running);
  }
}

// The payload mixes plain fields with an attention object and change items, to show which source
// wins for each recorded field and how the sums behave at the top of 32 bits.
TEST(OutcomeTurn, LastOutcomeRecordsTheTurn) {
  model::AppModel m = running_model("en-US");
  a2p_outcome::apply_outcome_turn(
      m, json{{"durationMs", 42000},
              {"changes", "see journal"},
              {"verify", "cargo test ok"},
              {"verifyStatus", "passed"},
              {"attention", {{"changed", "parser"}, {"needsYou", "sign in again"}}},
              {"changeItems", json::array({{{"path", "a.rs"}, {"additions", 4294967295u}, {"deletions", 1}},
                                           {{"path", "b.rs"}, {"additions", 9}, {"kind", "rename"}},
                                           {{"path", ""}, {"deletions", 2}}})},
              {"agentsFinished", 9000000000u},
              {"evidenceMode", "disk"},
              {"honestyStatus", "pass"},
              {"todos", "1/3"}});
  ASSERT_TRUE(m.last_outcome.has_value());
  const model_outcome::LastOutcomeChrome& o = *m.last_outcome;
  EXPECT_EQ(o.duration_text, "42s");
  // The attention object's "changed" text wins over the placeholder "see journal".
  EXPECT_EQ(o.changes, "parser");
  EXPECT_EQ(o.proved, "cargo test ok");
  EXPECT_EQ(o.verify_status, "passed");
  EXPECT_EQ(o.blockers, "sign in again");  // login trouble moves from needs-you to the blockers
  EXPECT_EQ(o.needs_you, "");
  EXPECT_EQ(o.todos, "1/3");
  EXPECT_EQ(o.evidence_mode, "disk");
  EXPECT_EQ(o.honesty_status, "pass");
  // The added lines are 4294967295 + 9. The sum stops at the largest 32-bit value; wrapping would
  // leave 8.
  EXPECT_EQ(o.lines_added, std::numeric_limits<std::uint32_t>::max());
  // The item with an empty path still gives its lines: 1 + 2 = 3.
  EXPECT_EQ(o.lines_deleted, 3u);
  // The item with an empty path is not counted as a file, which leaves a.rs and b.rs.
  EXPECT_EQ(o.files_changed, 2u);
  EXPECT_EQ(o.renames, 1u);
  // 9000000000 does not fit in 32 bits and is held at the maximum, where a plain cast would give
  // an unrelated smaller number.
  EXPECT_EQ(o.agents_finished, std::numeric_limits<std::uint32_t>::max());
  EXPECT_TRUE(o.ok);

  // Without change items the edits come from the turn's edit blocks.
  model::AppModel e = running_model("en-US");
  // The user block marks where the turn begins, and the edit blocks after it supply the figures.
  // The counts are read from the titles: +3 and +10 give 13 added lines, and −1, written with a
  // real minus sign, gives one deleted.
  e.push_block(block("u", BlockKind::User, 1, "❯ fix"));
  e.push_block(block("t1", BlockKind::Tool, 1, "◆ Edit src/a.rs +3 −1"));
  e.push_block(block("t2", BlockKind::Tool, 1, "◆ Write src/b.rs +10"));
  // The word "interrupted" among the blockers is enough to record the turn as cancelled; no
  // terminalState is sent.
  a2p_outcome::apply_outcome_turn(e, json{{"durationMs", 1000}, {"blockers", "interrupted"}});
  EXPECT_EQ(e.last_outcome->files_changed, 2u);
  EXPECT_EQ(e.last_outcome->lines_added, 13u);
  EXPECT_EQ(e.last_outcome->lines_deleted, 1u);
  EXPECT_EQ(e.last_outcome->terminal_word, "cancelled");
  // The density line does not use the edit blocks. It reads "0 files" here even though
  // files_changed was just found to be 2.
  EXPECT_EQ(e.last_outcome->density, "0 files · interrupted");
}

// A light update leaves the turn running and adds no block. Fields that report a real ending, such
// as ok, durationMs or verifyStatus, turn the payload into a full end of turn by being present,
// even as null or zero. An overlay flag must be true to count, and a changes text that names files
// rules a light update out.
TEST(OutcomeTurn, LightUpdatesTouchOnlyTheStatusAndTheLastOutcome) {
  const struct {
    json payload;
    bool light;
  } cases[] = {
      {{{"next", "run tests"}}, true},
      {{{"changes", "see journal"}, {"overlay", true}}, true},
      {{{"foldPriorFail", true}}, true},
      {{{"changes", "2 files"}, {"overlay", true}}, false},
      {{{"overlay", true}, {"ok", "yes"}}, false},  // present with any type
      {{{"next", "x"}, {"durationMs", 0}}, false},
      {{{"next", "x"}, {"verifyStatus", nullptr}}, false},
      {{{"overlay", false}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    model::AppModel m = running_model("en-US");
    // The last outcome is put in place first so the update has something to overlay, and the old
    // failed block gives foldPriorFail something to fold.
    m.last_outcome = model_outcome::LastOutcomeChrome{};
    m.last_outcome->blockers = "old";
    m.push_block(block("o1", BlockKind::Outcome, 0, "● Incomplete"));
    a2p_outcome::apply_outcome_turn(m, c.payload);
    EXPECT_EQ(m.running, c.light);
    // A full outcome appends its own receipt, so a block count still at 1 proves that the light
    // path was taken.
    EXPECT_EQ(m.blocks.size() == 1, c.light);
    if (!c.light) continue;
    const std::string next = c.payload.value("next", "");
    // Without a next step the status keeps its old text, while the recorded next step is simply
    // blank.
    EXPECT_EQ(m.status, next.empty() ? "working" : next);
    EXPECT_EQ(m.last_outcome->next, next);
    EXPECT_EQ(m.blocks[0].collapsed, c.payload.contains("foldPriorFail"));
  }

  // Both calls go to the same model, so the second starts from what the first left. "none" means
  // there is nothing to report and must not wipe the recorded blocker; a real text replaces it.
  model::AppModel m = running_model("en-US");
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  m.last_outcome->blockers = "old";
  a2p_outcome::apply_outcome_turn(m, json{{"next", "go"}, {"blockers", "none"}});
  EXPECT_EQ(m.last_outcome->blockers, "old");
  a2p_outcome::apply_outcome_turn(m, json{{"next", "go"}, {"blockers", "disk full"}});
  EXPECT_EQ(m.last_outcome->blockers, "disk full");
}

// Parts of the density line come from several payload fields and must not repeat. When the line
// already holds "review-gate: ok", the gate from comboChrome is left out, and so is its "note",
// which is not a known chip. A trailing separator is trimmed before a chip is joined, so "2 files
// ·" does not end up with two dots. Both forms of the same-model warning shrink to "review=main".
TEST(OutcomeTurn, DensityLineCollectsChipsOnce) {
  const struct {
    json payload;
    const char* density;
  } cases[] = {
      {{{"densityLine", "2 files · 1 edit"}, {"comboChrome", "review-gate: pass · packet:wrapped"}},
       "2 files · 1 edit · review-gate: pass · packet:wrapped"},
      {{{"densityLine", "2 files · review-gate: ok"}, {"comboChrome", "review-gate: pass · note"}},
       "2 files · review-gate: ok"},
      {{{"densityLine", "2 files ·"}, {"taskPacketWrapped", true}}, "2 files · packet:wrapped"},
      {{{"sameModelReviewWarn", "Review independence soft-warn: same model"}}, "review=main"},
      {{{"sameModelReviewWarn", "note: review=main, please"}}, "review=main"},
      {{{"reviewGateLine", " review-gate: pass "}, {"densityLine", "1 file"}}, "1 file · review-gate: pass"},
      {{{"terminalState", "interrupted"}}, "0 files · interrupted"},
      {{{"densityLine", "2 files · verify — · honesty: partial"}, {"verify", "interrupted · by user"}},
       "2 files · interrupted"},
  };
  for (const auto& c : cases) {
    model::AppModel m = running_model("en-US");
    a2p_outcome::apply_outcome_turn(m, c.payload);
    // In the last row the interruption is found in the verify text. It pushes out the verify and
    // honesty parts, which would say little about a turn that was cut short, and leaves "2 files ·
    // interrupted".
    ASSERT_TRUE(m.last_outcome.has_value());
    EXPECT_EQ(m.last_outcome->density, c.density) << c.payload.dump();
  }
}

// The engine's duration is preferred unless it is far too small for the time the clock saw:
// against 4000 ms, 120 is replaced by the clock and 300 is kept. With no clock a zero counts as
// unknown, so neither the title nor the route gets a figure.
TEST(OutcomeTurn, DurationFromTheEngineOrTheTurnClock) {
  const struct {
    json payload;
    // Time that passes between the start of the turn and its outcome; nullopt leaves the start
    // time as the fixture has it.
    std::optional<std::chrono::milliseconds> clock;
    const char* title;  // "" for no block
    // Checked apart from the title because the two can differ: the quiet 120 ms turn leaves no
    // receipt but still records 120.
    std::optional<std::uint64_t> route_ms;
  } cases[] = {
      {{{"durationMs", 120}}, 4000ms, "✓ Worked for 4s.", 4000},  // a unit slip against the clock
      {{{"durationMs", 300}}, 4000ms, "✓ Worked for 300ms.", 300},
      {json::object(), 42000ms, "✓ Worked for 42s.", 42000},
      {{{"toolCount", 3}}, std::nullopt, "✓ Done · 3 tool uses", std::nullopt},  // no duration is made up
      {{{"durationMs", 0}}, std::nullopt, "✓ Done", std::nullopt},
      {{{"durationMs", 120}}, std::nullopt, "", 120},  // too short and quiet for a receipt
      {{{"durationMs", 120}, {"toolCount", 1}}, std::nullopt, "✓ Worked for 120ms. · 1 tool use", 120},
      {{{"durationMs", 90000}, {"toolCount", 5}, {"densityLine", "0 files · 12 reads"}},
       std::nullopt,
       "✓ Worked for 1m 30s. · 5 tool uses",
       90000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    model::AppModel m = running_model("en-US");
    if (c.clock) {
      m.turn_started_at = m.clock.now();
      // Moving the model's own clock makes the elapsed time exact, with no real waiting.
      m.clock.advance(*c.clock);
    }
    a2p_outcome::apply_outcome_turn(m, c.payload);
    const Block* b = outcome_block(m);
    // An empty title stands for a turn without a receipt. A single tool use is enough to bring the
    // receipt back for the same 120 ms, as the row after it shows.
    if (*c.title == '\0') {
      EXPECT_EQ(b, nullptr);
    } else {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->title, c.title);
    }
    EXPECT_EQ(m.route.duration_ms, c.route_ms);
    // The start time must be gone after every outcome, with or without a receipt, or the next turn
    // could be measured from this one's start.
    EXPECT_FALSE(m.turn_started_at.has_value());
  }
}

// The same tool failure count is worded by how the turn ended: "1 failed" on a failed turn, "2
// recovered errors" on an unverified one, and a tool count of 0 is left out. A bare "continue" is
// no useful next step and is dropped. A long one is cut to 40 columns, 39 of text and the
// ellipsis. Thinking time is accepted under either spelling of its key, and 61000 ms reads as 1m
// 1s.
TEST(OutcomeTurn, ReceiptWording) {
  const struct {
    json payload;
    const char* title;
  } cases[] = {
      {{{"ok", false}, {"toolFailed", 1}}, "● Incomplete · 1 failed"},
      {{{"honestyClaimed", true}, {"honestyAllowSuccess", false}, {"toolFailed", 2}, {"toolCount", 0}},
       "◇ Unverified · 2 recovered errors"},
      {{{"durationMs", 5000}, {"next", "continue"}, {"editCount", 1}}, "✓ Worked for 5s. · 1 edit"},
      {{{"durationMs", 5000}, {"editCount", 1}, {"outputTokens", 1500}, {"thinkingMs", 2000}},
       "✓ Worked for 5s. · 1.5k tokens · 1 edit · thought for 2s"},
      {{{"durationMs", 5000}, {"editCount", 1}, {"thinking_ms", 61000}},
       "✓ Worked for 5s. · 1 edit · thought for 1m 1s"},
      {{{"durationMs", 70000}, {"toolCount", 2}, {"next", "a next step that is much longer than forty columns wide"}},
       "✓ Worked for 1m 10s. · 2 tool uses · next a next step that is much longer than fo…"},
  };
  for (const auto& c : cases) {
    model::AppModel m = running_model("en-US");
    a2p_outcome::apply_outcome_turn(m, c.payload);
    const Block* b = outcome_block(m);
    // Each payload here must give a receipt; the dump names the row, as the table has no name
    // column.
    ASSERT_NE(b, nullptr) << c.payload.dump();
    EXPECT_EQ(b->title, c.title) << c.payload.dump();
  }
}

// A next step that mentions a key setting is kept off the card.
TEST(OutcomeTurn, CardLeavesOutCredentialHintsAndKeepsLinesPerCase) {
  model::AppModel m = running_model("en-US");
  a2p_outcome::apply_outcome_turn(
      m, json{{"ok", false},
              {"next", "set the apikey in settings"},
              {"costUsd", 0.1234},
              {"plan", "step 2 of 3"},
              {"recoveryActions", json::array({{{"kind", "details"}}, {{"kind", "bogus"}}, {{"nokind", 1}}})}});
  // 0.1234 is shown with two decimals. The payload's own actions replace the default pair seen on
  // other failed turns, and entries with an unknown or absent kind are skipped, so just "Details"
  // is left.
  EXPECT_EQ(outcome_block(m)->body, "$0.12\nplan     step 2 of 3\nDetails");

  // An incomplete turn shows neither metrics nor agents.
  model::AppModel i = running_model("en-US");
  a2p_outcome::apply_outcome_turn(i, json{{"verifyStatus", "failed"},
                                          {"verify", "2 failing"},
                                          {"costUsd", 1.0},
                                          {"numTurns", 4},
                                          {"agentsFinished", 2},
                                          {"todos", "1/2"}});
  EXPECT_EQ(outcome_block(i)->body, "todos    1/2");
}

// One model goes through several outcomes in a row, so each step depends on the blocks left by the
// one before. The order of the calls is part of the test.
TEST(OutcomeTurn, BlockPlacementById) {
  model::AppModel m = running_model("en-US");
  m.push_block(block("api-fail-turn", BlockKind::System, 0, "● api failed"));
  m.push_block(block("context-overflow-halt", BlockKind::System, 0, "● context full"));
  m.push_block(block("a", BlockKind::Assistant, 1, "", "answer"));
  a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 5000}, {"editCount", 1}});
  ASSERT_EQ(m.blocks.size(), 4u);  // without an id the halt blocks stay
  // An outcome without an id gets one made from its position: three blocks stood before it, so it
  // becomes "outcome-3".
  EXPECT_EQ(m.blocks[3].id, "outcome-3");

  // With an id, the two halt blocks are taken out and the new receipt goes to the end: 4 − 2 + 1 =
  // 3 blocks. The receipt without an id from the first call stays between the answer and the new
  // one.
  a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 5000}, {"editCount", 1}, {"blockId", "turn-7"}});
  ASSERT_EQ(m.blocks.size(), 3u);
  EXPECT_EQ(m.blocks[0].id, "a");
  EXPECT_EQ(m.blocks[2].id, "turn-7");

  // The same id replaces the block where it stands.
  m.push_block(block("later", BlockKind::System, 1, "note"));
  // The block added after turn-7 shows that replacing does not move it: the receipt stays at index
  // 2 and the count stays at 4. The failed turn also overwrites the state and opens the fold.
  a2p_outcome::apply_outcome_turn(m, json{{"ok", false}, {"blockId", "turn-7"}});
  ASSERT_EQ(m.blocks.size(), 4u);
  EXPECT_EQ(m.blocks[2].title, "● Incomplete");
  EXPECT_EQ(m.blocks[2].state, 0);
  EXPECT_FALSE(m.blocks[2].collapsed);

  // A clean turn with nothing to say removes its block.
  a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 100}, {"blockId", "turn-7"}});
  ASSERT_EQ(m.blocks.size(), 3u);
  for (const Block& b : m.blocks) EXPECT_NE(b.id, "turn-7");
}

// State 2 marks a block as still live, and none may stay so once the turn is over. The settled
// value follows the ending: 1 after a success, 0 after a failure or a cancel. Tools that had
// already failed are folded by a separate rule, so the third row settles to 1 and still folds the
// failed read.
TEST(OutcomeTurn, SettlesLiveBlocksAndFoldsFailedTools) {
  const struct {
    json payload;
    std::uint8_t settled;
    bool read_folded;
    bool edit_folded;
  } cases[] = {
      {{{"durationMs", 5000}}, 1, false, false},
      {{{"ok", false}}, 0, true, false},
      {{{"verifyStatus", "failed"}, {"verify", "no verify evidence · incomplete"}}, 1, true, false},
      {{{"terminalState", "cancelled"}}, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    model::AppModel m = running_model("en-US");
    // The first two blocks are live. The other three failed earlier: a plain read, an edit, and a
    // read that was refused permission.
    m.push_block(block("t1", BlockKind::Tool, 2, "│ Run make"));
    m.push_block(block("v1", BlockKind::Verify, 2, "verify"));
    m.push_block(block("t2", BlockKind::Tool, 0, "● Read src/a.rs"));
    m.push_block(block("t3", BlockKind::Tool, 0, "● Edit src/a.rs"));
    m.push_block(block("t4", BlockKind::Tool, 0, "● Read /etc/shadow · Permission needed"));
    a2p_outcome::apply_outcome_turn(m, c.payload);
    // Live blocks are folded whatever the ending, even where the failed tools stay open.
    for (std::size_t i : {0u, 1u}) {
      EXPECT_EQ(m.blocks[i].state, c.settled) << i;
      EXPECT_TRUE(m.blocks[i].collapsed) << i;
    }
    EXPECT_EQ(m.blocks[2].collapsed, c.read_folded);
    // A failed edit may have left work undone, so it stays open after a failed turn and is folded
    // just when the turn was cancelled.
    EXPECT_EQ(m.blocks[3].collapsed, c.edit_folded);
    // The refused read shares the edit's column on purpose: it needs the user's action and must
    // not fold like the plain read.
    EXPECT_EQ(m.blocks[4].collapsed, c.edit_folded);
  }
}

// Sets every piece of turn state to a value that the ending has to change, so a step left out
// shows up as a failed check. The counter is the exception: it starts at its limit and has to stay
// there.
TEST(OutcomeTurn, EndOfTurnState) {
  model::AppModel m = running_model("en-US");
  // The turn adds a receipt and removes two cards with the same id, one before the answer and one
  // after it. This tests that all copies are removed and that the selected index is worked out
  // after the removal.
  m.push_block(block("o0", BlockKind::Outcome, 0, "● Incomplete · earlier"));
  m.push_block(block("u", BlockKind::User, 1, "❯ go"));
  m.push_block(block("__turn_progress__", BlockKind::System, 2, "working"));
  m.push_block(block("a", BlockKind::Assistant, 1, "", "the answer"));
  m.push_block(block("__turn_progress__", BlockKind::System, 2, "working"));
  m.selected = 3;
  m.follow_tail = false;
  m.journal_focus = true;
  m.flash_kind = "send";
  m.toast = "sent";
  m.flash_until = m.clock.now() + 1s;
  m.overview_lines = {"old toast"};
  m.turn_count = std::numeric_limits<std::uint32_t>::max();
  m.route.thinking = true;
  m.last_activity_at = m.clock.now();
  a2p_outcome::apply_outcome_turn(m, json{{"durationMs", 5000}, {"editCount", 1}});

  ASSERT_EQ(m.blocks.size(), 4u);  // both progress cards gone, the receipt added
  EXPECT_EQ(m.blocks[3].kind, BlockKind::Outcome);
  // The answer was at index 3. With the card before it gone it stands at 2, so keeping the old
  // index would select the receipt.
  EXPECT_EQ(m.selected, 2u);           // the answer
  EXPECT_TRUE(m.blocks[0].collapsed);  // a clean turn folds the earlier failure
  EXPECT_EQ(m.blocks[0].tier, 2);
  EXPECT_TRUE(m.follow_tail);
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.flash_kind, "");
  EXPECT_EQ(m.toast, "");
  EXPECT_FALSE(m.flash_until.has_value());
  EXPECT_TRUE(m.overview_lines.empty());
  // Adding one at the limit must hold the value and not wrap to 0.
  EXPECT_EQ(m.turn_count, std::numeric_limits<std::uint32_t>::max());
  EXPECT_FALSE(m.route.thinking);
  EXPECT_FALSE(m.last_activity_at.has_value());

  // A failed turn selects its own block, found again after the progress card went.
  model::AppModel f = running_model("en-US");
  f.push_block(block("o0", BlockKind::Outcome, 0, "● Incomplete · earlier"));
  f.push_block(block("__turn_progress__", BlockKind::System, 2, "working"));
  f.push_block(block("a", BlockKind::Assistant, 1, "", "the answer"));
  a2p_outcome::apply_outcome_turn(f, json{{"ok", false}});
  ASSERT_EQ(f.blocks.size(), 3u);
  // The receipt is added at index 3 and moves to 2 once the card is removed; an index noted before
  // the removal would point past the end.
  EXPECT_EQ(f.selected, 2u);
  EXPECT_EQ(f.blocks[2].kind, BlockKind::Outcome);
  // Earlier failures are folded by a clean success alone, so after a failed turn the old one stays
  // open.
  EXPECT_FALSE(f.blocks[0].collapsed);
}

// Bad context figures leave the old value, and each of the two is judged apart. Fractions are cut
// off, not rounded: 12345.9 gives 12345 and 55.9 gives 55. A used count of 0 is ignored, while 0
// percent is accepted. 1e300 is held at the largest 64-bit value, but 120 percent is out of range
// and refused, not clamped.
TEST(OutcomeTurn, RouteFiguresAndContext) {
  const struct {
    json ctx;
    std::optional<std::uint64_t> used;
    std::optional<std::uint8_t> pct;
  } cases[] = {
      {{{"ctxUsed", 12345.9}, {"ctxPct", 100}}, 12345, 100},
      {{{"ctxUsed", -5}, {"ctxPct", 120}}, 7, 50},
      {{{"ctxUsed", 0}, {"ctxPct", 0}}, 7, 0},
      {{{"ctxUsed", 1e300}, {"ctxPct", -3}}, std::numeric_limits<std::uint64_t>::max(), 50},
      {{{"ctxUsed", "9"}, {"ctxPct", 55.9}}, 7, 55},
  };
  for (const auto& c : cases) {
    model::AppModel m = running_model("en-US");
    // Starting values that differ from the payload show whether a figure was refused (7 and 50
    // stay) or written.
    m.route.ctx_used = 7;
    m.route.ctx_pct = 50;
    m.route.input_tokens = 1;
    json p = c.ctx;
    p["durationMs"] = 2000;
    p["outputTokens"] = 99;
    p["ctxWindow"] = 200000;
    a2p_outcome::apply_outcome_turn(m, p);
    EXPECT_EQ(m.route.ctx_used, c.used) << p.dump();
    EXPECT_EQ(m.route.ctx_pct, c.pct) << p.dump();
    EXPECT_EQ(m.route.ctx_window, 200000u);
    // No input count is sent, so the old one stays; a missing field must not be read as zero.
    EXPECT_EQ(m.route.input_tokens, 1u);
    EXPECT_EQ(m.route.output_tokens, 99u);
  }
}

TEST(OutcomeTurn, TodoCounters) {
  const struct {
    json payload;
    std::uint32_t total_before;
    std::vector<std::string> lines_before;
    std::uint32_t done;
    std::uint32_t total;
    std::vector<std::string> lines;
  } cases[] = {
      {{{"todos", "2/5"}}, 0, {}, 2, 5, {"■ Todos  2/5 done"}},
      {{{"todos", "2/5"}}, 0, {"□ plan"}, 2, 5, {"□ plan"}},
      {{{"next", "3 todos left"}}, 0, {}, 0, 3, {"■ Todos  0/3 done"}},
      {{{"next", "3 todos left"}, {"durationMs", 1}}, 4, {}, 1, 4, {}},
      {{{"todos", "4 todos open"}, {"durationMs", 1}}, 0, {}, 0, 4, {"■ Todos  0/4 done"}},
  };
  for (const auto& c : cases) {
    model::AppModel m = running_model("en-US");
    // A done count of 1 beforehand shows which rows reset it and which leave it alone.
    m.todo_done = 1;
    m.todo_total = c.total_before;
    m.todo_lines = c.lines_before;
    json p = c.payload;
    // Without this, the rows holding just a next step would count as light updates, and the
    // counters would not be tested by a full outcome.
    p["ok"] = true;  // never a light update
    a2p_outcome::apply_outcome_turn(m, p);
    EXPECT_EQ(m.todo_done, c.done) << p.dump();
    EXPECT_EQ(m.todo_total, c.total) << p.dump();
    EXPECT_EQ(m.todo_lines, c.lines) << p.dump();
  }
}

// Tries each known key with each value, so that a reader that assumes a type fails here and not on
// a live payload. No exact result is checked: it is enough that nothing is thrown and the turn
// ends.
TEST(OutcomeTurn, MembersOfAnyTypeNeverFail) {
  const char* keys[] = {"changes",
                        "verify",
                        "verifyStatus",
                        "blockers",
                        "next",
                        "terminalState",
                        "durationMs",
                        "ok",
                        "toolCount",
                        "failureKind",
                        "attention",
                        "recoveryActions",
                        "densityLine",
                        "comboChrome",
                        "reviewGateLine",
                        "sameModelReviewWarn",
                        "taskPacketWrapped",
                        "editCount",
                        "changeItems",
                        "changeCount",
                        "toolFailed",
                        "inputTokens",
                        "outputTokens",
                        "thinkingMs",
                        "thinking_ms",
                        "costUsd",
                        "numTurns",
                        "honestyStatus",
                        "honestyGuidance",
                        "honestyClaimed",
                        "honestyAllowSuccess",
                        "agentsFinished",
                        "agentCompletions",
                        "todos",
                        "plan",
                        "evidenceMode",
                        "ctxUsed",
                        "ctxWindow",
                        "ctxPct",
                        "blockId",
                        "overlay",
                        "foldPriorFail"};
  // Besides the plain wrong types there are numbers that fit no integer type, the largest unsigned
  // 64-bit value, and an array and an object whose inner members have wrong types too. Those reach
  // the code that reads list entries and the attention object.
  const json values[] = {nullptr,
                         "x",
                         -1,
                         1.5,
                         1e300,
                         -1e300,
                         18446744073709551615u,
                         true,
                         json::array({nullptr, 1, "k", json::object({{"kind", 1}, {"path", 2}})}),
                         json::object({{"needsYou", 1}, {"kind", "compact"}})};
  for (const char* key : keys)
    for (const json& v : values) {
      model::AppModel m = running_model("zh-CN");
      // The ok member forces the full path, since a lone "next" would be a light update and leave
      // the turn running. When the key is itself "ok", the object keeps the first of the two
      // entries, so the odd value is the one tested.
      a2p_outcome::apply_outcome_turn(m, json{{key, v}, {"ok", false}});
      EXPECT_FALSE(m.running) << key << " " << v.dump();
    }
  model::AppModel m = running_model("en-US");
  a2p_outcome::apply_outcome_turn(m, json::array({1, 2}));  // not an object: an empty outcome
  EXPECT_FALSE(m.running);
}

// The other tests call the handler directly; this one goes through the model's event entry point,
// to prove that the type string leads there.
TEST(OutcomeTurn, DispatchedByType) {
  model::AppModel m = running_model("en-US");
  m.apply_a2p("outcome.turn", json{{"ok", false}});
  EXPECT_FALSE(m.running);
  EXPECT_NE(outcome_block(m), nullptr);
}

}  // namespace
