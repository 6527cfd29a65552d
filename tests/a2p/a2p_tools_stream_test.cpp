// Streamed thinking and answers, and verification results, through the model.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "model/model.hpp"
#include "support/model_fixture.hpp"

using model::Block;
using model::BlockKind;
using nlohmann::json;

namespace {

// Feeds thinking, answer and verification events to a headless model and checks the journal blocks
// they open, extend, merge or rewrite. Deltas append to the block with their id, and an end or a
// final settles or replaces its text, so tests send events in stream order or first lay out a
// journal by hand with push. An id match is not the whole story: a final may join the turn's
// answer under another id, and a verification may land on a tool block. Block text is also held to
// a size limit, whichever event writes it.
class StreamEvents : public ::testing::Test {
 protected:
  StreamEvents() : m(frozen_model()) { m.headless = true; }

  const Block* find(std::string_view id) const {
    for (const Block& b : m.blocks)
      if (b.id == id) return &b;
    return nullptr;
  }

  // Lays down a block without going through an event. State 2, the default, marks it as live. The
  // returned reference is for use before the journal changes again.
  Block& push(std::string id, BlockKind kind, std::string body = "", std::uint8_t state = 2) {
    Block b;
    b.id = std::move(id);
    // Has to come before the next line, which moves the text out of body.
    b.title = journal_title(body);
    b.body = std::move(body);
    b.kind = kind;
    b.state = state;
    m.push_block(std::move(b));
    return m.blocks.back();
  }

  // Without a line break find returns npos, and substr then yields the whole text.
  static std::string journal_title(const std::string& body) { return body.substr(0, body.find('\n')); }

  void push_progress_card() { push(std::string(model::TURN_PROGRESS_ID), BlockKind::System, "◇ working"); }

