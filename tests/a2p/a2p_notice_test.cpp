// User messages, slash results and notices, applied through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"

using model::Block;
using model::BlockKind;
using nlohmann::json;

namespace {

// Gives each test a new model on top of a faked environment. Tests that loop over cases with
// different locales or statuses build their own model per case, so that the blocks and status of
// one case can't reach the next.
class NoticeEvents : public ::testing::Test {
 protected:
  NoticeEvents() {
    // With the clock stopped, times taken during a test don't depend on how fast it runs.
    m.clock.freeze();
    // Several expected texts depend on the locale, for example the interruption and rate limit
    // words, so it is fixed rather than left to the default.
    m.locale = "en";
  }

  // Builds a block to seed the journal before a message arrives. Fields that are not passed, such
  // as `tier` and `collapsed`, keep their defaults.
  Block block(std::string id, BlockKind kind, std::string title, std::string body = "", std::uint8_t state = 1) {
    Block b;
    b.id = std::move(id);
    b.title = std::move(title);
    b.body = std::move(body);
    b.kind = kind;
    b.state = state;
    return b;
  }

  // Returns the ids in journal order, so one comparison checks which blocks are left and how they
  // are ordered.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& b : m.blocks) out.push_back(b.id);
    return out;
  }

  // Declared before the model because members are constructed in this order and destroyed in
  // reverse: the fake is in place for the model's whole life.
  env::ScopedFake fake;
  model::AppModel m;
};

}  // namespace

TEST_F(NoticeEvents, UserMessageAppendsAUserBlock) {
  // A `promptId` becomes the id "user:p1". The body is trimmed at both ends but keeps its inner
  // line break, while the title and the turn label use the first line only.
  m.apply_a2p("user.message", {{"promptId", "p1"}, {"text", "  fix the parser\nplease  "}});
  ASSERT_EQ(m.blocks.size(), 1u);
  const Block& b = m.blocks[0];
  EXPECT_EQ(b.id, "user:p1");
  EXPECT_EQ(b.title, "❯ fix the parser");
  EXPECT_EQ(b.body, "fix the parser\nplease");
  EXPECT_FALSE(b.collapsed);
  EXPECT_EQ(b.state, 2);
  EXPECT_EQ(b.kind, BlockKind::User);
  EXPECT_EQ(b.tier, 0);
  EXPECT_EQ(m.turn_prompt_label, "fix the parser");

  // A `blockId` is taken as the id unchanged. With neither id, one is generated with the prefix
  // "user-", which differs from the "user:" form built from a prompt id.
  m.apply_a2p("user.message", {{"blockId", "u-engine"}, {"text", "second"}});
  EXPECT_EQ(m.blocks.back().id, "u-engine");
  m.apply_a2p("user.message", {{"text", "third"}});
  EXPECT_TRUE(m.blocks.back().id.starts_with("user-")) << m.blocks.back().id;
}

TEST_F(NoticeEvents, UserMessageOfOnlyASystemReminderIsIgnored) {
  // A value is set here so the test can see that the message is dropped before its side effects: a
  // real user message would reset it.
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  m.apply_a2p("user.message", {{"text", "<system-reminder>internal</system-reminder>"}});
  EXPECT_TRUE(m.blocks.empty());
  EXPECT_TRUE(m.last_outcome.has_value());
}

TEST_F(NoticeEvents, UserMessageCompletesThePagersOwnBlock) {
  // The block is already in the journal under the id that `promptId` p7 leads to, so the message
  // must update it rather than append a second one.
  m.push_block(block("user:p7", BlockKind::User, "❯ local", "a long prompt typed here", 2));
  m.apply_a2p("user.message", {{"promptId", "p7"}, {"text", "a long prompt"}, {"summary", "Short summary"}});
  ASSERT_EQ(m.blocks.size(), 1u);
  // The echoed text is only the start of what was typed, so the longer body stays; the summary
  // still replaces the title.
  EXPECT_EQ(m.blocks[0].body, "a long prompt typed here");
  EXPECT_EQ(m.blocks[0].title, "❯ Short summary");

  // Here the incoming text is longer than the stored body and extends it, so it takes over.
  m.apply_a2p("user.message", {{"promptId", "p7"}, {"text", "a long prompt typed here, and more"}});
  EXPECT_EQ(m.blocks[0].body, "a long prompt typed here, and more");
}

