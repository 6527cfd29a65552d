// What the screen says must be true, checked in a real terminal: the
// engine's presence, finished tools, expanded output and search hits, the
// scrollbar, colour levels, highlighted code and the wheel.

#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class ScreenTruth : public TuiTest {};

// The double press goes in one write: two writes can be a second apart on a
// loaded machine.
void quit(Session& s) {
  s.keys("C-q C-q");
  s.expect_terminal_restored();
}

std::string numbered_lines(int n, const std::string& word, int special, const std::string& special_text) {
  std::string body;
  for (int i = 1; i <= n; ++i) body += (i == special ? special_text : word + " " + std::to_string(i)) + "\n";
  return body;
}

// The SGR parameter lists the pager wrote ("1;38;5;244", ...).
std::vector<std::string> sgr_params(const std::string& raw) {
  static const std::regex sgr("\x1b\\[([0-9;:]*)m");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), sgr); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

bool sets_a_colour(const std::string& params) {
  std::istringstream in(params);
  for (std::string tok; std::getline(in, tok, ';');) {
    if (tok.empty()) continue;
    const int v = std::atoi(tok.c_str());
    if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) || (v >= 100 && v <= 107)) return true;
  }
  return false;
}

}  // namespace

// Without "hello" the pager says it waits, then that no engine is there; a
// prompt sent meanwhile does not spin "Waiting for response…" for ever.
TEST_F(ScreenTruth, WithoutAnEngineNothingSaysReady) {
  Session s("@sleep 60000\n", "--session");
  ASSERT_TRUE(s.wait_screen("等待引擎连接…")) << s.screen();
  s.keys("hi Enter");
  ASSERT_TRUE(s.wait_screen("未连接引擎", 20s)) << s.screen();
  EXPECT_TRUE(s.wait([&] {
    const std::string sc = s.screen();
    return sc.find("等待模型") == std::string::npos && sc.find("Waiting for response") == std::string::npos;
  }))
      << s.screen();
  quit(s);
}

// An engine that leaves mid-answer: the journal says so, and nothing keeps
// thinking or counting.
TEST_F(ScreenTruth, AnEngineLeavingMidAnswerIsToldInTheJournal) {
  Session s(greeted() + ev("agent.running", nlohmann::json::object()) +
                ev("thinking.delta", {{"blockId", "th-1"}, {"text", "pondering"}}) +
                ev("assistant.delta", {{"blockId", "as-1"}, {"text", "The first half of the answer"}}) +
                "@sleep 300\n@close\n",
            "--session");
  ASSERT_TRUE(s.wait_screen("the answer above was interrupted", 15s)) << s.screen();
  const std::string first = s.screen();
  EXPECT_EQ(first.find("Thinking…"), std::string::npos) << first;
  EXPECT_EQ(first.find("[stop]"), std::string::npos) << first;
  EXPECT_NE(first.find("engine exited"), std::string::npos) << first;
  quit(s);
}

// A finished run states its result, a failed one says "failed", and the
// live progress ("6/9", "compiling") is gone.
TEST_F(ScreenTruth, FinishedToolsShowTheirResult) {
  Session s(greeted() + ev("tool.start", {{"blockId", "t1"}, {"tool", "Bash"}, {"displayName", "Bash"},
                                          {"lead", "(pytest -q)"}}) +
                ev("tool.progress", {{"blockId", "t1"}, {"tool", "Bash"}, {"summary", "Bash(pytest -q) · 6/9"}}) +
                ev("tool.end", {{"blockId", "t1"}, {"ok", true}, {"summary", "pytest -q · 9 passed · 2.4s"}}) +
                ev("tool.start", {{"blockId", "t2"}, {"tool", "Bash"}, {"displayName", "Bash"}, {"lead", "(make)"}}) +
                ev("tool.progress", {{"blockId", "t2"}, {"tool", "Bash"}, {"summary", "Bash(make) · compiling"}}) +
                ev("tool.end", {{"blockId", "t2"}, {"ok", false}, {"summary", "Exit code 2"}}) +
                ev("agent.idle", nlohmann::json::object()),
            "--session", 100, 24);
  ASSERT_TRUE(s.wait_screen("Run make · failed · Exit code 2")) << s.screen();
  const std::string sc = s.screen();
  EXPECT_NE(sc.find("Run pytest -q · 9 passed · 2.4s"), std::string::npos) << sc;
  EXPECT_EQ(sc.find("6/9"), std::string::npos) << sc;
  EXPECT_EQ(sc.find("compiling"), std::string::npos) << sc;
  quit(s);
}

