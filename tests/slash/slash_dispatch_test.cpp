/*
 * Feeds typed slash lines to handle_slash, or in the last test to submit_prompt, and checks both
 * what goes out on the p2a channel and what is left in the model: status, blocks, turn and waiting
 * flags, history. run turns the captured traffic into text, cmd builds the matching expected text,
 * and session supplies a model on the Session screen with a stopped clock. Table rows start from a
 * fresh model except in WhileATurnRuns, where later rows depend on the blocks earlier rows left.
 */
#include "slash/slash_dispatch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/model.hpp"
#include "prompt/prompt_send.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"

using model::AppModel;
using test_support::P2aCapture;

namespace {

// Each sent line as its type and its payload exactly as written.
std::vector<std::string> run(AppModel& m, std::string_view line) {
  std::vector<nlohmann::json> sent;
  {
    // The destructor of cap restores stdout and parses the lines into sent, so sent stays empty
    // until this block closes. Read any earlier, it would make a forwarded command look unsent.
    P2aCapture cap(sent);
    slash_dispatch::handle_slash(m, line);
  }
  std::vector<std::string> out;
  // j is const, so operator[] cannot add a missing key: every captured line must carry both type
  // and payload.
  for (const auto& j : sent) out.push_back(j["type"].get<std::string>() + " " + j["payload"].dump());
  return out;
}

std::string cmd(const std::string& command, const std::string& raw) {
  return "slash.command " + nlohmann::json{{"command", command}, {"raw", raw}, {"source", "pager"}}.dump();
}

AppModel session() {
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  return m;
}

}  // namespace

TEST(SlashLine, TokenAndArguments) {
  // Two spaces, a space-tab-space run and U+3000 each count as one gap, and the trailing space
  // vanishes, which leaves three words. U+3000 takes several bytes in UTF-8, so a split on ASCII
  // blanks alone would join "vs" and "MySQL".
  const auto s = slash_dispatch::parse_slash_line("/research  Postgres \t vs\u3000MySQL ");
  EXPECT_EQ(s.token, "/research");
  EXPECT_EQ(s.args, "Postgres vs MySQL");
  EXPECT_EQ(s.arg_words, 3u);
  // A lone slash is a token of its own and not an empty line; the echo test below shows it sent
  // with an empty command.
  const auto bare = slash_dispatch::parse_slash_line("/");
  EXPECT_EQ(bare.token, "/");
  EXPECT_EQ(bare.args, "");
  EXPECT_EQ(bare.arg_words, 0u);
}

