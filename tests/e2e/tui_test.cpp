// The full-screen pager in a real terminal: tmux runs the scripted engine,
// which starts the pager on inherited pipes and records what it sends. Each
// test has its own tmux server, a temporary HOME and TMUX unset for the
// child. Skipped where tmux is missing.

#include <clocale>
#include <cwchar>

#include "base/utf8.hpp"
#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

class Tui : public TuiTest {};

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The engine greets, then starts a turn that runs until the test ends.
std::string running_turn() {
  return std::string(HELLO_LINE) +
         "\n@wait ui.ready\n"
         R"({"v":"ui/v1","dir":"a2p","type":"agent.running","payload":{"label":"long job"}})"
         "\n";
}

}  // namespace

TEST_F(Tui, SessionStartGreetsAndQuitSaysGoodbyeLast) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  EXPECT_NE(s.screen().find("写点什么"), std::string::npos);  // the empty dock's placeholder
  s.keys("C-q");
  ASSERT_TRUE(s.wait_screen("Ctrl+Q again to quit")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.file("status"), "0\n");
  const auto lines = s.p2a();
  ASSERT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.quit"}));
  for (const auto& j : lines) {
    EXPECT_EQ(j["v"], "ui/v1");
    EXPECT_EQ(j["dir"], "p2a");
    EXPECT_TRUE(j["ts"].is_string());
  }
  EXPECT_EQ(lines[0]["payload"]["role"], "pager");
  EXPECT_EQ(lines[0]["payload"]["caps"].size(), 10u);
  EXPECT_EQ(lines[2]["payload"], nlohmann::json::object());
}

TEST_F(Tui, HomeStartAsksForTheResumeList) {
  Session s(std::string(HELLO_LINE) + "\n", "");
  ASSERT_TRUE(s.wait([&] { return s.p2a_types().size() >= 3; })) << s.screen();
  EXPECT_EQ(s.p2a_types(), (std::vector<std::string>{"hello", "ui.ready", "ui.action"}));
  EXPECT_EQ(s.p2a()[2]["payload"], (nlohmann::json{{"action", "resume"}}));
  EXPECT_TRUE(s.wait_screen("新建会话")) << s.screen();
  s.keys("C-c C-c");
  s.expect_terminal_restored();
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

TEST_F(Tui, ResizeRunsTheAutoCompactRule) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.tmux("resize-window -x 100 -y 12");
  EXPECT_TRUE(s.wait_screen("auto-minimal · short terminal (<16 rows)")) << s.screen();
  EXPECT_NE(s.screen().find("写点什么"), std::string::npos);  // the dock stays
  s.tmux("resize-window -x 30 -y 10");
  ASSERT_TRUE(s.wait_screen("╭")) << s.screen();  // a frame even at 30 x 10
  // Growing again switches back what the rule switched on: the footer returns.
  s.tmux("resize-window -x 100 -y 30");
  EXPECT_TRUE(s.wait([&] { return rows_of(s.screen()).size() == 30; })) << s.screen();
  EXPECT_TRUE(s.wait([&] { return contains(rows_of(s.screen()).back(), "Shift+Tab"); })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Tui, JournalFillsWhileTheEngineStreamsAndScrolls) {
  const std::string script = std::string(HELLO_LINE) +
                             "\n@wait ui.ready\n@delay 5\n"
                             "@repeat 60 {\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"system.notice\","
                             "\"payload\":{\"text\":\"note number {n}\",\"journal\":true}}\n";
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("note number 60")) << s.screen();
  EXPECT_EQ(s.screen().find("note number 1\n"), std::string::npos);
  s.keys("PageUp");
  ASSERT_TRUE(s.wait_screen("lines from tail")) << s.screen();
  EXPECT_EQ(s.screen().find("note number 60"), std::string::npos);
  s.keys("PageDown");
  ASSERT_TRUE(s.wait_screen("live tail")) << s.screen();
  EXPECT_NE(s.screen().find("note number 60"), std::string::npos);
  // Three wheel notches up (SGR mouse reports), then the follow-tail state
  // is gone and the newest note has left the view.
  const std::string wheel_up = "1b 5b 3c 36 34 3b 31 30 3b 35 4d";  // ESC [ < 64 ; 10 ; 5 M
  s.bytes(wheel_up + " " + wheel_up + " " + wheel_up);
  EXPECT_TRUE(s.wait([&] { return s.screen().find("note number 60") == std::string::npos; })) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Tui, ClickOnTheStopChipCancelsTheTurn) {
  Session s(running_turn(), "--session");
  ASSERT_TRUE(s.wait_screen("[stop]")) << s.screen();
  // Find the chip on screen and press and release the left button on it.
  const std::string screen = s.screen();
  const auto at = screen.find("[stop]");
  const auto line_start = screen.rfind('\n', at) == std::string::npos ? 0 : screen.rfind('\n', at) + 1;
  const std::size_t row = static_cast<std::size_t>(std::count(screen.begin(), screen.begin() + at, '\n'));
  std::size_t col = 0;  // cells before the chip: every character there is one cell wide
  for (std::size_t i = line_start; i < at; ++i) col += (static_cast<unsigned char>(screen[i]) & 0xc0) != 0x80;
  std::string hex;
  for (char c : "\x1b[<0;" + std::to_string(col + 2) + ";" + std::to_string(row + 1) + "M\x1b[<0;" +
                    std::to_string(col + 2) + ";" + std::to_string(row + 1) + "m") {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(c));
    hex += buf;
  }
  s.bytes(hex);
  ASSERT_TRUE(s.wait_screen("cancelled · [stop]")) << s.screen();
  const auto types = s.p2a_types();
  ASSERT_NE(std::find(types.begin(), types.end(), "session.cancel"), types.end());
  for (const auto& j : s.p2a()) {
    if (j["type"] == "session.cancel") {
      EXPECT_EQ(j["payload"], (nlohmann::json{{"reason", "strip_stop"}}));
    }
  }
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Tui, AgentLeavingKeepsThePagerUsable) {
  Session s(std::string(HELLO_LINE) + "\n@sleep 200\n@close\n", "--session");
  // The header and the journal say the engine exited (default locale).
  ASSERT_TRUE(s.wait_screen("引擎已退出")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

TEST_F(Tui, SignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGSEGV}) {
    Session s(std::string(HELLO_LINE) + "\n", "--session");
    ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
    ASSERT_GT(s.pager_pid(), 0);
    ::kill(s.pager_pid(), sig);
    s.expect_terminal_restored();
    EXPECT_NE(s.file("status"), "0\n") << sig;
  }
}