TEST_F(NoticeEvents, UserMessageWithoutIdMatchesTheLastUserBlock) {
  // Without an id the texts decide: they match when equal or when one begins with the other, and a
  // leading ")" or ">" mark is ignored for this. On a match the longer text wins, so "fix" with
  // the echo "fix it now" ends as "fix it now".
  const struct {
    const char* existing;
    const char* echo;
    bool matches;
    const char* body_after;
  } cases[] = {
      {"fix it", "fix it", true, "fix it"},
      {") fix it", "> fix it", true, "> fix it"},
      {"fix it and more", "fix it", true, "fix it and more"},  // shorter echo keeps the body
      {"fix", "fix it now", true, "fix it now"},
      {"fix it", "something else", false, "fix it"},
  };
  for (const auto& c : cases) {
    m.blocks.clear();
    m.push_block(block("u1", BlockKind::User, "❯ x", c.existing, 2));
    // The progress block comes after the user block, so the search has to look past the last block
    // of the journal to find the last user block.
    m.push_block(block(std::string(model::TURN_PROGRESS_ID), BlockKind::System, "working"));
    m.apply_a2p("user.message", {{"text", c.echo}});
    // Two blocks mean that the message was merged into the user block, three that it was appended.
    EXPECT_EQ(m.blocks.size(), c.matches ? 2u : 3u) << c.echo;
    EXPECT_EQ(m.blocks[0].body, c.body_after) << c.echo;
  }

  // Only a user block can match.
  m.blocks = {block("a1", BlockKind::Assistant, "fix it", "fix it")};
  // The texts are equal, but the block is from the assistant, so the message gets a block of its
  // own.
  m.apply_a2p("user.message", {{"text", "fix it"}});
  EXPECT_EQ(m.blocks.size(), 2u);
}