// A folded Read says how long its output is; searching for a word deep in
// it opens the output, scrolls that row into view and marks the match.
TEST_F(ScreenTruth, SearchShowsTheMatchingRowOfFoldedOutput) {
  Session s(greeted() +
                ev("tool.start", {{"blockId", "r1"}, {"tool", "Read"}, {"displayName", "Read"}, {"lead", "src/app.cpp"}}) +
                ev("tool.end", {{"blockId", "r1"},
                                {"ok", true},
                                {"summary", "Read src/app.cpp · 40 lines"},
                                {"detail", numbered_lines(40, "line", 33, "int needle_marker = 1;")}}) +
                ev("agent.idle", nlohmann::json::object()),
            "--session");
  ASSERT_TRUE(s.wait_screen("40 lines ›")) << s.screen();
  EXPECT_EQ(s.screen().find("needle_marker"), std::string::npos) << s.screen();
  s.keys("C-f");
  s.keys("needle_marker");
  ASSERT_TRUE(s.wait_screen("int needle_marker = 1;")) << s.screen();
  // The styled capture has the same rows; colours split the text within one.
  const auto row = row_of(s.screen(), "int needle_marker = 1;");
  const auto rows = rows_of(s.styled_screen());
  ASSERT_TRUE(row && *row < rows.size());
  // Reverse video (SGR 7) marks the match.
  EXPECT_TRUE(std::regex_search(rows[*row], std::regex("\x1b\\[([0-9;]*;)?7[;m]"))) << rows[*row];
  quit(s);
}

// The page-flip pin shows the top of the turn: the thumb sits at the top and
// a marker says the rest lies below.
TEST_F(ScreenTruth, ScrollbarAndMarkerTellWhereTheViewIs) {
  Session s(greeted() + "@wait session.prompt\n" + ev("agent.running", nlohmann::json::object()) +
                ev("assistant.final", {{"blockId", "a1"}, {"text", numbered_lines(60, "answer row", 0, "")}}),
            "--session");
  ASSERT_TRUE(s.wait_screen("Build anything") || s.wait_screen("❯")) << s.screen();
  s.keys("go Enter");
  ASSERT_TRUE(s.wait_screen("more below")) << s.screen();
  const auto rows = rows_of(s.screen());
  std::optional<std::size_t> thumb;
  for (std::size_t i = 0; i < rows.size() && !thumb; ++i)
    if (rows[i].find("▐") != std::string::npos) thumb = i;
  ASSERT_TRUE(thumb) << s.screen();
  const auto answer = row_of(s.screen(), "answer row 1");
  ASSERT_TRUE(answer) << s.screen();
  EXPECT_LE(*thumb, *answer + 1) << s.screen();
  quit(s);
}

// NO_COLOR writes no colour at all; at 256 colours nothing is sent as 24-bit.
TEST_F(ScreenTruth, ColourLevelsHoldForEveryCell) {
  const std::string script =
      greeted() + ev("route.status", {{"ctxUsed", 12000}, {"ctxWindow", 200000}, {"model", "m1"}}) +
      ev("tool.start", {{"blockId", "w1"}, {"tool", "Write"}, {"displayName", "Write"}, {"lead", "a.py"}}) +
      ev("tool.end", {{"blockId", "w1"}, {"ok", true}, {"summary", "Write a.py · +2"}, {"detail", "def f():\n    return 1\n"}}) +
      ev("assistant.final", {{"blockId", "a1"}, {"text", "Done: `f` returns **1**."}}) + ev("agent.idle", nlohmann::json::object());
  {
    Session s(script, "--session", 80, 24, "-u QUORLE_COLOR -u COLORTERM NO_COLOR=1");
    ASSERT_TRUE(s.wait_screen("returns")) << s.screen();
    quit(s);
    for (const std::string& p : sgr_params(s.file("raw"))) EXPECT_FALSE(sets_a_colour(p)) << p;
  }
  {
    Session s(script, "--session", 80, 24, "-u NO_COLOR -u COLORTERM QUORLE_COLOR=256");
    ASSERT_TRUE(s.wait_screen("returns")) << s.screen();
    quit(s);
    const std::string raw = s.file("raw");
    EXPECT_EQ(raw.find("38;2;"), std::string::npos);
    EXPECT_EQ(raw.find("48;2;"), std::string::npos);
  }
}

// A written Python file is shown highlighted: its code line carries more
// than one colour.
TEST_F(ScreenTruth, WrittenCodeIsHighlighted) {
  Session s(greeted() +
                ev("tool.start", {{"blockId", "w1"}, {"tool", "Write"}, {"displayName", "Write"}, {"lead", "tests/test_items.py"}}) +
                ev("tool.end", {{"blockId", "w1"},
                                {"ok", true},
                                {"summary", "Write tests/test_items.py · +3"},
                                {"detail", "def test_create_item():\n    r = client.post(\"/items\")\n    assert r.status_code == 200\n"}}) +
                ev("agent.idle", nlohmann::json::object()),
            "--session", 80, 24, "-u NO_COLOR QUORLE_COLOR=256");
  ASSERT_TRUE(s.wait_screen("def test_create_item")) << s.screen();
  const auto rows = rows_of(s.styled_screen());
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [](const std::string& r) { return r.find("test_create_item") != std::string::npos; });
  ASSERT_NE(at, rows.end());
  std::set<std::string> colours;
  static const std::regex fg("38;5;([0-9]+)");
  for (auto it = std::sregex_iterator(at->begin(), at->end(), fg); it != std::sregex_iterator(); ++it)
    colours.insert((*it)[1]);
  EXPECT_GE(colours.size(), 2u) << *at;
  quit(s);
}