// The forwarded words, their rewrites and what follows the send, while idle.
TEST(SlashDispatch, ForwardedWordsAndTheirRewrites) {
  // The row for /research is typed with runs of spaces, while the query inside this raw text has
  // single ones. The history still gets the line as typed.
  const std::string research_raw =
      "/goal Research: Postgres vs MySQL — gather claims with sources, cross-check, report verified only";
  // Neighbouring rows pin down the differences. "/delete Confirm" and "/purge-session y" both
  // become "/delete confirm", but one more word refuses the line. "/info verbose" loses its
  // argument on the way to /status, while "/status verbose" keeps it. "/HELP" keeps its case and
  // goes to the engine.
  struct Case {
    const char* line;
    // Empty for a refused line, whose reason then shows in the status and a system block.
    std::vector<std::string> sent;
    // An alias shows the bare word it stands for, as "/yolo" gives "always-approve…"; other words
    // keep their slash, as in "/skills…".
    const char* status;
    // True in exactly those rows that send something, since a refused line has no answer to wait
    // for.
    bool awaiting;
    const char* note;  // title of a system block added, or empty
  } cases[] = {
      {"/yolo", {cmd("always-approve", "/yolo")}, "always-approve…", true, ""},
      {"/always_approve now", {cmd("always-approve", "/always_approve now")}, "always-approve…", true, ""},
      {"/auto-approve x", {cmd("auto", "/auto-approve x")}, "auto…", true, ""},
      {"/privacy please", {cmd("privacy-settings", "/privacy-settings")}, "privacy…", true, ""},
      {"/import_claude", {cmd("resume", "/resume-claude")}, "resume-claude…", true, "── /import-claude ──"},
      {"/persona", {cmd("agents", "/agents")}, "agents…", true, "── /config-agents · /personas ──"},
      {"/research  Postgres   vs  MySQL", {cmd("goal", research_raw)}, "research…", true, ""},
      {"/deep-research", {}, "/deep-research · need query", false, "── /deep-research ──"},
      {"/delete Confirm", {cmd("delete", "/delete confirm")}, "delete…", true, ""},
      {"/purge-session y", {cmd("delete", "/delete confirm")}, "delete…", true, ""},
      {"/delete confirm please", {}, "/delete · need: /delete confirm", false, "── /delete ──"},
      {"/delete", {}, "/delete · need: /delete confirm", false, "── /delete ──"},
      {"/mcps list", {cmd("mcp", "/mcp list")}, "mcp…", true, ""},
      {"/info verbose", {cmd("status", "/status")}, "status…", true, ""},
      {"/status verbose", {cmd("status", "/status verbose")}, "status…", true, ""},
      {"/theme light", {cmd("theme", "/theme light")}, "theme…", true, ""},
      {"/sessions all", {cmd("sessions", "/sessions all")}, "sessions…", true, ""},
      {"/skills add x", {cmd("skills", "/skills add x")}, "/skills…", true, ""},
      {"/extension", {cmd("extensions", "/extension")}, "/extension…", true, ""},
      {"/plugins", {cmd("plugin", "/plugins")}, "/plugins…", true, ""},
      {"/HELP", {cmd("HELP", "/HELP")}, "/HELP…", true, ""},
      {"//model", {cmd("model", "//model")}, "//model…", true, ""},
      {"/rename Kiwi work", {cmd("rename", "/rename Kiwi work")}, "/rename…", true, ""},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    // A known starting text, so a path that forgets to set the status fails instead of passing on
    // a leftover.
    m.status = "before";
    EXPECT_EQ(run(m, c.line), c.sent) << c.line;
    EXPECT_EQ(m.status, c.status) << c.line;
    EXPECT_EQ(m.awaiting_slash, c.awaiting) << c.line;
    // Forwarded words wait for an answer without starting a turn, unlike the /compact group in the
    // next test.
    EXPECT_FALSE(m.running) << c.line;
    const bool noted = !std::string_view(c.note).empty();
    // An assertion and not an expectation, because blocks[0] is read next and must exist.
    ASSERT_EQ(m.blocks.size(), noted ? 1u : 0u) << c.line;
    if (noted) {
      EXPECT_EQ(m.blocks[0].kind, model::BlockKind::System);
      EXPECT_EQ(m.blocks[0].title, c.note);
    }
    // What went out, or was refused, comes back with ↑.
    EXPECT_EQ(m.prompt_history, std::vector<std::string>{c.line}) << c.line;
  }
  // The /delete note names the resume picker's keys as they are.
  AppModel m = session();
  run(m, "/delete");
  ASSERT_EQ(m.blocks.size(), 1u);
  EXPECT_NE(m.blocks[0].body.find("Resume list: press Delete then y on a Quorle row"), std::string::npos)
      << m.blocks[0].body;
}