TEST_F(NoticeEvents, UserMessageTitleAndTurnLabel) {
  // Leading blank lines are skipped when the title is chosen. `turnLabel` changes the label but
  // not the title, and a `/foreign-resume` command gets a fixed label while its title shows the
  // command. The last row has null for both because its title is computed below.
  const struct {
    json payload;
    const char* title;
    const char* label;
  } cases[] = {
      {{{"text", "\n\nsecond line"}}, "❯ second line", "second line"},
      {{{"text", "/foreign-resume abc"}}, "❯ /foreign-resume abc", "Resume · verify → handoff"},
      {{{"text", "x"}, {"turnLabel", "Refactor"}}, "❯ x", "Refactor"},
      {{{"text", std::string(120, 'w')}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    m.blocks.clear();
    m.apply_a2p("user.message", c.payload);
    ASSERT_EQ(m.blocks.size(), 1u) << c.payload.dump();
    if (c.title) {
      EXPECT_EQ(m.blocks[0].title, c.title);
      EXPECT_EQ(m.turn_prompt_label, c.label);
    } else {
      // Of the 120 letters 95 are kept and an ellipsis is added, so the text after the "❯ " mark
      // is 96 characters long.
      EXPECT_EQ(m.blocks[0].title, "❯ " + std::string(95, 'w') + "…");
    }
  }
}

TEST_F(NoticeEvents, UserMessageQuietsEarlierFailures) {
  m.last_outcome = model_outcome::LastOutcomeChrome{};
  // State 0 marks the outcome as failed. The next message folds the block and moves it to tier 2
  // instead of deleting it, so the history stays readable while the toast and the last outcome are
  // cleared.
  m.push_block(block("o1", BlockKind::Outcome, "● Incomplete · 3s", "", 0));
  m.toast = "Turn incomplete";
  m.apply_a2p("user.message", {{"text", "next"}});
  EXPECT_FALSE(m.last_outcome.has_value());
  EXPECT_TRUE(m.blocks[0].collapsed);
  EXPECT_EQ(m.blocks[0].tier, 2);
  EXPECT_EQ(m.toast, "");
}

TEST_F(NoticeEvents, SlashResultEndsTheWait) {
  // Sets up everything a running slash command leaves behind, so that each part of the reset is
  // seen to happen.
  m.running = true;
  m.awaiting_slash = true;
  m.turn_started_at = m.clock.now();
  m.last_activity_at = m.clock.now();
  m.journal_focus = true;
  m.push_block(block(std::string(model::TURN_PROGRESS_ID), BlockKind::System, "working"));
  // `text` is a number and not a string, so it is passed over and `message` supplies the result.
  m.apply_a2p("slash.result", {{"text", 5}, {"message", "model set\nto x"}});
  EXPECT_FALSE(m.running);
  EXPECT_FALSE(m.awaiting_slash);
  EXPECT_FALSE(m.turn_started_at.has_value());
  EXPECT_FALSE(m.last_activity_at.has_value());
  EXPECT_FALSE(m.journal_focus);
  EXPECT_EQ(m.status, "ready");
  // The progress block is gone and the result is the only one left.
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_TRUE(m.blocks[0].id.starts_with("sys-"));
  // The body keeps the whole text, first line included, unlike the blocks made from notices, where
  // the line used as title is taken out of the body.
  EXPECT_EQ(m.blocks[0].body, "model set\nto x");
  EXPECT_EQ(m.blocks[0].title, "model set");
}

TEST_F(NoticeEvents, SlashResultWithAPanelOpen) {
  // A non-empty panel id stands for an open panel. The result then goes to the status line, where
  // it can be seen, instead of the plain "ready".
  m.panel.id = "models";
  const std::string seventy(70, 'a');
  m.apply_a2p("slash.result", {{"text", seventy + "\nmore"}});
  // The status shows the first line only. Its 70 characters are cut to 58 plus an ellipsis,
  // whereas the 60 characters sent next pass uncut, so the limit and the cut length are different
  // numbers.
  EXPECT_EQ(m.status, std::string(58, 'a') + "…");
  m.apply_a2p("slash.result", {{"text", std::string(60, 'b')}});
  EXPECT_EQ(m.status, std::string(60, 'b'));
  m.running = true;
  // With no text at all there is no new block and the status stays, but the wait must still end,
  // or the model would count as running for good.
  m.apply_a2p("slash.result", json::object());
  EXPECT_EQ(m.status, std::string(60, 'b'));
  EXPECT_FALSE(m.running);
  // The two results that had text each made a block, so an open panel doesn't keep them out of the
  // journal.
  EXPECT_EQ(m.blocks.size(), 2u);
}

TEST_F(NoticeEvents, InterruptionErrorsOnlySetTheStatusWord) {
  // An interruption is recognised by its code or by words in the text, regardless of case. The
  // type must be `error`: a `system.notice` with the same code and level "error" still makes a
  // block, as does an ordinary error text.
  const struct {
    const char* type;
    json payload;
    const char* locale;
    bool interrupted;
  } cases[] = {
      {"error", {{"code", "cancelled"}}, "en", true},
      {"error", {{"text", "Request ABORTED by user"}}, "en", true},
      {"error", {{"text", "error_during_execution"}}, "zh-CN", true},
      {"error", {{"code", "interrupted"}, {"text", "stopped"}}, "zh", true},
      {"system.notice", {{"code", "cancelled"}, {"level", "error"}}, "en", false},
      {"error", {{"text", "disk full"}}, "en", false},
  };
  for (const auto& c : cases) {
    model::AppModel fresh;
    fresh.locale = c.locale;
    fresh.apply_a2p(c.type, c.payload);
    if (c.interrupted) {
      // Both "zh" and "zh-CN" count as Chinese, and the expected word follows the same locale
      // check as the model.
      EXPECT_EQ(fresh.status, model::locale_is_zh(c.locale) ? "已中断" : "interrupted") << c.payload.dump();
      EXPECT_TRUE(fresh.blocks.empty()) << c.payload.dump();
    } else {
      EXPECT_EQ(fresh.blocks.size(), 1u) << c.payload.dump();
    }
  }
}

TEST_F(NoticeEvents, StatusOnlyOrBlock) {
  // A short, single-line notice goes to the status line. It gets a block when its level is "warn",
  // it has a second line, it is longer than 120 characters, it mentions a failure or warning sign,
  // or it asks for the journal. An HTTP status is appended only if the text doesn't contain the
  // number yet: "got 502 back" stays as it is. A payload that is a bare string counts as the text.
  const struct {
    const char* type;
    json payload;
    bool block;
    const char* status;  // null: the status line is left as it was
  } cases[] = {
      {"system.notice", {{"text", "saved"}}, false, "saved"},
      {"system.notice", {{"text", "saved"}, {"level", "info"}}, false, "saved"},
      {"system.notice", {{"text", "careful"}, {"level", "warn"}}, true, nullptr},
      {"system.notice", {{"text", "two\nlines"}}, true, nullptr},
      {"system.notice", {{"text", std::string(121, 'x')}}, true, nullptr},
      {"system.notice", {{"text", std::string(120, 'x')}}, false, nullptr},
      {"system.notice", {{"text", "tests FAILED"}}, true, nullptr},
      {"system.notice", {{"text", "lint fail · 3"}}, true, nullptr},
      {"system.notice", {{"text", "⚠ low disk"}}, true, nullptr},
      {"system.notice", {{"text", "noted"}, {"journal", true}}, true, nullptr},
      {"system.notice", {{"text", "noted"}, {"surface", "journal"}}, true, nullptr},
      {"system.notice", {{"message", "from message"}}, false, "from message"},
      {"system.notice", {{"code", "E42"}}, false, "E42"},
      {"system.notice", json("plain string notice"), false, "plain string notice"},
      {"error", json("plain string error"), true, nullptr},
      {"system.notice", {{"text", "upstream down"}, {"httpStatus", 502}}, false, "upstream down · HTTP 502"},
      {"system.notice", {{"text", "got 502 back"}, {"status", 502}}, false, "got 502 back"},
      {"system.notice", {{"text", ""}}, false, "before"},
  };
  for (const auto& c : cases) {
    model::AppModel fresh;
    fresh.locale = "en";
    // A known status tells a message that left the line alone from one that wrote to it; the row
    // with empty text must keep it.
    fresh.status = "before";
    fresh.apply_a2p(c.type, c.payload);
    EXPECT_EQ(fresh.blocks.size(), c.block ? 1u : 0u) << c.payload.dump();
    // A null status is compared with "before" only if a block was made. The row with exactly 120
    // characters falls through both branches, so it checks just that no block appears.
    if (c.status) {
      EXPECT_EQ(fresh.status, c.status) << c.payload.dump();
    } else if (c.block) {
      EXPECT_EQ(fresh.status, "before") << c.payload.dump();
    }
  }
}

TEST_F(NoticeEvents, NoticeBlocksCarryTheNormalisedText) {
  m.apply_a2p("error", {{"text", "build broke\ndetail one\ndetail two"}});
  ASSERT_EQ(m.blocks.size(), 1u);
  const Block& e = m.blocks[0];
  EXPECT_TRUE(e.id.starts_with("sys-"));
  // Errors get the "● " mark in front of the title, notices don't. The title line is removed from
  // the body, so it isn't shown twice.
  EXPECT_EQ(e.title, "● build broke");
  EXPECT_EQ(e.body, "detail one\ndetail two");
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.tier, 0);
  EXPECT_EQ(e.kind, BlockKind::System);

  // A warning gets state 2 and tier 2, where the error above has 0 for both.
  m.apply_a2p("system.notice", {{"text", "one\ntwo"}, {"level", "warn"}, {"blockId", "w1"}});
  EXPECT_EQ(m.blocks.back().id, "w1");
  EXPECT_EQ(m.blocks.back().state, 2);
  EXPECT_EQ(m.blocks.back().tier, 2);

  // The same id later updates the block in place.
  m.push_block(block("later", BlockKind::Assistant, "a"));
  // Another block has been added since, so the update must find "w1" by its id and not by looking
  // at the last block. It keeps its place at index 1 and the count stays at three.
  m.apply_a2p("system.notice", {{"text", "one again\nthree"}, {"level", "warn"}, {"blockId", "w1"}});
  EXPECT_EQ(m.blocks.size(), 3u);
  EXPECT_EQ(m.blocks[1].title, "one again");
  EXPECT_EQ(m.blocks[1].body, "three");
}

TEST_F(NoticeEvents, SummaryHeadsTheBlock) {
  m.apply_a2p("system.notice", {{"text", "long text\nwith lines"}, {"summary", "Short head"}, {"level", "warn"}});
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].title, "Short head");
  // The summary takes the title's place, yet the body still begins at the second line of the text.
  EXPECT_EQ(m.blocks[0].body, "with lines");
  EXPECT_TRUE(m.blocks[0].collapsed);
}

