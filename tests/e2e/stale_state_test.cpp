// Nothing stale stays on screen, checked in a real terminal: an answered
// request, the size rule's minimal chrome, the engine's presence, the sticky
// header, a queued prompt and a pinned turn all show what is true now.

#include <nlohmann/json.hpp>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class StaleState : public TuiTest {};

bool shows_none(const std::string& screen, std::initializer_list<const char*> texts) {
  for (const char* t : texts)
    if (screen.find(t) != std::string::npos) return false;
  return true;
}

// Typed, then sent by its own Enter: one write would read as a paste.
void type_line(const Session& s, const std::string& line) {
  s.keys("-l " + shell_quote(line));
  ASSERT_TRUE(s.wait_screen(line)) << s.screen();
  s.keys("Enter");
}

void quit(Session& s) {
  s.quit();
  s.expect_terminal_restored();
}

}  // namespace

// The engine never settles the request: once y answered it, the chrome's
// pending line goes, and the request's block stops offering keys.
TEST_F(StaleState, AnAnsweredRequestLeavesNothingPending) {
  Session s(greeted() +
                ev("permission.request", {{"requestId", "perm-1"},
                                          {"tool", "Bash"},
                                          {"summary", "Run the test suite"},
                                          {"input", {{"command", "npm test"}}}}) +
                "@sleep 600000\n",
            "--session", 100, 30);
  ASSERT_TRUE(s.wait_screen("┌ permission")) << s.screen();
  s.tmux("resize-window -x 110 -y 32");
  ASSERT_TRUE(s.wait_screen("⚠ Request waiting · Tab to answer")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("⚠ Permission pending · y/a/n")) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait_screen("Permission · Bash · allowed once")) << s.screen();
  EXPECT_TRUE(s.wait([&] {
    return shows_none(s.screen(), {"Permission pending", "[y] allow once", "requestId=", "┌ permission"});
  })) << s.screen();
  quit(s);
}

// Minimal chrome switched on by a tiny terminal goes again when it grows:
// the key-hint footer is back and the size message is gone.
TEST_F(StaleState, GrowingBackBringsTheFooterBack) {
  Session s(greeted() + "@sleep 600000\n", "--session");
  ASSERT_TRUE(s.wait_screen("Shift+Tab:mode")) << s.screen();
  s.tmux("resize-window -x 40 -y 12");
  ASSERT_TRUE(s.wait_screen("auto-minimal")) << s.screen();
  s.tmux("resize-window -x 200 -y 60");
  EXPECT_TRUE(s.wait([&] {
    const std::string sc = s.screen();
    return sc.find("Shift+Tab:mode") != std::string::npos && sc.find("auto-minimal") == std::string::npos;
  })) << s.screen();
  quit(s);
}

