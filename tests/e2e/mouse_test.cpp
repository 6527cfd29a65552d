// The mouse in a real terminal: SGR reports typed into tmux reach the
// pager's wheel, journal selection and prompt. The test's tmux takes the
// pager's clipboard sequence into its paste buffer (set-clipboard on), so a
// copy is checked where a user would paste it from.

#include <sstream>

#include "support/tui_session.hpp"

using namespace std::chrono_literals;
using namespace tui_e2e;

namespace {

class Mouse : public TuiTest {};

// The bytes of a text as send-keys -H wants them.
std::string hex(const std::string& text) {
  std::ostringstream out;
  for (unsigned char c : text) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x ", c);
    out << b;
  }
  return out.str();
}

// An SGR mouse report at a 0-based cell: button code, then M (press, drag,
// wheel) or m (release).
std::string sgr(int code, int col, int row, char end = 'M') {
  return hex("\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + end);
}

// Row and column (in cells, ASCII screens) of the first screen line holding `text`.
std::optional<std::pair<int, int>> find_on_screen(const Session& s, const std::string& text) {
  std::istringstream lines(s.screen());
  std::string line;
  for (int row = 0; std::getline(lines, line); ++row) {
    const auto at = line.find(text);
    if (at == std::string::npos) continue;
    // Columns count characters: the journal's bar is one cell of three bytes.
    int col = 0;
    for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return std::pair{row, col};
  }
  return std::nullopt;
}

std::string notices(int n, const std::string& text) {
  return std::string(HELLO_LINE) + "\n@wait ui.ready\n@delay 5\n@repeat " + std::to_string(n) +
         " {\"v\":\"ui/v1\",\"dir\":\"a2p\",\"type\":\"system.notice\",\"payload\":{\"text\":\"" + text +
         "\",\"journal\":true}}\n";
}

void quit(Session& s) {
  s.quit();
  s.expect_terminal_restored();
}

}  // namespace

TEST_F(Mouse, WheelScrollsTheJournalAndBack) {
  Session s(notices(60, "note number {n}"), "--session");
  ASSERT_TRUE(s.wait_screen("note number 60")) << s.screen();
  std::string up, down;
  for (int i = 0; i < 6; ++i) up += sgr(64, 10, 5);
  for (int i = 0; i < 12; ++i) down += sgr(65, 10, 5);
  s.bytes(up);
  ASSERT_TRUE(s.wait([&] { return s.screen().find("note number 60") == std::string::npos; })) << s.screen();
  s.bytes(down);
  EXPECT_TRUE(s.wait_screen("note number 60")) << s.screen();
  quit(s);
}

TEST_F(Mouse, DragSelectsAndTheTextReachesThePasteBuffer) {
  Session s(notices(1, "alpha beta gamma delta"), "--session");
  s.tmux("set -s set-clipboard on");
  ASSERT_TRUE(s.wait_screen("alpha beta gamma delta")) << s.screen();
  const auto at = find_on_screen(s, "beta gamma");
  ASSERT_TRUE(at);
  const auto [row, col] = *at;
  // Press on "beta", drag to the end of "gamma", release there.
  s.bytes(sgr(0, col, row) + sgr(32, col + 5, row) + sgr(32, col + 10, row) + sgr(0, col + 10, row, 'm'));
  ASSERT_TRUE(s.wait_screen("copied 10 chars")) << s.screen();
  EXPECT_TRUE(s.wait([&] { return s.tmux("show-buffer") == "beta gamma"; })) << s.tmux("show-buffer");
  EXPECT_EQ(s.file("home/.quorle/last-copy.txt"), "beta gamma");
  quit(s);
}

TEST_F(Mouse, DoubleClickSelectsAWordInThePrompt) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  s.tmux("set -s set-clipboard on");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.keys("'hello brave world'");
  ASSERT_TRUE(s.wait_screen("hello brave world")) << s.screen();
  const auto at = find_on_screen(s, "brave");
  ASSERT_TRUE(at);
  const auto [row, col] = *at;
  const std::string click = sgr(0, col + 2, row) + sgr(0, col + 2, row, 'm');
  s.bytes(click + click);
  ASSERT_TRUE(s.wait_screen("copied 5 chars")) << s.screen();
  EXPECT_TRUE(s.wait([&] { return s.tmux("show-buffer") == "brave"; })) << s.tmux("show-buffer");
  quit(s);
}