TEST_F(NoticeEvents, JournalDiamondNoticesFoldWithoutBody) {
  // The second line would normally become the body; for a journal notice that starts with "◇" it
  // is dropped and only the folded title remains.
  m.apply_a2p("system.notice", {{"text", "◇ routed to reviewer\nwhy"}, {"journal", true}});
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].title, "◇ routed to reviewer");
  EXPECT_EQ(m.blocks[0].body, "");
  EXPECT_TRUE(m.blocks[0].collapsed);
}

TEST_F(NoticeEvents, RateLimits) {
  // One short line would normally only set the status. A rate limit also makes a block that keeps
  // the original text, while the status shows the advice.
  m.apply_a2p("system.notice", {{"text", "slow down"}, {"httpStatus", 429}});
  EXPECT_EQ(m.status, "⚠ Rate limited (429) · wait & retry");
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_EQ(m.blocks[0].title, "slow down");

  // The limit can be signalled by a flag, a code, `acpCode`, `kind` or `failureKind`, and the
  // number in brackets appears only if a status was sent, even when that is 503. In the last row a
  // 16-bit wrap would give 65965 - 65536 = 429 and a false rate limit; saturation gives 65535.
  const struct {
    json payload;
    const char* locale;
    const char* status;
  } cases[] = {
      {{{"text", "x"}, {"rateLimited", true}}, "en", "⚠ Rate limited · wait & retry"},
      {{{"text", "x"}, {"code", "api_rate_limit"}}, "zh-CN", "⚠ 速率限制 · 稍后重试"},
      {{{"text", "x"}, {"acpCode", -32003}}, "en", "⚠ Rate limited · wait & retry"},
      {{{"text", "x"}, {"kind", "rate_limit"}, {"status", 503}}, "en", "⚠ Rate limited (503) · wait & retry"},
      {{{"text", "x"}, {"failureKind", "rate_limit"}}, "zh", "⚠ 速率限制 · 稍后重试"},
      // A status past 16 bits saturates instead of wrapping onto 429.
      {{{"text", "x"}, {"httpStatus", 65965}}, "en", "x · HTTP 65535"},
  };
  for (const auto& c : cases) {
    model::AppModel fresh;
    fresh.locale = c.locale;
    fresh.apply_a2p("system.notice", c.payload);
    EXPECT_EQ(fresh.status, c.status) << c.payload.dump();
  }
}

