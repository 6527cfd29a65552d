// The pager as a user runs it: the release binary on a pseudo-terminal of
// 200 x 60, a real settings file in its config folder, the engine on the
// inherited pipes.
//
//   StartToFirstFrame  from starting the process to the first frame on the
//                      terminal that shows what the engine had already sent
//   DeltaToScreen      from writing one answer delta on the engine pipe to
//                      its text on the terminal, one delta at a time with the
//                      pager idle in between (the time column is the mean;
//                      median_ms and p99_ms are counters; timeouts counts
//                      deltas never seen within two seconds)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string envelope(const std::string& type, const nlohmann::json& payload) {
  return nlohmann::json{{"v", "ui/v1"}, {"dir", "a2p"}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// A home folder with a settings file, removed afterwards.
struct Home {
  fs::path root = fs::temp_directory_path() / ("quorle-pty-bench-" + std::to_string(::getpid()));
  Home() {
    fs::create_directories(root / ".quorle");
    std::ofstream(root / ".quorle" / "pager.toml") << "[ui]\ntheme = \"dark\"\n";
  }
  ~Home() { fs::remove_all(root); }
};

class Pager {
 public:
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;
  explicit Pager(const Home& home) {
    int a2p[2];
    int p2a[2];
    if (::pipe(a2p) != 0 || ::pipe(p2a) != 0) std::abort();
    winsize size{};
    size.ws_row = 60;
    size.ws_col = 200;
    pid_ = ::forkpty(&pty_, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      // The pager finds its pipes as fds 3 and 4.
      ::dup2(a2p[0], 3);
      ::dup2(p2a[1], 4);
      for (int fd : {a2p[0], a2p[1], p2a[0], p2a[1]})
        if (fd > 4) ::close(fd);
      ::setenv("HOME", home.root.c_str(), 1);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("QUORLE_PAGER_A2P_FD", "3", 1);
      ::setenv("QUORLE_PAGER_P2A_FD", "4", 1);
      ::execl(QUORLE_PAGER_BIN, "quorle-pager", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(a2p[0]);
    ::close(p2a[1]);
    a2p_ = a2p[1];
    p2a_ = p2a[0];
    ::fcntl(p2a_, F_SETFL, O_NONBLOCK);
  }
  ~Pager() {
    ::close(a2p_);
    ::kill(pid_, SIGTERM);
    // Whatever the pager writes on its way out is read and dropped.
    for (int i = 0; i < 200 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) drain(10);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ::close(p2a_);
    ::close(pty_);
  }

  void send(const std::string& line) {
    for (std::size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(a2p_, line.data() + done, line.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads the terminal until `text` shows in what arrived since the last
  // call; false after `limit`.
  bool wait_for(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      drain(static_cast<int>(left.count()));
    }
    seen_.clear();
    return true;
  }

 private:
  // Reads what the terminal and the p2a pipe hold, waiting up to `ms` for it.
  void drain(int ms) {
    pollfd fds[2] = {{pty_, POLLIN, 0}, {p2a_, POLLIN, 0}};
    if (::poll(fds, 2, ms) <= 0) return;
    char buf[65536];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(pty_, buf, sizeof buf);
      if (n > 0) seen_.append(buf, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & POLLIN) {
      while (::read(p2a_, buf, sizeof buf) > 0) {
      }
    }
  }

  pid_t pid_ = -1;
  int pty_ = -1;
  int a2p_ = -1;
  int p2a_ = -1;
  std::string seen_;
};

// A word of six letters every one of which differs from the word before, so
// the screen diff writes it whole.
std::string token(std::size_t n) {
  std::string t = "qz";
  for (std::size_t i = 0; i < 6; ++i) t += static_cast<char>('a' + (n * 7 + i * 3) % 26);
  return t;
}

void StartToFirstFrame(benchmark::State& state) {
  const Home home;
  for (auto _ : state) {
    std::optional<Pager> pager;
    pager.emplace(home);
    pager->send(envelope("system.notice", {{"journal", true}, {"text", "bench ready"}}));
    if (!pager->wait_for("bench ready", std::chrono::seconds(10))) state.SkipWithError("no first frame");
    state.PauseTiming();
    pager.reset();
    state.ResumeTiming();
  }
}

void DeltaToScreen(benchmark::State& state) {
  const Home home;
  Pager pager(home);
  pager.send(envelope("agent.running", {{"running", true}}));
  pager.send(envelope("assistant.delta", {{"blockId", "a"}, {"text", "start"}}));
  if (!pager.wait_for("start", std::chrono::seconds(10))) {
    state.SkipWithError("no first frame");
    return;
  }
  std::vector<double> ms;
  std::size_t timeouts = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    const std::string word = token(++n);
    const auto start = Clock::now();
    pager.send(envelope("assistant.delta", {{"blockId", "a"}, {"text", "\n\n" + word}}));
    if (!pager.wait_for(word, std::chrono::seconds(2))) ++timeouts;
    const auto took = Clock::now() - start;
    ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    // Idle between deltas, so no frame is held back by the frame-rate cap.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
  state.counters["timeouts"] = static_cast<double>(timeouts);
}

}  // namespace

BENCHMARK(StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(DeltaToScreen)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();

BENCHMARK_MAIN();