TEST_F(Tui, HeaderAndFooterFrameTheIdleSession) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  const auto rows = rows_of(s.screen());
  ASSERT_EQ(rows.size(), 24u) << s.screen();
  // The header: the project on the left, the dashboard chip and the status on the right.
  EXPECT_TRUE(rows[0].starts_with(" Quorle ")) << rows[0];
  EXPECT_TRUE(contains(rows[0], "■ › | connected · scripted")) << rows[0];
  // The footer under the dock names the keys of an idle prompt.
  EXPECT_TRUE(contains(rows[22], "╰")) << s.screen();
  EXPECT_TRUE(contains(rows[23], "Shift+Tab:")) << rows[23];
  EXPECT_TRUE(contains(rows[23], "Ctrl+X:")) << rows[23];
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Tui, RespondingStripShowsWhileTheEngineStreamsAndLeavesAfter) {
  const std::string script =
      std::string(HELLO_LINE) +
      "\n@wait ui.ready\n"
      R"({"v":"ui/v1","dir":"a2p","type":"agent.running","payload":{"label":"long job"}})"
      "\n"
      R"({"v":"ui/v1","dir":"a2p","type":"assistant.delta","payload":{"blockId":"a1","text":"Reading the handler"}})"
      "\n@file idle\n"
      R"({"v":"ui/v1","dir":"a2p","type":"agent.idle","payload":{}})"
      "\n";
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("[stop]")) << s.screen();
  auto rows = rows_of(s.screen());
  ASSERT_EQ(rows.size(), 24u) << s.screen();
  // The strip sits right above the dock, whose top border says how to interrupt;
  // the footer switches to the keys of a running turn.
  std::size_t strip = 0;
  while (strip < rows.size() && !contains(rows[strip], "[stop]")) ++strip;
  ASSERT_LT(strip + 1, rows.size());
  EXPECT_TRUE(rows[strip + 1].starts_with("╭ Esc/Ctrl+C")) << s.screen();
  EXPECT_TRUE(contains(rows[23], "Ctrl+C:")) << rows[23];
  EXPECT_TRUE(s.wait_screen("Reading the handler")) << s.screen();
  s.touch("idle");
  // The turn ends: the strip goes and the idle hints come back.
  ASSERT_TRUE(s.wait([&] { return !contains(s.screen(), "[stop]"); })) << s.screen();
  rows = rows_of(s.screen());
  EXPECT_TRUE(contains(rows[23], "Shift+Tab:")) << s.screen();
  EXPECT_FALSE(contains(s.screen(), "Esc/Ctrl+C")) << s.screen();
  s.quit();
  s.expect_terminal_restored();
}