TEST_F(NoticeEvents, ApiFailuresCollapseIntoOneBlock) {
  // Failures of this wording share one fixed id, so a series of retries updates a single block.
  // The block pushed in between shows that the match doesn't need the failure to be last.
  m.apply_a2p("error", {{"text", "API request failed: 500"}});
  m.push_block(block("x", BlockKind::Assistant, "between"));
  m.apply_a2p("error", {{"text", "API request failed: 502"}});
  EXPECT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].id, "api-fail-turn");
  EXPECT_EQ(m.blocks[0].title, "● API request failed: 502");

  // An explicit `blockId` with the shared id reaches the same block, even though this text is not
  // an API failure.
  m.apply_a2p("error", {{"text", "something else"}, {"blockId", "api-fail-turn"}});
  EXPECT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].title, "● something else");
}

TEST_F(NoticeEvents, ProgressNoticesReplaceEachOther) {
  // Old progress is recognised either by a "stall-" id or by its title, one block for each. The
  // compacting block isn't part of this kind of progress and has to survive.
  m.push_block(block("stall-1", BlockKind::System, "stalled"));
  m.push_block(block("s2", BlockKind::System, "Still waiting for first model token"));
  m.push_block(block("keep", BlockKind::System, "Compacting conversation"));
  m.apply_a2p("system.notice", {{"text", "Waiting for first model token · 5s"}, {"level", "info"}});
  EXPECT_EQ(m.status, "Waiting for first model token · 5s");
  EXPECT_EQ(ids(), std::vector<std::string>{"keep"});

  // A request for the journal wins over the rule that keeps progress on the status line, so a
  // block joins "keep".
  m.apply_a2p("system.notice", {{"text", "Turn running · 3 tools so far"}, {"journal", true}});
  EXPECT_EQ(m.blocks.size(), 2u);
  m.apply_a2p("system.notice", {{"text", "Turn running · 4 tools so far\nsecond line"}});
  EXPECT_EQ(m.blocks.size(), 2u);  // multi-line progress still stays off the journal
}

