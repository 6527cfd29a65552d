// The full-screen pager in a real terminal: tmux runs the scripted engine,
// which starts the pager on inherited pipes and records what it sends. Each
// test has its own tmux server, a temporary HOME and TMUX unset for the
// child. Skipped where tmux is missing.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"

using namespace std::chrono_literals;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

const char* const HELLO_LINE = R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"scripted"}})";

// One tmux server on a private socket with one 80 x 24 window running the
// engine and the pager, started once the raw-byte pipe is attached.
class Session {
 public:
  Session(const std::string& script, const std::string& pager_args, std::uint16_t w = 80, std::uint16_t h = 24) {
    write_file(dir_.root / "script", script);
    std::filesystem::create_directories(dir_.root / "home");
    const std::string d = dir_.str();
    write_file(dir_.root / "run.sh",
               "#!/bin/sh\n"
               "cd " +
                   shell_quote(d) +
                   "\n"
                   "while [ ! -e go ]; do sleep 0.02; done\n"
                   "stty -g > stty.before\n"
                   "env -u TMUX TERM=xterm-256color HOME=" +
                   shell_quote(d + "/home") + " " + shell_quote(SCRIPTED_ENGINE_BIN) +
                   " --record p2a.jsonl --pid-file pager.pid script -- " + shell_quote(QUORLE_PAGER_BIN) + " " +
                   pager_args +
                   " 2> stderr\n"
                   "echo $? > status\n"
                   "stty -g > stty.after\n"
                   "touch done\n"
                   "sleep 60\n");
    tmux("new-session -d -x " + std::to_string(w) + " -y " + std::to_string(h) + " " +
         shell_quote("sh " + shell_quote(d + "/run.sh")));
    tmux("pipe-pane -o " + shell_quote("cat >> " + shell_quote(d + "/raw")));
    write_file(dir_.root / "go", "");
  }
  ~Session() { tmux("kill-server"); }

  std::string tmux(const std::string& args) const {
    return run("env -u TMUX tmux -S " + shell_quote(dir_.str() + "/sock") + " -f /dev/null " + args + " 2>&1");
  }
  std::string screen() const { return tmux("capture-pane -p"); }
  void keys(const std::string& k) const { tmux("send-keys " + k); }
  // Raw bytes typed into the pane, as the terminal would send them.
  void bytes(const std::string& hex) const { tmux("send-keys -H " + hex); }

  bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 8s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  bool wait_screen(const std::string& text, std::chrono::milliseconds limit = 8s) const {
    return wait([&] { return screen().find(text) != std::string::npos; }, limit);
  }
  bool wait_done() const {
    return wait([&] { return std::filesystem::exists(dir_.root / "done"); }, 10s);
  }

  std::vector<nlohmann::json> p2a() const {
    std::vector<nlohmann::json> out;
    const std::string text = read_file(dir_.root / "p2a.jsonl");
    std::size_t at = 0;
    while (at < text.size()) {
      const auto nl = text.find('\n', at);
      out.push_back(nlohmann::json::parse(text.substr(at, nl - at)));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
  }
  std::vector<std::string> p2a_types() const {
    std::vector<std::string> types;
    for (const auto& j : p2a()) types.push_back(j.value("type", ""));
    return types;
  }
  std::string file(const char* name) const { return read_file(dir_.root / name); }
  int pager_pid() const { return std::atoi(file("pager.pid").c_str()); }

  // The terminal came back as it was: same stty settings, the alternate
  // screen left, mouse reporting and bracketed paste switched off last.
  void expect_terminal_restored() const {
    ASSERT_TRUE(wait_done());
    EXPECT_EQ(file("stty.before"), file("stty.after"));
    const std::string raw = file("raw");
    const auto entered = raw.find("\x1b[?1049h");
    const auto left = raw.rfind("\x1b[?1049l");
    ASSERT_NE(entered, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    EXPECT_LT(entered, left);
    EXPECT_GT(raw.rfind("\x1b[?2004l"), raw.rfind("\x1b[?2004h"));
    EXPECT_GT(raw.rfind("\x1b[?1000l"), raw.rfind("\x1b[?1000h"));
  }

 private:
  TempDir dir_;
};

}  // namespace

class Tui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(Tui, SessionStartGreetsAndQuitSaysGoodbyeLast) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  EXPECT_NE(s.screen().find("type a task"), std::string::npos);
  s.keys("C-q");
  ASSERT_TRUE(s.wait_screen("Ctrl+Q again to quit")) << s.screen();
  s.keys("C-q");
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
  s.keys("C-c");
  s.keys("C-c");
  s.expect_terminal_restored();
  EXPECT_EQ(s.p2a_types().back(), "ui.quit");
}

TEST_F(Tui, ResizeRunsTheAutoCompactRule) {
  Session s(std::string(HELLO_LINE) + "\n", "--session");
  ASSERT_TRUE(s.wait_screen("connected · scripted")) << s.screen();
  s.tmux("resize-window -x 100 -y 12");
  EXPECT_TRUE(s.wait_screen("auto-minimal · short terminal (<16 rows)")) << s.screen();
  EXPECT_NE(s.screen().find("type a task"), std::string::npos);  // the dock stays
  s.tmux("resize-window -x 30 -y 10");
  ASSERT_TRUE(s.wait_screen("╭")) << s.screen();  // a frame even at 30 x 10
  // Growing again switches nothing back: the minimal chrome keeps no footer.
  s.tmux("resize-window -x 100 -y 30");
  EXPECT_TRUE(s.wait([&] { return s.screen().find("PgUp/PgDn") == std::string::npos; })) << s.screen();
  s.keys("C-q");
  s.keys("C-q");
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
  s.keys("C-q");
  s.keys("C-q");
  s.expect_terminal_restored();
}

TEST_F(Tui, ClickOnTheStopChipCancelsTheTurn) {
  const std::string script = std::string(HELLO_LINE) +
                             "\n@wait ui.ready\n"
                             R"({"v":"ui/v1","dir":"a2p","type":"agent.running","payload":{"label":"long job"}})"
                             "\n";
  Session s(script, "--session");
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
  s.keys("C-q");
  s.keys("C-q");
  s.expect_terminal_restored();
}

TEST_F(Tui, AgentLeavingKeepsThePagerUsable) {
  Session s(std::string(HELLO_LINE) + "\n@sleep 200\n@close\n", "--session");
  ASSERT_TRUE(s.wait_screen("agent closed")) << s.screen();
  s.keys("C-q");
  s.keys("C-q");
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
