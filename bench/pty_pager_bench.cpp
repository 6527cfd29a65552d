// The pager as a user runs it: the release binary on a pseudo-terminal of
// 200 x 60, a real settings file in a temporary config folder, the engine on
// the inherited pipes.
//
//   StartToFirstFrame  from starting the process to the first frame on the
//                      terminal that shows what the engine had already sent
//                      (median_ms and p99_ms are counters)
//   DeltaToScreen/N    on a journal pre-filled with N blocks of the
//                      realistic transcript: from writing one answer delta on
//                      the engine pipe to its text on the terminal, one delta
//                      at a time with the pager idle in between: longer than
//                      its frame interval, so the frame-rate cap holds nothing
//                      back (the time column is the mean; median_ms and
//                      p99_ms are counters; timeouts counts deltas never seen
//                      within five seconds)
//   FrameCost/N        on a journal pre-filled with N blocks, an answer of
//                      300 deltas written 30 ms apart: the pager process's
//                      CPU time (user + system, every thread) per frame it
//                      wrote, as the time column and cpu_ms_per_frame;
//                      p99_cpu_ms is the 99th percentile of the CPU time
//                      spent from one frame to the next; frames and wall_s
//                      for the run. CPU time, so a busy machine changes it
//                      little; the 10-block figure is the baseline the others
//                      are compared with.
//   Thinking/spans/KiB/live  N reasoning spans of K KiB of one long line each,
//                      still streaming (live 1: 64 KiB deltas, never ended)
//                      or ended (live 0: one "thinking.end" with the text):
//                      apply_cpu_s (the time column) and apply_wall_s until
//                      the journal shows what followed them; resident_MB;
//                      the pager's CPU per second of idling with the prompt
//                      and with the journal focused (idle_prompt_ms_per_s,
//                      idle_journal_ms_per_s); key_median_ms and key_max_ms
//                      from typing a character to its showing.
//   Tools/blocks/KiB/live  N tool runs (a command, a read, a search and a
//                      sub-agent in turn) whose output is K KiB of lines:
//                      still running (live 1: "tool.start", then the output
//                      in one "tool.progress") or ended (live 0: "tool.start",
//                      then "tool.end" with the same output); the same
//                      counters as Thinking.
//
// Every wait has a deadline, the pager is killed and reaped whatever happens
// (and dies with this process), and a missing binary skips with an error.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "realistic_transcript.hpp"
#include "reasoning_text.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// A home and a config folder with a settings file, removed afterwards.
struct Home {
  fs::path root = fs::temp_directory_path() / ("quorle-pty-bench-" + std::to_string(::getpid()));
  fs::path config = root / "config";
  Home() {
    fs::create_directories(config);
    std::ofstream(config / "pager.toml") << "[ui]\ntheme = \"dark\"\nshow_thinking = true\n\n"
                                            "[scrollback.layout]\nouter_hpad = 1\n";
  }
  ~Home() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
};

// The pager this bench was built with, or QUORLE_PAGER_BENCH_BIN: another
// build to compare with.
const char* pager_bin() {
  const char* other = std::getenv("QUORLE_PAGER_BENCH_BIN");
  return other && *other ? other : QUORLE_PAGER_BIN;
}

bool pager_present() { return ::access(pager_bin(), X_OK) == 0; }

class Pager {
 public:
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  explicit Pager(const Home& home) {
    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    const std::vector<std::string> vars = {
        "HOME=" + home.root.string(),
        "QUORLE_CONFIG_DIR=" + home.config.string(),
        "TERM=xterm-256color",
        "COLORTERM=truecolor",
        "LANG=C.UTF-8",
        "QUORLE_PAGER_A2P_FD=3",
        "QUORLE_PAGER_P2A_FD=4",
        "PATH=/usr/bin:/bin",
    };
    std::vector<char*> envp;
    for (const std::string& v : vars) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>("quorle-pager"), const_cast<char*>("--session"), nullptr};
    const char* const bin = pager_bin();

