// A real terminal for end-to-end tests: tmux runs the scripted engine, which
// starts the pager on inherited pipes and records what it sends. Each session
// has its own tmux server, a temporary HOME and TMUX unset for the child.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.hpp"

namespace tui_e2e {

using namespace std::chrono_literals;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The window title the pane has before the pager starts.
inline const char* const kShellTitle = "the shell's own title";

inline const char* const HELLO_LINE = R"({"v":"ui/v1","dir":"a2p","type":"hello","payload":{"name":"scripted"}})";

// One a2p line of a script.
inline std::string ev(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// Greeted, in English, with the pager ready.
inline std::string greeted() {
  return std::string(HELLO_LINE) + "\n" + ev("ui.locale", {{"locale", "en-US"}}) + "@wait ui.ready\n";
}

// A captured screen's rows.
inline std::vector<std::string> rows_of(const std::string& screen) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < screen.size()) {
    const auto nl = screen.find('\n', at);
    rows.push_back(screen.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    at = nl == std::string::npos ? screen.size() : nl + 1;
  }
  return rows;
}

// The first row at or below `from` that shows `text`.
inline std::optional<std::size_t> row_of(const std::string& screen, const std::string& text, std::size_t from = 0) {
  const auto rows = rows_of(screen);
  for (std::size_t i = from; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return i;
  return std::nullopt;
}

// One tmux server on a private socket with one 80 x 24 window running the
// engine and the pager, started once the raw-byte pipe is attached. `env`
// holds more `env` arguments for the child, options first ("-u COLORTERM
// NO_COLOR=1").
class Session {
 public:
  Session(const std::string& script, const std::string& pager_args, std::uint16_t w = 80, std::uint16_t h = 24,
          const std::string& env = {}) {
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
                   "printf '\\033]2;%s\\033\\\\' " + shell_quote(kShellTitle) + "\n"
                   "env -u TMUX " + env + " TERM=xterm-256color HOME=" +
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
    // Never the test's own terminal: tmux reads nothing from it.
    return run("env -u TMUX tmux -S " + shell_quote(dir_.str() + "/sock") + " -f /dev/null " + args +
               " </dev/null 2>&1");
  }
  std::string screen() const { return tmux("capture-pane -p"); }
  std::string title() const { return tmux("display-message -p '#{pane_title}'"); }
  // Keys of one command reach the pane in one go: a double press is one call.
  // The screen with its colours and attributes as escape sequences.
  std::string styled_screen() const { return tmux("capture-pane -p -e"); }
  void keys(const std::string& k) const { tmux("send-keys " + k); }
  // Types `text` one key at a time, `per_key` apart, as a person types (8
  // keys a second by default). The schedule runs from the first key, so one
  // slow send does not stretch the keys after it.
  void type_at_pace(const std::string& text, std::chrono::milliseconds per_key = 125ms) const {
    auto next = std::chrono::steady_clock::now();
    for (const char c : text) {
      std::this_thread::sleep_until(next);
      keys("-l " + shell_quote(std::string(1, c)));
      next += per_key;
    }
  }
  // Keys pressed `beat` apart, as a person presses them, in one tmux command:
  // tmux keeps the beat, so a slow machine cannot stretch the pause between
  // two keys. Each entry is what send-keys takes ("y", "Enter", "-l 'a b'",
  // "-H 1b 5b").
  void press(const std::vector<std::string>& keys, std::chrono::milliseconds beat) const {
    std::string args;
    for (const std::string& k : keys) {
      if (!args.empty()) args += " \\; run-shell -d " + std::to_string(beat.count() / 1000.0) + " \\; ";
      args += "send-keys " + k;
    }
    tmux(args);
  }
  // Ctrl+Q twice in one write, so it stays a double press however slow the machine.
  void quit() const { keys("C-q C-q"); }
  // Raw bytes typed into the pane, as the terminal would send them.
  void bytes(const std::string& hex) const { tmux("send-keys -H " + hex); }

  // Deadlines are generous: a loaded machine is slow, never wrong.
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  bool wait_screen(const std::string& text, std::chrono::milliseconds limit = 60s) const {
    return wait([&] { return screen().find(text) != std::string::npos; }, limit);
  }
  // Waits until `text` shows and `absent` does not, both in one capture.
  bool wait_screen_without(const std::string& text, const std::string& absent,
                           std::chrono::milliseconds limit = 60s) const {
    return wait(
        [&] {
          const std::string now = screen();
          return now.find(text) != std::string::npos && now.find(absent) == std::string::npos;
        },
        limit);
  }
  bool wait_done() const {
    return wait([&] { return std::filesystem::exists(dir_.root / "done"); }, 60s);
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
  // The pager's working directory; its HOME is "home" inside it.
  const std::filesystem::path& dir() const { return dir_.root; }
  // Creates a file in the session folder: what a script's "@file NAME" waits for.
  void touch(const char* name) const { write_file(dir_.root / name, ""); }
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

// Base fixture: every tmux test is skipped where tmux is missing.
class TuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

}  // namespace tui_e2e