TEST_F(NoticeEvents, DismissClearsStaleProgress) {
  // Only "b1" is named by the message. The next three are stale progress, found by their ids or by
  // the compacting title, and go with it.
  m.push_block(block("b1", BlockKind::System, "target"));
  m.push_block(block("stall-heartbeat", BlockKind::System, "x"));
  m.push_block(block("status-compacting", BlockKind::System, "x"));
  m.push_block(block("w", BlockKind::System, "Compacting conversation…"));
  m.push_block(block("keep", BlockKind::System, "other"));
  // Index 4 points at the last of five blocks. Only one is left after the dismissal, so the
  // selection has to be pulled back to 0 to stay in range.
  m.selected = 4;
  m.status = "Waiting for first token";
  m.apply_a2p("system.notice", {{"dismiss", true}, {"blockId", "b1"}, {"text", "ignored"}});
  EXPECT_EQ(ids(), std::vector<std::string>{"keep"});
  EXPECT_EQ(m.selected, 0u);
  // The status still spoke of waiting, so it is cleared, and the text sent along with the
  // dismissal is not shown.
  EXPECT_EQ(m.status, "");

  // A status that isn't about progress survives, and a dismissal without a `blockId` is accepted.
  m.status = "all fine";
  m.apply_a2p("system.notice", {{"dismiss", true}});
  EXPECT_EQ(m.status, "all fine");
}

TEST_F(NoticeEvents, StallHeartbeat) {
  m.push_block(block("stall-7", BlockKind::System, "stalled 7"));
  m.push_block(block("keep", BlockKind::System, "other"));
  // An ephemeral message with a stall id removes that block instead of updating it and puts the
  // first line of its text in the status.
  m.apply_a2p("system.notice", {{"ephemeral", true}, {"blockId", "stall-7"}, {"text", "still working\nmore"}});
  EXPECT_EQ(ids(), std::vector<std::string>{"keep"});
  EXPECT_EQ(m.status, "still working");

  // Not a stall id: an ordinary notice.
  m.apply_a2p("system.notice", {{"ephemeral", true}, {"blockId", "other"}, {"text", "two\nlines"}});
  // The two-line text makes a block as usual, next to "keep"; `ephemeral` alone changes nothing.
  EXPECT_EQ(m.blocks.size(), 2u);
}

TEST_F(NoticeEvents, DispatchDiagnosticsNeedTheVerboseSwitch) {
  // Two lines would normally be enough for a block, so an empty journal shows that the diagnostic
  // filter stopped it. The first line still reaches the status.
  const json diag = {{"text", "◇ Zentri picked reviewer\nscores: 1, 2"}};
  m.apply_a2p("system.notice", diag);
  EXPECT_TRUE(m.blocks.empty());
  EXPECT_EQ(m.status, "◇ Zentri picked reviewer");

  // The filter looks at the text and also holds for `error`, a type that would otherwise make a
  // block.
  for (const json& other : {json{{"text", "run force_verify\nx"}}, json{{"text", "step · auto_dev\nx"}}}) {
    m.apply_a2p("error", other);
    EXPECT_TRUE(m.blocks.empty()) << other.dump();
  }

  // The model was built before this fake, so the switch has to be read when a message arrives and
  // not when the model is made. The value is accepted with spaces around it and in mixed case.
  // This inner fake ends before the fixture's own.
  env::ScopedFake verbose(std::map<std::string, std::string>{{"QUORLE_DISPATCH_VERBOSE", " Yes "}});
  m.apply_a2p("system.notice", diag);
  EXPECT_EQ(m.blocks.size(), 1u);
}