TEST_F(Mouse, TheCrossOnTheSecondTaskRowKillsThatTask) {
  const auto started = [](const std::string& id, const std::string& title) {
    return R"({"v":"ui/v1","dir":"a2p","type":"background.task.started","payload":{"taskId":")" + id +
           R"(","title":")" + title + R"(","kind":"background"}})" + "\n";
  };
  const std::string english = R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})";
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" + english + "\n" + started("bg-a", "alpha job") +
                started("bg-b", "beta job"),
            "--session");
  ASSERT_TRUE(s.wait_screen("Tasks 2", 20s)) << s.screen();
  // The strip's text unfolds it: a header row and one row per task.
  const auto strip = find_on_screen(s, "Tasks 2");
  ASSERT_TRUE(strip);
  s.bytes(sgr(0, strip->second, strip->first) + sgr(0, strip->second, strip->first, 'm'));
  ASSERT_TRUE(s.wait_screen("2 active · click to fold", 20s)) << s.screen();

  const auto beta = find_on_screen(s, "beta job");
  ASSERT_TRUE(beta);
  std::istringstream lines(s.screen());
  std::string line;
  for (int row = 0; row <= beta->first; ++row) std::getline(lines, line);
  const auto cross = line.rfind("×");
  ASSERT_NE(cross, std::string::npos) << line;
  int col = 0;
  for (std::size_t i = 0; i < cross; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  s.bytes(sgr(0, col, beta->first) + sgr(0, col, beta->first, 'm'));

  const auto killed = [&] {
    for (const auto& j : s.p2a())
      if (j.value("type", "") == "background.task.kill") return j["payload"].dump();
    return std::string();
  };
  ASSERT_TRUE(s.wait([&] { return !killed().empty(); }, 20s)) << s.screen();
  EXPECT_EQ(killed(), R"({"taskId":"bg-b"})");
  EXPECT_TRUE(s.wait([&] { return s.screen().find("beta job") == std::string::npos; }, 20s)) << s.screen();
  EXPECT_NE(s.screen().find("alpha job"), std::string::npos) << s.screen();
  quit(s);
}

TEST_F(Mouse, AClickOnTheModeChipCyclesTheMode) {
  const std::string route =
      R"({"v":"ui/v1","dir":"a2p","type":"route.status","payload":{"model":"sonnet","mode":"default"}})";
  const std::string english = R"({"v":"ui/v1","dir":"a2p","type":"ui.locale","payload":{"locale":"en"}})";
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" + english + "\n" + route + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("sonnet normal")) << s.screen();
  const auto at = find_on_screen(s, "sonnet normal");
  ASSERT_TRUE(at);
  const int col = at->second + 8;  // on "normal"
  s.bytes(sgr(0, col, at->first) + sgr(0, col, at->first, 'm'));
  const auto cycled = [&] {
    for (const auto& j : s.p2a())
      if (j.value("type", "") == "permission.cycle") return true;
    return false;
  };
  ASSERT_TRUE(s.wait(cycled)) << s.screen();
  EXPECT_TRUE(s.wait_screen("sonnet auto")) << s.screen();
  EXPECT_TRUE(s.wait_screen("Mode → auto")) << s.screen();
  quit(s);
}