// These lines leave a user block in the journal. Afterwards exactly one of running and
// awaiting_slash is set: /compact, the imagine commands and unknown words such as /foo start a
// turn, while /model and /resume only wait for an answer.
TEST(SlashDispatch, EchoedWordsStartATurnOrAreAwaited) {
  struct Case {
    const char* line;
    std::string sent;
    const char* status;
    bool running;
    bool awaiting;
  } cases[] = {
      {"/compact", cmd("compact", "/compact"), "Running /compact…", true, false},
      {"/foo bar", cmd("foo", "/foo bar"), "Running /foo…", true, false},
      {"/", cmd("", "/"), "Running /…", true, false},
      {"/model gpt", cmd("model", "/model gpt"), "/model…", false, true},
      {"/resume", cmd("resume", "/resume"), "/resume…", false, true},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    // Only /compact begins with the flag raised, so its expected false proves a clear; /model
    // begins with it down, so its true proves a set.
    m.awaiting_slash = std::string_view(c.line) == "/compact";  // the echo path clears it
    // An older block takes index 0, so the checks below show that the echo is appended and that
    // the selection moves to it.
    m.blocks.push_back(model::Block{});
    EXPECT_EQ(run(m, c.line), std::vector<std::string>{c.sent}) << c.line;
    EXPECT_EQ(m.status, c.status) << c.line;
    EXPECT_EQ(m.running, c.running) << c.line;
    EXPECT_EQ(m.awaiting_slash, c.awaiting) << c.line;
    // A lower bound, because a line that starts a turn may add more after its echo, as the imagine
    // case below does with its progress card.
    ASSERT_GE(m.blocks.size(), 2u) << c.line;
    const model::Block& echo = m.blocks[1];
    EXPECT_EQ(echo.id, "user-1") << c.line;
    EXPECT_EQ(echo.title, "❯ " + std::string(c.line));
    EXPECT_EQ(echo.body, c.line);
    EXPECT_EQ(echo.kind, model::BlockKind::User);
    EXPECT_EQ(echo.state, 2);
    EXPECT_FALSE(echo.collapsed);
    EXPECT_EQ(m.selected, 1u) << c.line;
    EXPECT_TRUE(m.follow_tail);
    EXPECT_EQ(m.prompt_history, std::vector<std::string>{c.line});
  }
  // The imagine commands start the turn clock and show the progress card.
  AppModel m = session();
  // The command name gets a hyphen, while raw and the echo keep the underscore as typed.
  EXPECT_EQ(run(m, "/imagine_video a cat"), std::vector<std::string>{cmd("imagine-video", "/imagine_video a cat")});
  EXPECT_EQ(m.status, "/imagine_video · generating…");
  EXPECT_TRUE(m.running);
  EXPECT_FALSE(m.awaiting_slash);
  EXPECT_TRUE(m.turn_started_at);
  ASSERT_EQ(m.blocks.size(), 2u);
  EXPECT_EQ(m.blocks[0].title, "❯ /imagine_video a cat");
  EXPECT_EQ(m.blocks[1].id, "__turn_progress__");
}

// During a turn a word is either refused with a "Busy" block, leaving the status alone, or sent at
// once without ending the turn. Of the sent ones here only /model is echoed.
TEST(SlashDispatch, WhileATurnRuns) {
  AppModel m = session();
  // The catalog entry is what separates /deploy, which is sent, from /unknown-word, which is
  // refused.
  m.slash_catalog = {{"deploy", "", "ink"}};
  m.running = true;
  m.status = "working";
  struct Case {
    const char* line;
    std::vector<std::string> sent;
    const char* status;
    // /rename and /deploy add no block, so their rows still find the echo of the /model row before
    // them. Reordering the rows breaks these titles.
    const char* block_title;  // the last block's title afterwards
  } cases[] = {
      {"/compact", {}, "working", "Busy · esc cancel, then /compact"},
      {"/imagine", {}, "working", "Busy · esc cancel, then /imagine"},
      {"/unknown-word x", {}, "working", "Busy · esc cancel, then /unknown-word"},
      {"/model gpt", {cmd("model", "/model gpt")}, "/model…", "❯ /model gpt"},
      {"/rename x", {cmd("rename", "/rename x")}, "/rename…", "❯ /model gpt"},
      {"/deploy now", {cmd("deploy", "/deploy now")}, "/deploy…", "❯ /model gpt"},
  };
  for (const auto& c : cases) {
    // Status and waiting flag are reset by hand because the model is shared: the answer /model
    // waits for never arrives, and its flag would carry over into /rename. The blocks are kept on
    // purpose.
    m.status = "working";
    m.awaiting_slash = false;
    EXPECT_EQ(run(m, c.line), c.sent) << c.line;
    EXPECT_EQ(m.status, c.status) << c.line;
    ASSERT_FALSE(m.blocks.empty());
    EXPECT_EQ(m.blocks.back().title, c.block_title) << c.line;
    EXPECT_TRUE(m.running);
  }
}