// In tmux one wheel notch is one event: it scrolls at least a line.
TEST_F(ScreenTruth, OneWheelNotchScrollsInTmux) {
  std::string script = greeted() + "@delay 5\n";
  for (int i = 1; i <= 60; ++i)
    script += ev("system.notice", {{"text", "note number " + std::to_string(i)}, {"journal", true}});
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("note number 60")) << s.screen();
  const auto before = row_of(s.screen(), "note number 55");
  ASSERT_TRUE(before) << s.screen();
  s.bytes("1b 5b 3c 36 34 3b 31 31 3b 36 4d");  // ESC [ < 64 ; 11 ; 6 M: one notch up
  EXPECT_TRUE(s.wait([&] {
    const auto now = row_of(s.screen(), "note number 55");
    return now && *now > *before;
  }))
      << s.screen();
  quit(s);
}

namespace {

// The density a user inside tmux gets by default (the nested terminal turns
// the compact view on), and the plain view.
class ScreenTruthDensity : public TuiTest, public ::testing::WithParamInterface<const char*> {};

// One turn that runs `command` to `end` (a "tool.end" payload) and ends ok or failed.
std::string turn(const std::string& command, nlohmann::json end, bool ok) {
  end["blockId"] = "t1";
  return greeted() + ev("user.message", {{"promptId", "p1"}, {"text", "go"}}) +
         ev("agent.running", nlohmann::json::object()) +
         ev("tool.start",
            {{"blockId", "t1"}, {"tool", "Bash"}, {"displayName", "Bash"}, {"lead", "(" + command + ")"}}) +
         ev("tool.end", end) + ev("assistant.final", {{"text", ok ? "All done." : "The build failed."}}) +
         ev("outcome.turn", {{"ok", ok}}) + ev("agent.idle", nlohmann::json::object());
}

}  // namespace

// A failed command stays in the journal with its error after the turn
// failed; ↑ from the answer reaches it and y copies its output.
TEST_P(ScreenTruthDensity, AFailedCommandAndItsOutputStayInView) {
  const std::string output = "src/a.c:3:1: error: expected ';' before '}' token\nmake: *** [a.o] Error 1";
  Session s(turn("make", {{"ok", false}, {"summary", "Exit code 2 · make failed"}, {"detail", output}}, false),
            "--session", 80, 24, GetParam());
  ASSERT_TRUE(s.wait_screen("Run /doctor")) << s.screen();
  ASSERT_TRUE(s.wait_screen("● Run make · Exit code 2 · make failed")) << s.screen();
  EXPECT_NE(s.screen().find("error: expected ';' before '}' token"), std::string::npos) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback")) << s.screen();
  s.keys("Up Up y");
  EXPECT_TRUE(s.wait([&] { return s.file("home/.quorle/last-copy.txt") == output; })) << s.screen();
  quit(s);
}

// A command's long output folds under its row with a chip; → unfolds it, y
// copies all of it and Enter views it in the block viewer.
TEST_P(ScreenTruthDensity, LongOutputUnfoldsIsCopiedAndViewedWhole) {
  std::string output;
  for (int i = 1; i <= 30; ++i) output += "line-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  Session s(turn("seq 1 30", {{"ok", true}, {"summary", "30 lines"}, {"detail", output}}, true), "--session", 80, 24,
            GetParam());
  ASSERT_TRUE(s.wait_screen("◆ Run seq 1 30 · 30 lines ›")) << s.screen();
  EXPECT_EQ(s.screen().find("line-01"), std::string::npos) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("scrollback")) << s.screen();
  s.keys("Up Right");
  ASSERT_TRUE(s.wait_screen("line-01")) << s.screen();
  s.keys("y");
  EXPECT_TRUE(s.wait([&] { return s.file("home/.quorle/last-copy.txt") == output; })) << s.screen();
  s.keys("Enter");
  ASSERT_TRUE(s.wait_screen("· styled")) << s.screen();  // the block viewer
  EXPECT_NE(s.screen().find("line-02"), std::string::npos) << s.screen();
  s.keys("Escape");
  quit(s);
}

INSTANTIATE_TEST_SUITE_P(Densities, ScreenTruthDensity,
                         ::testing::Values("TMUX=\"$PWD/sock,1,0\"", "QUORLE_PAGER_COMPACT=0"));