// Minimal chrome the user asked for stays when the terminal grows, until
// /fullscreen brings the footer back.
TEST_F(StaleState, FullscreenBringsTheFooterBack) {
  Session s(greeted() + "@sleep 600000\n", "--session --minimal", 100, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.tmux("resize-window -x 120 -y 40");
  ASSERT_TRUE(s.wait([&] { return rows_of(s.screen()).size() == 40; })) << s.screen();
  // The key-hint footer is the last row; every layout's names Shift+Tab.
  const auto footer = [&] { return rows_of(s.screen()).back().find("Shift+Tab") != std::string::npos; };
  EXPECT_FALSE(footer()) << s.screen();
  type_line(s, "/fullscreen");
  EXPECT_TRUE(s.wait(footer)) << s.screen();
  quit(s);
}

// Before any engine writes, the header waits and claims nothing is ready.
TEST_F(StaleState, NothingIsReadyWhileTheEngineIsAwaited) {
  Session s("@sleep 60000\n", "--session");
  ASSERT_TRUE(s.wait_screen("等待引擎连接…")) << s.screen();
  const std::string header = rows_of(s.screen()).at(0);
  EXPECT_EQ(header.find("ready"), std::string::npos) << header;
  quit(s);
}

// An engine that streams without "hello" is there all the same: long after
// the grace the pager would give a silent one, nothing says it is missing.
TEST_F(StaleState, AnEngineThatNeverGreetsIsStillThere) {
  Session s(ev("ui.locale", {{"locale", "en-US"}}) + ev("user.message", {{"blockId", "u1"}, {"text", "hi there"}}) +
                ev("assistant.final", {{"blockId", "a1"}, {"text", "an answer without a greeting"}}) + "@sleep 7000\n" +
                ev("system.notice", {{"text", "seven seconds later"}, {"level", "info"}, {"journal", true}}) +
                "@sleep 600000\n",
            "--session");
  ASSERT_TRUE(s.wait_screen("an answer without a greeting")) << s.screen();
  ASSERT_TRUE(s.wait_screen("seven seconds later")) << s.screen();
  EXPECT_TRUE(shows_none(s.screen(), {"no engine connected", "waiting for the engine"})) << s.screen();
  quit(s);
}

// While a turn runs, the sticky header names the prompt of the turn at the
// top of the view, not the newest one.
TEST_F(StaleState, TheStickyHeaderNamesTheTurnInView) {
  std::string script = greeted();
  for (int i = 1; i <= 3; ++i) {
    std::string answer;
    for (int k = 1; k <= 15; ++k)
      answer += "answer " + std::to_string(i) + " paragraph " + std::to_string(k) + (k < 15 ? "\n\n" : "");
    script +=
        ev("user.message", {{"blockId", "u" + std::to_string(i)}, {"text", "question number " + std::to_string(i)}});
    script += ev("agent.running", nlohmann::json::object());
    script +=
        ev(i < 3 ? "assistant.final" : "assistant.delta", {{"blockId", "a" + std::to_string(i)}, {"text", answer}});
    if (i < 3) script += ev("agent.idle", nlohmann::json::object());
  }
  Session s(script + "@sleep 600000\n", "--session");
  ASSERT_TRUE(s.wait_screen("answer 3 paragraph 15")) << s.screen();
  bool reached = false;
  for (int page = 0; page < 12 && !reached; ++page) {
    s.keys("PPage");
    reached = s.wait_screen("answer 2 paragraph 3", 2s);
  }
  ASSERT_TRUE(reached) << s.screen();
  const std::string sc = s.screen();
  const auto named = row_of(sc, "❯ question number", 1);
  ASSERT_TRUE(named) << sc;
  EXPECT_NE(rows_of(sc)[*named].find("question number 2"), std::string::npos) << sc;
  EXPECT_LT(*named, *row_of(sc, "answer 2 paragraph")) << sc;
  quit(s);
}

// A prompt sent while a turn runs waits below the rest of that turn, and the
// turn keeps its own name in the responding strip.
TEST_F(StaleState, AQueuedPromptWaitsBelowTheRunningTurn) {
  Session s(greeted() + "@wait session.prompt\n" + ev("agent.running", nlohmann::json::object()) +
                ev("assistant.delta", {{"blockId", "a1"}, {"text", "working on the first part"}}) +
                "@wait session.prompt\n" +
                ev("tool.start", {{"blockId", "t1"}, {"tool", "Bash"}, {"displayName", "Bash"}, {"lead", "(make)"}}) +
                ev("tool.end", {{"blockId", "t1"}, {"ok", true}, {"summary", "make · built"}}) +
                ev("assistant.final", {{"blockId", "a2"}, {"text", "the rest of the first turn"}}) + "@sleep 600000\n",
            "--session", 80, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  type_line(s, "first question");
  ASSERT_TRUE(s.wait_screen("working on the first part")) << s.screen();
  type_line(s, "follow up please");
  ASSERT_TRUE(s.wait_screen("the rest of the first turn")) << s.screen();
  const std::string sc = s.screen();
  // Below the header, whose toast may name the queued prompt.
  const auto queued = row_of(sc, "follow up please", 1);
  const auto rest = row_of(sc, "the rest of the first turn");
  const auto tool = row_of(sc, "Run make");
  ASSERT_TRUE(queued && rest && tool) << sc;
  EXPECT_GT(*queued, *rest) << sc;
  EXPECT_GT(*queued, *tool) << sc;
  EXPECT_EQ(row_of(sc, "follow up please…"), std::nullopt) << "the strip names the running turn\n" << sc;
  quit(s);
}

// The page flip pins the newest prompt to the top: the turn above it is out
// of sight, and the view says so.
TEST_F(StaleState, APinnedTurnSaysEarlierTurnsAreAbove) {
  std::string script = greeted();
  for (int i = 1; i <= 2; ++i)
    script +=
        "@wait session.prompt\n" + ev("agent.running", nlohmann::json::object()) +
        ev("assistant.final", {{"blockId", "a" + std::to_string(i)}, {"text", "short answer " + std::to_string(i)}}) +
        ev("agent.idle", nlohmann::json::object());
  Session s(script + "@sleep 600000\n", "--session", 80, 30);
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  type_line(s, "first question");
  ASSERT_TRUE(s.wait_screen("short answer 1")) << s.screen();
  type_line(s, "second question");
  ASSERT_TRUE(s.wait_screen("short answer 2")) << s.screen();
  ASSERT_EQ(s.screen().find("short answer 1"), std::string::npos) << s.screen();
  EXPECT_TRUE(s.wait_screen("more above")) << s.screen();
  quit(s);
}