// Only a list the user asked for may take them from the session to the
// resume picker; every word that asks for one marks the request.
TEST(SlashDispatch, ResumeWordsMarkTheirListAsRequested) {
  const struct {
    const char* line;
    bool requested;
  } cases[] = {
      {"/resume", true},        {"/resume all", true}, {"/resume-codex", true}, {"/resume-claude", true},
      {"/import-claude", true}, {"/model gpt", false}, {"/continue", false},    {"/sessions all", false},
  };
  for (const auto& c : cases) {
    AppModel m = session();
    ASSERT_EQ(run(m, c.line).size(), 1u) << c.line;
    EXPECT_EQ(m.resume_list_requested, c.requested) << c.line;
    // Plays the engine's reply. The same one-session list reaches every row, so only the request
    // mark can decide whether the screen changes.
    m.apply_a2p("resume.list", {{"sessions", {{{"id", "a"}}}}});
    EXPECT_EQ(m.screen, c.requested ? Screen::ResumePicker : Screen::Session) << c.line;
  }
}

TEST(SlashDispatch, ClearAndNewResetTheSession) {
  // /new is sent as a plain /clear, while /clear keeps its argument in raw. The command is the
  // same but the status differs.
  for (const auto& [line, raw, status] : {std::tuple{"/new", "/clear", "new session…"},
                                          std::tuple{"/clear now", "/clear now", "journal cleared · new session…"}}) {
    AppModel m = session();
    m.blocks.push_back(model::Block{});
    m.session_id = "s-1";
    // All fields checked below start away from their reset values. A running turn does not hold
    // the command back either, unlike /compact in WhileATurnRuns.
    m.running = true;
    m.awaiting_slash = true;
    EXPECT_EQ(run(m, line), std::vector<std::string>{cmd("clear", raw)}) << line;
    EXPECT_TRUE(m.blocks.empty());
    EXPECT_EQ(m.session_id, "");
    EXPECT_FALSE(m.running);
    EXPECT_FALSE(m.awaiting_slash);
    EXPECT_EQ(m.status, status);
  }
}

TEST(SlashDispatch, PagerWordsMatchExactly) {
  AppModel m = session();
  EXPECT_TRUE(run(m, "/help").empty());
  EXPECT_EQ(m.status, "help");
  // This has to come before the next lines, because words forwarded to the engine do enter the
  // history.
  EXPECT_TRUE(m.prompt_history.empty());  // the pager's own words stay out of the history
  // Another case or a second slash is enough to miss the pager's own word, and the line goes to
  // the engine unchanged.
  EXPECT_EQ(run(m, "/Help"), std::vector<std::string>{cmd("Help", "/Help")});
  EXPECT_EQ(run(m, "//help"), std::vector<std::string>{cmd("help", "//help")});
  // "/sessions" alone is the dashboard's word, with words the engine's.
  EXPECT_TRUE(run(m, "/sessions").empty());
  EXPECT_EQ(run(m, "/sessions x"), std::vector<std::string>{cmd("sessions", "/sessions x")});
}

TEST(SlashDispatch, SubmissionClearsTheDraftBeforeTheCommandRuns) {
  AppModel m = session();
  // Gives the reverse search something to find; its match ends up in the input.
  m.push_prompt_history("fix the kiwi parser");
  // The blanks around the word must not keep it from being recognised.
  m.set_input_full("  /history  ");
  {
    // Declared before cap, and so destroyed after it, because the capture's destructor still
    // appends to it.
    std::vector<nlohmann::json> sent;
    P2aCapture cap(sent);
    prompt_send::submit_prompt(m);
  }
  // The reverse search opened over an empty draft and stays open.
  EXPECT_EQ(m.input, "fix the kiwi parser");
  // If the draft were cleared after the command ran, it would wipe the match that the search had
  // just put into the input.
  ASSERT_TRUE(m.history_search_query);
  EXPECT_EQ(m.status, "history · type to refine · Ctrl+R again older · Esc");
}