    int a2p[2];
    int p2a[2];
    if (::pipe2(a2p, O_CLOEXEC) != 0) return;
    if (::pipe2(p2a, O_CLOEXEC) != 0) {
      ::close(a2p[0]);
      ::close(a2p[1]);
      return;
    }
    winsize size{};
    size.ws_row = 60;
    size.ws_col = 200;
    const pid_t parent = ::getpid();
    pid_ = ::forkpty(&pty_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the bench
      if (::getppid() != parent) ::_exit(127);
      // dup2 clears close-on-exec on 3 and 4; every other pipe end closes at exec.
      const int in = ::fcntl(a2p[0], F_DUPFD_CLOEXEC, 10);
      const int out = ::fcntl(p2a[1], F_DUPFD_CLOEXEC, 10);
      if (in < 0 || out < 0 || ::dup2(in, 3) < 0 || ::dup2(out, 4) < 0) ::_exit(127);
      ::execve(bin, argv, envp.data());
      ::_exit(127);
    }
    ::close(a2p[0]);
    ::close(p2a[1]);
    if (pid_ < 0) {
      ::close(a2p[1]);
      ::close(p2a[0]);
      return;
    }
    a2p_ = a2p[1];
    p2a_ = p2a[0];
    for (int fd : {a2p_, p2a_, pty_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  ~Pager() {
    if (pid_ <= 0) return;
    ::close(a2p_);  // the engine is gone
    ::kill(pid_, SIGTERM);
    // Whatever the pager writes on its way out is read, so it never blocks on a full terminal.
    const auto end = Clock::now() + 2s;
    while (!reaped_ && Clock::now() < end) {
      drain(10ms);
      reap(false);
    }
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      reap(true);
    }
    ::close(p2a_);
    ::close(pty_);
  }

  bool started() const { return pid_ > 0; }
  // CPU time of the whole pager process so far (every thread), in ms.
  double cpu_ms() const {
    clockid_t clock;
    timespec ts{};
    if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
  // Frames written so far, and the pager's CPU time as each one was read.
  std::size_t frames() const { return frame_cpu_ms_.size(); }
  const std::vector<double>& frame_cpu_ms() const { return frame_cpu_ms_; }
  void forget_frames() { frame_cpu_ms_.clear(); }
  // Reads the terminal for `wait`, whatever arrives.
  void idle(std::chrono::milliseconds wait) {
    const auto end = Clock::now() + wait;
    for (auto now = Clock::now(); now < end && !closed_; now = Clock::now()) {
      drain(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + 1ms);
    }
  }
  // What the user types on the terminal.
  bool type(std::string_view keys) {
    return ::write(pty_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // The pager's resident memory, in MB.
  double resident_mb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
  }
  // False once the child's side of the terminal closed: the pager ended.
  bool running() const { return !closed_; }

  // Writes the whole line, or false once the pager has stopped reading for `limit`.
  bool send(const std::string& line, std::chrono::milliseconds limit = 5s) {
    const auto end = Clock::now() + limit;
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(a2p_, line.data() + done, line.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;  // the pager closed its end
      } else if (Clock::now() >= end) {
        return false;
      } else {
        drain(10ms);  // a pager blocked on the terminal reads nothing
      }
    }
    return true;
  }

  // Reads the terminal until `text` shows in what arrived since the last
  // call; false after `limit` or once the terminal closed.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0 || closed_) {
        seen_.clear();
        return false;
      }
      drain(left);
    }
    seen_.clear();
    return true;
  }

 private:
  // Reads what the terminal and the p2a pipe hold, waiting up to `wait` for it.
  void drain(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{closed_ ? -1 : pty_, POLLIN, 0}, {p2a_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) return;
    char buf[65536];
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n;
      while ((n = ::read(pty_, buf, sizeof buf)) > 0) {
        seen_.append(buf, static_cast<std::size_t>(n));
        count_frames(std::string_view(buf, static_cast<std::size_t>(n)));
      }
      // EIO: the child's side of the terminal is closed.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed_ = true;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      while (::read(p2a_, buf, sizeof buf) > 0) {
      }
    }
  }

  // Every frame ends with the end of its synchronized update; the mark may
  // be split between two reads.
  void count_frames(std::string_view bytes) {
    static constexpr std::string_view kFrameEnd = "\x1b[?2026l";
    tail_.append(bytes);
    std::size_t at = 0;
    while ((at = tail_.find(kFrameEnd, at)) != std::string::npos) {
      frame_cpu_ms_.push_back(cpu_ms());
      at += kFrameEnd.size();
    }
    const std::size_t keep = kFrameEnd.size() - 1;
    if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
  }

  void reap(bool block) {
    if (reaped_) return;
    pid_t r;
    do {
      r = ::waitpid(pid_, nullptr, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    reaped_ = r == pid_ || (r < 0 && errno == ECHILD);
  }

  pid_t pid_ = -1;
  int pty_ = -1;
  int a2p_ = -1;
  int p2a_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  std::string seen_;
  std::string tail_;  // the last bytes read, for a frame mark split between reads
  std::vector<double> frame_cpu_ms_;
};

// Eight letters each of which differs from the same letter of the word
// before, so that the screen diff writes the word whole where the previous
// one stood.
std::string token(std::size_t n) {
  std::string t;
  for (std::size_t i = 0; i < 8; ++i) t += static_cast<char>('a' + (n * 7 + i * 3) % 26);
  return t;
}

void record(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
}

void StartToFirstFrame(benchmark::State& state) {
  if (!pager_present()) {
    state.SkipWithError((std::string("the pager binary is missing: ") + pager_bin()).c_str());
    return;
  }
  const Home home;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::optional<Pager> pager;
    pager.emplace(home);
    if (!pager->started()) {
      state.SkipWithError("could not start the pager");
      break;
    }
    const bool seen = pager->send(envelope("system.notice", {{"journal", true}, {"text", "benchready"}})) &&
                      pager->wait_for("benchready", 10s);
    const auto took = Clock::now() - start;
    if (!seen) {
      state.SkipWithError(pager->running() ? "no first frame within 10 s" : "the pager ended before its first frame");
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    pager.reset();
  }
  record(state, std::move(ms));
}

// Starts the pager on a journal of about `blocks` blocks of the realistic
// transcript, idle once the last of it is on the screen; an error otherwise.
std::optional<std::string> prefill(Pager& pager, int blocks) {
  if (!pager.started()) return "could not start the pager";
  if (!pager.send(realistic_transcript::transcript(blocks), 60s) ||
      !pager.send(envelope("system.notice", {{"journal", true}, {"text", "benchfilled"}})) ||
      !pager.wait_for("benchfilled", 60s)) {
    return pager.running() ? "the journal was not shown within 60 s" : "the pager ended";
  }
  pager.idle(300ms);
  return std::nullopt;
}

void DeltaToScreen(benchmark::State& state) {
  if (!pager_present()) {
    state.SkipWithError((std::string("the pager binary is missing: ") + pager_bin()).c_str());
    return;
  }
  const Home home;
  Pager pager(home);
  if (auto err = prefill(pager, static_cast<int>(state.range(0)))) {
    state.SkipWithError(err->c_str());
    return;
  }
  if (!pager.send(envelope("agent.running", {{"running", true}})) ||
      !pager.send(envelope("assistant.delta", {{"blockId", "a"}, {"text", "benchstart"}})) ||
      !pager.wait_for("benchstart", 10s)) {
    state.SkipWithError("no first frame");
    return;
  }
  std::vector<double> ms;
  std::size_t timeouts = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    // Idle for longer than the pager's frame interval (1/24 s by default).
    pager.idle(100ms);
    const std::string word = token(++n);
    const auto start = Clock::now();
    const bool seen = pager.send(envelope("assistant.delta", {{"blockId", "a"}, {"text", "\n\n" + word}})) &&
                      pager.wait_for(word, 5s);
    const auto took = Clock::now() - start;
    if (!seen && !pager.running()) {
      state.SkipWithError("the pager ended");
      break;
    }
    if (!seen) ++timeouts;
    ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  record(state, std::move(ms));
  state.counters["timeouts"] = static_cast<double>(timeouts);
}

void FrameCost(benchmark::State& state) {
  if (!pager_present()) {
    state.SkipWithError((std::string("the pager binary is missing: ") + pager_bin()).c_str());
    return;
  }
  constexpr std::size_t kDeltas = 300;
  const Home home;
  Pager pager(home);
  if (auto err = prefill(pager, static_cast<int>(state.range(0)))) {
    state.SkipWithError(err->c_str());
    return;
  }
  for (auto _ : state) {
    pager.forget_frames();
    const double cpu_start = pager.cpu_ms();
    const auto start = Clock::now();
    if (!pager.send(envelope("agent.running", {{"running", true}}))) break;
    auto due = start;
    std::string last;
    for (std::size_t n = 1; n <= kDeltas; ++n) {
      last = token(n + 1000 * static_cast<std::size_t>(state.iterations()));
      if (!pager.send(
              envelope("assistant.delta", {{"blockId", "live"}, {"text", last + (n % 12 == 0 ? "\n" : " ")}}))) {
        break;
      }
      due += 30ms;
      pager.idle(std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()));
    }
    if (!pager.wait_for(last, 10s)) {
      state.SkipWithError(pager.running() ? "the last delta never showed" : "the pager ended");
      break;
    }
    const double cpu = pager.cpu_ms() - cpu_start;
    const auto wall = Clock::now() - start;
    const std::size_t frames = std::max<std::size_t>(pager.frames(), 1);
    std::vector<double> per_frame;
    double before = cpu_start;
    for (const double at : pager.frame_cpu_ms()) {
      per_frame.push_back(at - before);
      before = at;
    }
    std::sort(per_frame.begin(), per_frame.end());
    state.SetIterationTime(cpu / 1e3 / static_cast<double>(frames));
    state.counters["cpu_ms_per_frame"] = cpu / static_cast<double>(frames);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["wall_s"] = std::chrono::duration<double>(wall).count();
    if (!per_frame.empty()) {
      state.counters["p99_cpu_ms"] = per_frame[std::min(per_frame.size() - 1, per_frame.size() * 99 / 100)];
    }
    if (!pager.send(envelope("agent.running", {{"running", false}}))) break;
    pager.idle(300ms);
  }
}