TEST_F(Tui, TheWindowTitleComesBackOnEveryWayOut) {
  for (int sig : {0, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Session s(running_turn(), "--session");
    ASSERT_TRUE(s.wait_screen("[stop]")) << s.screen();
    ASSERT_TRUE(s.wait([&] { return s.title() != std::string(kShellTitle) + "\n"; })) << s.title();
    if (sig == 0) {
      s.quit();
    } else {
      ASSERT_GT(s.pager_pid(), 0);
      ::kill(s.pager_pid(), sig);
    }
    s.expect_terminal_restored();
    EXPECT_EQ(s.title(), std::string(kShellTitle) + "\n");
  }
}

// A model name with a bidi override and isolate, far longer than a tab:
// the title drops them, ends in an ellipsis within its bound, and is
// written once while it stays the same however many frames are drawn.
TEST_F(Tui, TheWindowTitleIsCleanedBoundedAndWrittenOnce) {
  // Bidi overrides and isolates, joiners, the emoji selector, the zero-width
  // space, the word joiner and the byte-order mark: none reaches the title.
  const char* const hidden[] = {"\u202e", "\u2066", "\u200d", "\ufe0f", "\u200b", "\u2060", "\ufeff"};
  std::string name = "evil";
  for (const char* h : hidden) name += h;
  name += std::string(400, 'x');
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" + ev("route.status", {{"model", name}}), "--session");
  ASSERT_TRUE(s.wait([&] { return contains(s.title(), "quorle · evil"); })) << s.title();
  for (const char* k : {"a", "b", "c", "d"}) s.keys(k);
  ASSERT_TRUE(s.wait_screen("abcd")) << s.screen();
  const std::string title = s.title();
  for (const char* h : hidden) EXPECT_FALSE(contains(title, h)) << title;
  EXPECT_TRUE(contains(title, "x…\n")) << title;
  EXPECT_EQ(utf8::char_count(title), 121u) << title;  // 120 columns and the line feed
  const std::string raw = s.file("raw");
  std::size_t written = 0;
  for (auto at = raw.find("\x1b]0;quorle · evil"); at != std::string::npos; at = raw.find("\x1b]0;quorle · evil", at + 1))
    ++written;
  EXPECT_EQ(written, 1u);
  s.quit();
  s.expect_terminal_restored();
}

// What tmux draws, read back: after each wide or joined sequence the rest of
// the row sits in the column the pager counted (the row under it, in plain
// letters of the counted width, ends in the same column).
TEST_F(Tui, WideAndJoinedCharactersTakeTheColumnsThePagerCounts) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"family 👨\u200d👩\u200d👧 end|", "family xxxxxx end|"},
      {"flag 🇩🇪 end|", "flag xx end|"},
      {"keycap 1\ufe0f\u20e3 end|", "keycap x end|"},
      {"heart \u2764\ufe0f end|", "heart x end|"},
      {"hexagram \u4dc0\u4dff end|", "hexagram xxxx end|"},
      {"number \u3248 end|", "number xx end|"},
      // Drawn by no agreed width (tmux none, libvterm one): written as U+FFFD.
      {"separator \u2028 end|", "separator x end|"},
      {"unassigned \u0378 end|", "unassigned x end|"},
      {"nonchar \uffff end|", "nonchar x end|"},
  };
  std::string text;
  for (const auto& [wide, plain] : rows) text += wide + "\\n" + plain + "\\n";
  const std::string script = std::string(HELLO_LINE) +
                             "\n@wait ui.ready\n"
                             R"({"v":"ui/v1","dir":"a2p","type":"assistant.final","payload":{"blockId":"a1","text":")" +
                             text + "\"}}\n";
  Session s(script, "--session");
  ASSERT_TRUE(s.wait_screen("nonchar x end|")) << s.screen();
  const auto lines = rows_of(s.screen());
  // Columns as tmux lays them out: each character of the captured row at
  // the width glibc gives it, which is tmux's own rule for characters apart.
  const auto column_of_bar = [](const std::string& line) {
    std::size_t col = 0;
    for (std::size_t i = 0; i < line.size();) {
      const char32_t c = utf8::decode(line, i);
      if (c == U'|') return col;
      col += std::max(0, ::wcwidth(static_cast<wchar_t>(c)));
    }
    return std::string::npos;
  };
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const auto& [wide, plain] : rows) {
    SCOPED_TRACE(plain);
    const auto find = [&](const std::string& part) {
      for (const auto& l : lines)
        if (contains(l, part)) return l;
      return std::string();
    };
    const std::string first = wide.substr(0, wide.find(' '));
    const std::string wide_row = find(first + " ");
    const std::string plain_row = find(plain);
    ASSERT_FALSE(wide_row.empty() || plain_row.empty()) << s.screen();
    EXPECT_EQ(column_of_bar(wide_row), column_of_bar(plain_row)) << wide_row << "\n" << plain_row;
    EXPECT_FALSE(contains(wide_row, "\u200d")) << "a joiner reached the terminal";
  }
  s.quit();
  s.expect_terminal_restored();
}