TEST_F(Mouse, ADoubleClickOnAUserTurnFillsThePrompt) {
  const auto ev = [](const std::string& type, const std::string& payload) {
    return R"({"v":"ui/v1","dir":"a2p","type":")" + type + R"(","payload":)" + payload + "}\n";
  };
  const auto turn = [&](const std::string& id, const std::string& answer) {
    return "@wait session.prompt\n" + ev("agent.running", "{}") +
           ev("assistant.final", R"({"blockId":")" + id + R"(","text":")" + answer + R"("})") + ev("agent.idle", "{}");
  };
  Session s(std::string(HELLO_LINE) + "\n" + turn("a1", "answered") + turn("a2", "second answer"), "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  // The newest turn's prompt stands in the sticky header; an older one is a
  // journal line.
  s.keys("'bring back this prompt' Enter");
  ASSERT_TRUE(s.wait_screen("answered")) << s.screen();
  s.keys("'next one' Enter");
  ASSERT_TRUE(s.wait_screen("second answer")) << s.screen();
  // The new turn is pinned to the top: the wheel brings the older one back.
  ASSERT_TRUE(s.wait([&] {
    s.bytes(sgr(64, 10, 8));
    return s.wait_screen("❯ bring back this prompt", 500ms);
  })) << s.screen();
  const auto at = find_on_screen(s, "❯ bring back this prompt");
  ASSERT_TRUE(at) << s.screen();
  const std::string click = sgr(0, at->second + 4, at->first) + sgr(0, at->second + 4, at->first, 'm');
  s.bytes(click + click);
  ASSERT_TRUE(s.wait_screen("prompt restored")) << s.screen();
  // The journal's line and the prompt's.
  EXPECT_TRUE(s.wait([&] {
    const std::string screen = s.screen();
    const auto first = screen.find("bring back this prompt");
    return first != std::string::npos && screen.find("bring back this prompt", first + 1) != std::string::npos;
  })) << s.screen();
  quit(s);
}

// A URL request too long for its box: the site it reaches shows whole; y
// copies the whole URL and a drag over its rows exactly what it covers, the
// rows joined with nothing added; neither answers the request, which the box
// cannot show whole and so offers only to decline.
TEST_F(Mouse, AUrlRequestIsCopiedByItsKeyAndByADrag) {
  const std::string url = "https://accounts.trusted.example" + std::string(3000, 'a') + "@evil.example/login";
  const nlohmann::json request{{"v", "ui/v1"},
                               {"dir", "a2p"},
                               {"type", "permission.request"},
                               {"payload",
                                {{"requestId", "r1"},
                                 {"tool", "McpElicitation"},
                                 {"summary", "sign in"},
                                 {"input", {{"mode", "url"}, {"url", url}, {"serverName", "auth"}}}}}};
  Session s(std::string(HELLO_LINE) + "\n@wait ui.ready\n" + request.dump() + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("Site: https://evil.example")) << s.screen();
  // Turned to, the box's y copies (it never answers).
  const auto copied = [&](const std::string& text) { return s.file("home/.quorle/last-copy.txt") == text; };
  ASSERT_TRUE(s.wait_screen("typing goes to the prompt · Tab: answer here")) << s.screen();
  s.keys("Tab");
  ASSERT_TRUE(s.wait_screen("│ y copy URL · Esc cancel")) << s.screen();
  EXPECT_NE(s.screen().find("⚠ too little room to show it"), std::string::npos) << s.screen();
  s.keys("y");
  ASSERT_TRUE(s.wait([&] { return copied(url); })) << s.screen();
  EXPECT_TRUE(s.wait_screen("URL copied")) << s.screen();

  const auto at = find_on_screen(s, "https://accounts.trusted.example");
  ASSERT_TRUE(at) << s.screen();
  const auto [row, col] = *at;
  std::istringstream lines(s.screen());
  std::string line;
  for (int r = 0; r <= row; ++r) std::getline(lines, line);
  // The first row's URL characters: up to the box's right edge.
  const std::string first =
      line.substr(line.find("https://"), line.find("│", line.find("https://")) - line.find("https://"));
  const std::string want = url.substr(0, first.size() + 5);
  ASSERT_EQ(first, url.substr(0, first.size()));
  s.bytes(sgr(0, col, row) + sgr(32, col + 3, row + 1) + sgr(32, col + 5, row + 1) + sgr(0, col + 5, row + 1, 'm'));
  ASSERT_TRUE(s.wait([&] { return copied(want); })) << s.screen() << s.file("home/.quorle/last-copy.txt");
  EXPECT_TRUE(s.wait_screen("URL selection copied")) << s.screen();

  for (const auto& j : s.p2a()) EXPECT_NE(j.value("type", ""), "permission.respond") << j.dump();
  s.keys("Escape");
  ASSERT_TRUE(s.wait([&] {
    for (const auto& j : s.p2a())
      if (j.value("type", "") == "permission.respond") return j["payload"]["responseAction"] == "cancel";
    return false;
  })) << s.screen();
  quit(s);
}