// Idling long enough that the machine's other work averages out.
constexpr auto kIdleSpan = std::chrono::milliseconds(10'000);

// The pager's CPU per second over `span` of idling.
double idle_cpu_ms_per_s(Pager& pager, std::chrono::milliseconds span) {
  pager.idle(500ms);  // what the last input started is done
  const double before = pager.cpu_ms();
  pager.idle(span);
  return (pager.cpu_ms() - before) * 1000.0 / static_cast<double>(span.count());
}

// Starts the pager and waits for its first frame; an error otherwise.
std::optional<std::string> ready(Pager& pager) {
  if (!pager.started() || !pager.send(envelope("system.notice", {{"journal", true}, {"text", "benchready"}})) ||
      !pager.wait_for("benchready", 10s)) {
    return "no first frame";
  }
  pager.idle(300ms);
  return std::nullopt;
}

// Sends what `feed` writes, then a notice, and records the CPU and wall time
// until the notice shows; false once the bench was skipped.
template <typename Feed>
bool measure_apply(benchmark::State& state, Pager& pager, Feed feed) {
  const double cpu_start = pager.cpu_ms();
  const auto start = Clock::now();
  if (!feed() || !pager.send(envelope("system.notice", {{"journal", true}, {"text", "benchapplied"}}), 300s) ||
      !pager.wait_for("benchapplied", 300s)) {
    state.SkipWithError(pager.running() ? "the input was not applied within 300 s" : "the pager ended");
    return false;
  }
  const double cpu = pager.cpu_ms() - cpu_start;
  state.SetIterationTime(cpu / 1e3);
  state.counters["apply_cpu_s"] = cpu / 1e3;
  state.counters["apply_wall_s"] = std::chrono::duration<double>(Clock::now() - start).count();
  return true;
}

// Idle CPU with the prompt focused, resident memory, typed characters to
// their showing, then idle CPU with the journal focused.
void measure_idle(benchmark::State& state, Pager& pager) {
  state.counters["idle_prompt_ms_per_s"] = idle_cpu_ms_per_s(pager, kIdleSpan);
  state.counters["resident_MB"] = pager.resident_mb();
  // Characters no control sequence holds, so each shows only as itself.
  const std::string keys[] = {"字", "文", "书", "画", "山", "水", "火", "木", "金", "土"};
  std::vector<double> ms;
  for (const std::string& key : keys) {
    pager.idle(150ms);
    const auto start = Clock::now();
    if (!pager.type(key) || !pager.wait_for(key, 10s)) {
      state.SkipWithError("a typed character never showed");
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["key_median_ms"] = ms[ms.size() / 2];
  state.counters["key_max_ms"] = ms.back();
  pager.type("\x1b[1;3A");  // Alt+Up: the journal takes the focus
  state.counters["idle_journal_ms_per_s"] = idle_cpu_ms_per_s(pager, kIdleSpan);
}

// One case of blocks the pager keeps: `feed(pager)` sends them (false once
// a send failed); then the apply, the idling and the typing are measured.
template <typename Feed>
void measure_blocks(benchmark::State& state, Feed feed) {
  if (!pager_present()) {
    state.SkipWithError((std::string("the pager binary is missing: ") + pager_bin()).c_str());
    return;
  }
  const Home home;
  Pager pager(home);
  if (auto err = ready(pager)) {
    state.SkipWithError(err->c_str());
    return;
  }
  for (auto _ : state) {
    if (!measure_apply(state, pager, [&] { return feed(pager); })) return;
  }
  measure_idle(state, pager);
}

void Thinking(benchmark::State& state) {
  const int spans = static_cast<int>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) << 10;
  const bool live = state.range(2) == 1;
  constexpr std::size_t kDelta = 64u << 10;
  measure_blocks(state, [&](Pager& pager) {
    bool sent = true;
    for (int i = 0; i < spans && sent; ++i) {
      const std::string id = "think-" + std::to_string(i);
      const std::string text = bench_support::reasoning_line(bytes, i);
      if (live) {
        for (std::size_t at = 0; at < text.size() && sent; at += kDelta) {
          sent = pager.send(envelope("thinking.delta", {{"blockId", id}, {"text", text.substr(at, kDelta)}}), 300s);
        }
      } else {
        sent = pager.send(envelope("thinking.end", {{"blockId", id}, {"text", text}, {"ms", 2300}}), 300s);
      }
    }
    return sent;
  });
}

// Output of a tool run, `bytes` long: lines of words as a build prints them.
std::string tool_output(std::size_t bytes, int salt) {
  std::string out = bench_support::reasoning_line(bytes, salt);
  for (std::size_t at = 90; at < out.size(); at += 91) out[at] = '\n';
  return out;
}

void Tools(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const std::size_t bytes = static_cast<std::size_t>(state.range(1)) << 10;
  const bool live = state.range(2) == 1;
  // A command, a read, a search and a sub-agent: each kind of live block.
  struct Run {
    const char* tool;
    const char* lead;
  };
  static constexpr Run kRuns[] = {
      {"Bash", "make test"}, {"Read", "src/main.cpp"}, {"Grep", "parse"}, {"Agent", "explore"}};
  measure_blocks(state, [&](Pager& pager) {
    bool sent = true;
    for (int i = 0; i < blocks && sent; ++i) {
      const Run& run = kRuns[i % std::size(kRuns)];
      const std::string id = "tool-" + std::to_string(i);
      const std::string output = tool_output(bytes, i);
      sent = pager.send(
          envelope("tool.start", {{"blockId", id}, {"tool", run.tool}, {"displayName", run.tool}, {"lead", run.lead}}),
          300s);
      if (!sent) break;
      if (live) {
        sent = pager.send(envelope("tool.progress", {{"blockId", id}, {"tool", run.tool}, {"detail", output}}), 300s);
      } else {
        sent = pager.send(envelope("tool.end", {{"blockId", id}, {"ok", true}, {"detail", output}}), 300s);
      }
    }
    return sent;
  });
}

}  // namespace

BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(DeltaToScreen)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseManualTime();
BENCHMARK(FrameCost)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

BENCHMARK(Thinking)
    ->Apply(bench_support::reasoning_spans)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
BENCHMARK(Tools)
    ->ArgNames({"blocks", "KiB", "live"})
    ->Args({100, 300, 1})
    ->Args({100, 300, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

int main(int argc, char** argv) {
  // A pager that dies mid-write must fail the write, not end the bench.
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