  // Built before the model and destroyed after it, as members are in order of declaration.
  env::ScopedFake fake;
  model::AppModel m;
};

// ---- Thinking -----------------------------------------------------------------

TEST_F(StreamEvents, ThinkingStreamsIntoOneBlock) {
  push_progress_card();
  // Marks the id as unfolded before its block exists; the first delta must remove the mark.
  m.expanded_blocks.insert("th");
  m.apply_a2p("thinking.delta", {{"blockId", "th"}, {"text", "Let me "}});
  EXPECT_EQ(find(model::TURN_PROGRESS_ID), nullptr);
  EXPECT_TRUE(m.route.thinking);
  EXPECT_EQ(m.last_activity_at, m.clock.now());
  EXPECT_FALSE(m.expanded_blocks.contains("th"));

  m.apply_a2p("thinking.delta", {{"blockId", "th"}, {"text", "look."}});
  ASSERT_EQ(m.blocks.size(), 1u);
  // Stays valid through the end and the later delta, since both change this block in place.
  const Block& b = m.blocks[0];
  EXPECT_EQ(b.title, "Thinking…");
  EXPECT_EQ(b.body, "Let me look.");
  EXPECT_TRUE(b.collapsed);
  EXPECT_EQ(b.state, 2);
  EXPECT_EQ(b.kind, BlockKind::Thinking);
  EXPECT_EQ(b.tier, 1);

  m.apply_a2p("thinking.end", {{"blockId", "th"}, {"ms", 2345}, {"text", "something else"}});
  // 2345 ms is 2.345 s, shown with one decimal.
  EXPECT_EQ(b.title, "Thought for 2.3s");
  EXPECT_EQ(b.body, "Let me look.");  // the streamed text stays
  EXPECT_EQ(b.state, 1);
  EXPECT_EQ(b.tier, 2);
  EXPECT_FALSE(m.route.thinking);

  // A later delta makes it live again, keeping its tier.
  m.apply_a2p("thinking.delta", {{"blockId", "th"}, {"text", " More."}});
  EXPECT_EQ(b.title, "Thinking…");
  EXPECT_EQ(b.state, 2);
  // A new block starts at tier 1 and its end raises it to 2; going live again does not lower it.
  EXPECT_EQ(b.tier, 2);
}

// An ms value that is a positive integer gives a title with seconds, so 50 becomes 0.1s and two
// minutes stay 120.0s. Zero, a negative, a fraction or a string gives the bare "Thought", and then
// a block is made only if there is text to show.
TEST_F(StreamEvents, ThinkingEndTitlesAndLateBlocks) {
  const struct {
    json ms;
    const char* text;
    const char* title;  // null: no block is made
  } cases[] = {
      {2345, "", "Thought for 2.3s"},
      {50, "", "Thought for 0.1s"},
      {120000, "", "Thought for 120.0s"},
      {0, "why", "Thought"},
      {-5, "why", "Thought"},
      {12.5, "why", "Thought"},
      {"900", "why", "Thought"},
      {0, "", nullptr},
      {nullptr, "", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "t" + std::to_string(n++);
    // Set by hand because no delta came first. The end has to clear it even when it makes no
    // block; the blocks of earlier cases are settled and do not hold it up.
    m.route.thinking = true;
    m.apply_a2p("thinking.end", {{"blockId", id}, {"ms", c.ms}, {"text", c.text}});
    const Block* b = find(id);
    EXPECT_FALSE(m.route.thinking) << c.ms.dump();
    if (!c.title) {
      EXPECT_EQ(b, nullptr) << c.ms.dump();
      // The checks below read through the pointer, which is null here.
      continue;
    }
    ASSERT_NE(b, nullptr) << c.ms.dump();
    EXPECT_EQ(b->title, c.title);
    EXPECT_EQ(b->body, c.text);
    EXPECT_EQ(b->state, 1);
    EXPECT_EQ(b->tier, 2);
    EXPECT_TRUE(b->collapsed);
    EXPECT_EQ(b->kind, BlockKind::Thinking);
  }
}

TEST_F(StreamEvents, ThinkingFlagWaitsForEverySpan) {
  m.apply_a2p("thinking.delta", {{"blockId", "a"}, {"text", "x"}});
  m.apply_a2p("thinking.delta", {{"blockId", "b"}, {"text", "y"}});
  // Block "b" is still live, so ending "a" must not clear the flag.
  m.apply_a2p("thinking.end", {{"blockId", "a"}});
  EXPECT_TRUE(m.route.thinking);
  m.apply_a2p("thinking.end", {{"blockId", "b"}});
  EXPECT_FALSE(m.route.thinking);

  // An empty journal always clears it; so does any answer.
  m.blocks.clear();
  m.route.thinking = true;
  // Names an unknown id with neither text nor duration, so no block is made and the flag is all
  // that changes.
  m.apply_a2p("thinking.end", {{"blockId", "zz"}});
  EXPECT_FALSE(m.route.thinking);
  m.route.thinking = true;
  m.apply_a2p("assistant.delta", {{"blockId", "ans"}, {"text", "hi"}});
  EXPECT_FALSE(m.route.thinking);
}

// ---- Answers ------------------------------------------------------------------

TEST_F(StreamEvents, AnswerDeltasAppendAndFinalsReplace) {
  push_progress_card();
  // Starts with a line break, so the first line, which serves as the title, is empty.
  m.apply_a2p("assistant.delta", {{"blockId", "a"}, {"text", "\nHel"}});
  EXPECT_EQ(find(model::TURN_PROGRESS_ID), nullptr);
  const Block& b = m.blocks.back();
  EXPECT_EQ(b.title, "");  // the first line is empty
  EXPECT_EQ(b.kind, BlockKind::Assistant);
  EXPECT_EQ(b.state, 2);
  EXPECT_EQ(b.tier, 0);
  EXPECT_FALSE(b.collapsed);

  m.apply_a2p("assistant.delta", {{"blockId", "a"}, {"text", "lo"}});
  EXPECT_EQ(b.body, "\nHello");
  // The final has the same id, so its text replaces "\nHello" rather than following it. The title
  // stops before the carriage return, which the body keeps.
  m.apply_a2p("assistant.final", {{"blockId", "a"}, {"text", "Done\r\nall"}});
  EXPECT_EQ(b.body, "Done\r\nall");
  EXPECT_EQ(b.title, "Done");
  EXPECT_EQ(m.blocks.size(), 1u);
}

TEST_F(StreamEvents, ARunawayBlockKeepsItsNewestTextBehindAMarker) {
  // 256 KiB, or 262144 bytes. The marker comes on top of this, so checks allow for both.
  constexpr std::size_t kMax = std::size_t{256} << 10;
  const std::string marker = "… earlier output trimmed\n";
  struct Case {
    const char* type;
    const char* kind;
  } cases[] = {{"assistant.delta", "answer"}, {"thinking.delta", "thinking"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Both passes use the id "big", so the block of the first must be gone before the second.
    m.blocks.clear();
    // 3 MiB of lines in 16 KiB deltas, then one 5 MiB line in a single delta.
    std::string line(63, 'x');
    line += '\n';
    std::string chunk;
    while (chunk.size() < (16u << 10)) chunk += line;
    // 192 deltas of 16 KiB. The first 16 fill the limit exactly, and from the 17th on text has to
    // be cut.
    for (std::size_t sent = 0; sent < (3u << 20); sent += chunk.size()) {
      m.apply_a2p(c.type, {{"blockId", "big"}, {"text", chunk}});
      ASSERT_LE(m.blocks.back().body.size(), kMax + marker.size());
    }
    const std::string& body = m.blocks.back().body;
    EXPECT_EQ(body.substr(0, marker.size()), marker);
    // All lines are alike, so a cut inside one would leave fewer than 63 letters before the line
    // break.
    EXPECT_EQ(body.substr(marker.size(), line.size()), line) << "cut at a line start";
    EXPECT_TRUE(body.ends_with(chunk));
    // The newest 256 KiB now hold no line break at all, so the cut cannot wait for a line start;
    // the limit and the newest text still have to hold.
    m.apply_a2p(c.type, {{"blockId", "big"}, {"text", std::string(5u << 20, 'y') + "end"}});
    EXPECT_LE(m.blocks.back().body.size(), kMax + marker.size());
    EXPECT_TRUE(m.blocks.back().body.ends_with("yyyend"));
  }
  // One huge final, as the first and as a replacing event.
  m.blocks.clear();
  // The first pass creates the block and the second replaces its text, two ways of writing it with
  // the same limit.
  for (int i = 0; i < 2; ++i) {
    m.apply_a2p("assistant.final", {{"blockId", "f"}, {"text", std::string(49u << 20, 'z')}});
    ASSERT_EQ(m.blocks.size(), 1u);
    EXPECT_LE(m.blocks.back().body.size(), kMax + marker.size());
    EXPECT_EQ(m.blocks.back().body.substr(0, marker.size()), marker);
  }
}

// Every event that writes a block's text, with 7 MiB in it: no block ever
// holds more than the bound, nor keeps the memory of what was cut (forty
// such blocks would keep hundreds of MB), and the cut one says so at its
// start.
TEST_F(StreamEvents, EveryWriteOfABlockKeepsItWithinTheBoundAndGivesTheRestBack) {
  constexpr std::size_t kMax = std::size_t{256} << 10;
  const std::string marker = "… earlier output trimmed\n";
  // 7 MiB is 28 times the limit, and with no line break inside.
  const auto big = [](char c) { return std::string(7u << 20, c); };
  struct Step {
    const char* type;
    json payload;
  };
  // Each case is a sequence of events played into an empty journal. A null block name means the
  // last block is the one to examine, for events that carry no blockId.
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* block;  // the block that must come out cut
  } cases[] = {
      {"finals joined to the turn's answer",
       {{"assistant.delta", {{"blockId", "a"}, {"text", "Y"}}},
        {"assistant.final", {{"blockId", "f1"}, {"text", big('b')}, {"appendToTurn", true}}},
        {"assistant.final", {{"blockId", "f2"}, {"text", big('c')}, {"appendToTurn", true}}},
        {"assistant.final", {{"blockId", "f3"}, {"text", big('d')}, {"appendToTurn", true}}}},
       "a"},
      {"a final completing the newest answer",
       {{"assistant.delta", {{"blockId", "a"}, {"text", "the end"}}},
        {"assistant.final", {{"blockId", "f"}, {"text", big('x') + " the end"}}}},
       "a"},
      {"a reasoning span opened by a huge delta, then growing",
       {{"thinking.delta", {{"blockId", "t"}, {"text", big('t')}}},
        {"thinking.delta", {{"blockId", "t"}, {"text", big('u')}}}},
       "t"},
      {"thinking text at its end, new and streamed empty",
       {{"thinking.end", {{"blockId", "t1"}, {"text", big('t')}}},
        {"thinking.delta", {{"blockId", "t2"}, {"text", ""}}},
        {"thinking.end", {{"blockId", "t2"}, {"text", big('u')}}}},
       "t2"},
      {"tool output from start, progress and end",
       {{"tool.start", {{"blockId", "r"}, {"tool", "Bash"}, {"summary", "Run ls"}, {"detail", big('s')}}},
        {"tool.progress", {{"blockId", "r"}, {"detail", big('p')}}},
        {"tool.end", {{"blockId", "r"}, {"ok", false}, {"summary", "exit 1"}, {"detail", big('e')}}}},
       "r"},
      {"a verification command",
       {{"verify.result", {{"blockId", "v"}, {"ok", true}, {"command", big('v')}}},
        {"verify.result", {{"blockId", "v"}, {"ok", false}, {"command", big('w')}}}},
       "v"},
      {"a user message and its echo",
       {{"user.message", {{"promptId", "p1"}, {"text", "go"}}},
        {"user.message", {{"promptId", "p1"}, {"text", big('g')}}}},
       "user:p1"},
      {"a notice", {{"system.notice", {{"text", "Build failed\n" + big('n')}}}}, nullptr},
      {"a background task's result",
       {{"background.task.completed", {{"taskId", "bg"}, {"ok", true}, {"result", big('r')}}}},
       nullptr},
      {"a turn's outcome placed again under its id",
       {{"outcome.turn",
         {{"blockId", "o"},
          {"verifyStatus", "failed"},
          {"verify", "incomplete · no verify evidence"},
          {"changes", "one file"}}},
        {"outcome.turn",
         {{"blockId", "o"},
          {"verifyStatus", "failed"},
          {"verify", "incomplete · no verify evidence"},
          {"changes", big('o')}}}},
       "o"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.blocks.clear();
    for (const Step& st : c.steps) {
      m.apply_a2p(st.type, st.payload);
      // Looks at all blocks after each step, so an excess that a later step would cut away still
      // shows.
      for (const Block& b : m.blocks) {
        ASSERT_LE(b.body.size(), kMax + marker.size()) << b.id << " after " << st.type;
        // A string cut in place can keep its old allocation, so the size alone would not reveal 7
        // MiB still held.
        ASSERT_LE(b.body.capacity(), kMax + marker.size()) << b.id << " after " << st.type;
        // Titles come from first lines, and these texts are mostly one line, so an uncut title
        // could be as large as the text.
        ASSERT_LE(b.title.size(), kMax + marker.size()) << b.id << " after " << st.type;
      }
    }
    const Block* cut = c.block ? find(c.block) : &m.blocks.back();
    ASSERT_NE(cut, nullptr);
    // Prints 40 bytes on failure instead of the whole body.
    EXPECT_TRUE(cut->body.starts_with(marker)) << cut->body.substr(0, 40);
  }
  // A final that repeats an answer already cut, whole, is that answer.
  m.blocks.clear();
  // What stays is the marker and the tail, so the final below does not contain the body as it
  // stands. The match has to look past the marker, or the same answer would appear twice.
  m.apply_a2p("assistant.delta", {{"blockId", "a"}, {"text", big('x')}});
  m.apply_a2p("assistant.final", {{"blockId", "f"}, {"text", "Intro\n" + big('x')}});
  EXPECT_EQ(m.blocks.size(), 1u);
}

TEST_F(StreamEvents, FinalsUnderNewIdsMergeWithTheTurnsAnswer) {
  // The rows in turn: a final that equals the answer or ends it changes nothing; one that ends
  // with the answer replaces it; an empty answer is filled. With appendToTurn, the trimmed text
  // follows after a blank line, or stands alone if the answer was blank. A tool block after the
  // answer, or unrelated text, leads to a new block.
  const struct {
    const char* shown;  // body of the turn's answer
    bool answer_last;   // the answer ends the journal (else a tool follows it)
    json final_payload;
    const char* want_body;  // of the answer block afterwards
    std::size_t added;      // blocks added
  } cases[] = {
      {"All done.", true, {{"text", "  All done. "}}, "All done.", 0},
      {"All done.", true, {{"text", "done."}}, "All done.", 0},
      {"done.", true, {{"text", "All done.\n"}}, "All done.\n", 0},
      {"", true, {{"text", "Filled"}}, "Filled", 0},
      {"Y", true, {{"text", " X "}, {"appendToTurn", true}}, "Y\n\nX", 0},
      {"  ", true, {{"text", "X"}, {"appendToTurn", true}}, "X", 0},
      {"Y", false, {{"text", "X"}, {"appendToTurn", true}}, "Y", 1},
      {"Y", true, {{"text", "X"}}, "Y", 1},
      {"Y", true, {{"text", "   "}}, "Y", 1},  // a blank final is an ordinary new answer
  };
  for (const auto& c : cases) {
    m.blocks.clear();
    // The user block opens the turn; a final is compared with the answer after it.
    push("u", BlockKind::User, "❯ go");
    push("ans", BlockKind::Assistant, c.shown);
    if (!c.answer_last) push("tool", BlockKind::Tool, "│ Read");
    const std::size_t before = m.blocks.size();
    json payload = c.final_payload;
    // Differs from "ans", so a merge cannot come from matching ids.
    payload["blockId"] = "new";
    m.apply_a2p("assistant.final", payload);
    const Block* ans = find("ans");
    EXPECT_EQ(ans->body, c.want_body) << payload.dump();
    EXPECT_EQ(ans->title, journal_title(c.want_body)) << payload.dump();
    EXPECT_EQ(m.blocks.size() - before, c.added) << payload.dump();
    if (c.added) {
      // A new block keeps the text untrimmed, even when it is three spaces.
      EXPECT_EQ(m.blocks.back().body, payload["text"].get<std::string>());
      EXPECT_EQ(m.blocks.back().id, "new");
    }
  }
}

TEST_F(StreamEvents, SameAnswerInALaterTurnIsShownAgain) {
  push("u1", BlockKind::User, "❯ first");
  push("a1", BlockKind::Assistant, "Done.");
  // This user block separates the turns. Without that border the final would count as a repeat of
  // "a1" and the second answer would be lost.
  push("u2", BlockKind::User, "❯ second");
  m.apply_a2p("assistant.final", {{"blockId", "a2"}, {"text", "Done."}});
  ASSERT_NE(find("a2"), nullptr);
  EXPECT_EQ(find("a2")->body, "Done.");
  EXPECT_EQ(find("a1")->body, "Done.");
}

// ---- Verification -------------------------------------------------------------

TEST_F(StreamEvents, VerifyResultsOfTheirOwn) {
  // Only the boolean true passes: an absent ok or the string "true" is a failure. The diamond is
  // added to a summary that lacks it and is not doubled on one that has it.
  const struct {
    json payload;
    const char* title;
    std::uint8_t state;  // also the collapsed flag and the tier
  } cases[] = {
      {{{"ok", true}}, "◆ verify ok", 1},
      {json::object(), "◆ verify fail", 0},
      {{{"ok", "true"}}, "◆ verify fail", 0},
      {{{"ok", true}, {"summary", "◆ 12 passed"}}, "◆ 12 passed", 1},
      {{{"ok", true}, {"summary", "12 passed"}}, "◆ 12 passed", 1},
      {{{"ok", false}, {"summary", "2 failed"}, {"command", "make test"}}, "◆ 2 failed", 0},
  };
  for (const auto& c : cases) {
    m.apply_a2p("verify.result", c.payload);
    const Block& b = m.blocks.back();
    EXPECT_EQ(b.id, "") << c.payload.dump();
    EXPECT_EQ(b.kind, BlockKind::Verify);
    EXPECT_EQ(b.title, c.title) << c.payload.dump();
    EXPECT_EQ(b.state, c.state) << c.payload.dump();
    EXPECT_EQ(b.collapsed, c.state == 1) << c.payload.dump();
    EXPECT_EQ(b.tier, c.state) << c.payload.dump();
    EXPECT_EQ(b.body, c.payload.value("command", ""));
  }
  EXPECT_EQ(m.blocks.size(), std::size(cases));  // an empty id never matches

  // A later result for the same id rewrites the block.
  m.apply_a2p("verify.result", {{"blockId", "v"}, {"ok", false}, {"command", "make"}});
  // Sends no command, so the body "make" stays. A fresh passing result would have tier 1, but here
  // the old 0 is kept.
  m.apply_a2p("verify.result", {{"blockId", "v"}, {"ok", true}, {"summary", "fixed"}});
  const Block* v = find("v");
  EXPECT_EQ(v->title, "◆ fixed");
  EXPECT_EQ(v->state, 1);
  EXPECT_TRUE(v->collapsed);
  EXPECT_EQ(v->tier, 0);  // kept from the failing result
  EXPECT_EQ(v->body, "make");
}

TEST_F(StreamEvents, VerifyNotesOnToolBlocks) {
  // The note is appended to the title, whose leading mark is dropped, unless the title already
  // contains it. A live "verify build" without output takes the summary as its title, while the
  // settled one with output keeps its own. A summary made of marks alone leaves the title as it
  // was, and a missing one becomes "verify ok".
  const struct {
    const char* title;
    std::uint8_t state;
    const char* body;
    json payload;
    const char* want_title;
  } cases[] = {
      {"◆ Read a.rs", 1, "", {{"ok", true}, {"summary", "12 passed"}}, "Read a.rs · 12 passed"},
      {"◆ Read a.rs · 12 passed", 1, "", {{"ok", true}, {"summary", "◆ 12 passed"}}, "◆ Read a.rs · 12 passed"},
      {"│ verify build", 2, "", {{"ok", false}, {"summary", "3 failed"}}, "◆ 3 failed"},
      {"◆ verify build", 1, "out", {{"ok", false}, {"summary", "3 failed"}, {"command", "make"}}, "◆ verify build"},
      {"│ Read a.rs", 2, "out", {{"ok", true}, {"summary", "◆ ◇ "}}, "│ Read a.rs"},
      {"│ Read a.rs", 2, "", {{"ok", true}, {"command", "make"}}, "Read a.rs · verify ok"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "t" + std::to_string(n++);
    Block& tool = push(id, BlockKind::Tool, c.body, c.state);
    // Set after the push, which derives a title from the body.
    tool.title = c.title;
    tool.tier = 2;
    json payload = c.payload;
    payload["blockId"] = id;
    const std::size_t before = m.blocks.size();
    m.apply_a2p("verify.result", payload);
    const Block* b = find(id);
    const bool ok = c.payload.value("ok", false);
    EXPECT_EQ(m.blocks.size(), before);
    EXPECT_EQ(b->kind, BlockKind::Tool);
    EXPECT_EQ(b->title, c.want_title) << c.title << " / " << payload.dump();
    // The state follows the verdict even where the title does not change: the fourth case goes
    // from 1 to 0.
    EXPECT_EQ(b->state, ok ? 1 : 0);
    EXPECT_EQ(b->collapsed, ok);
    EXPECT_EQ(b->tier, 2);
    // The command fills an empty body and never overwrites output: "out" stays, while the last
    // case gets "make".
    EXPECT_EQ(b->body, *c.body ? c.body : c.payload.value("command", ""));
  }
}

TEST_F(StreamEvents, VerifyForAnotherKindAddsItsOwnBlock) {
  push("x", BlockKind::Thinking, "hmm");
  // The id matches a thinking block, and writing the result there would destroy its text. The new
  // block shares the id, so the checks below go by position: a lookup by id would find the first.
  m.apply_a2p("verify.result", {{"blockId", "x"}, {"ok", true}});
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].kind, BlockKind::Thinking);
  EXPECT_EQ(m.blocks[0].body, "hmm");
  EXPECT_EQ(m.blocks[1].id, "x");
  EXPECT_EQ(m.blocks[1].kind, BlockKind::Verify);
}

}  // namespace
