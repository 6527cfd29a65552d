// A stand-in engine for end-to-end tests and the demo. It starts the pager
// with two inherited pipes (QUORLE_PAGER_A2P_FD / QUORLE_PAGER_P2A_FD),
// replays a2p lines from a script with delays, and records every p2a line
// the pager sends.
//
//   scripted_engine [--record FILE] [--pid-file FILE] SCRIPT -- PAGER [ARGS...]
//
// Script lines:
//   {...}                 an a2p envelope, sent after the current delay
//   @delay MS             the delay before each later envelope (default 0)
//   @sleep MS             wait
//   @wait TYPE [MS]       wait until the pager sent one more p2a TYPE (default 60 s)
//   @file NAME            wait until the file NAME exists (the test's signal; up to 60 s)
//   @touch NAME           create the file NAME (the engine's signal to the test)
//   @replay FILE          send every envelope of FILE (relative to the script)
//   @repeat N {...{n}...} send the envelope N times, {n} counting from 1
//   @close                close the a2p pipe (the pager sees the engine leave)
//   # ...                 a comment
// The engine never writes to the terminal; it ends with the pager's status.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Received {
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::string, int> count;  // p2a lines seen, by type
  bool closed = false;
};

int a2p_write = -1;
Received received;
std::map<std::string, int> consumed;
std::chrono::milliseconds delay{0};

void send_line(const std::string& line) {
  if (a2p_write < 0) return;
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  const std::string out = line + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(a2p_write, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The "type" member of a p2a line, found by text: the pager writes compact
// JSON with sorted keys.
std::string type_of(const std::string& line) {
  const std::string key = "\"type\":\"";
  const auto at = line.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  const auto end = line.find('"', start);
  return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

void read_p2a(int fd, std::string record_path) {
  std::ofstream record;
  if (!record_path.empty()) record.open(record_path, std::ios::binary | std::ios::app);
  std::string pending;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (record.is_open()) record << line << '\n' << std::flush;
      std::lock_guard<std::mutex> g(received.lock);
      ++received.count[type_of(line)];
      received.changed.notify_all();
    }
  }
  std::lock_guard<std::mutex> g(received.lock);
  received.closed = true;
  received.changed.notify_all();
}

bool wait_for(const std::string& type, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> g(received.lock);
  const int want = ++consumed[type];
  return received.changed.wait_for(g, timeout, [&] { return received.count[type] >= want || received.closed; }) &&
         received.count[type] >= want;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

void run_script(const std::filesystem::path& path);

void run_line(const std::string& raw, const std::filesystem::path& dir) {
  const std::string line = raw.substr(0, raw.find_last_not_of(" \t\r") + 1);
  if (line.empty() || line[0] == '#') return;
  if (line[0] == '{') return send_line(line);
  const auto space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (word == "@delay") {
    delay = std::chrono::milliseconds(std::atol(rest.c_str()));
  } else if (word == "@sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(rest.c_str())));
  } else if (word == "@wait") {
    const auto sp = rest.find(' ');
    const long ms = sp == std::string::npos ? 60000 : std::atol(rest.c_str() + sp + 1);
    if (!wait_for(rest.substr(0, sp), std::chrono::milliseconds(ms))) {
      std::fprintf(stderr, "scripted_engine: no p2a %s within %ld ms\n", rest.substr(0, sp).c_str(), ms);
    }
  } else if (word == "@file") {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(rest) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } else if (word == "@touch") {
    std::ofstream(rest).flush();
  } else if (word == "@replay") {
    run_script(dir / rest);
  } else if (word == "@repeat") {
    const auto sp = rest.find(' ');
    const long n = std::atol(rest.c_str());
    const std::string body = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
    for (long i = 1; i <= n; ++i) send_line(replace_all(body, "{n}", std::to_string(i)));
  } else if (word == "@close") {
    if (a2p_write >= 0) ::close(a2p_write);
    a2p_write = -1;
  } else {
    std::fprintf(stderr, "scripted_engine: unknown line: %s\n", line.c_str());
  }
}

void run_script(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "scripted_engine: cannot read %s\n", path.c_str());
    return;
  }
  std::string line;
  while (std::getline(in, line)) run_line(line, path.parent_path());
}

}  // namespace

int main(int argc, char** argv) {
  std::string record;
  std::string pid_file;
  std::string script;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (a == "--record" && i + 1 < argc) {
      record = argv[++i];
    } else if (a == "--pid-file" && i + 1 < argc) {
      pid_file = argv[++i];
    } else {
      script = a;
    }
  }
  if (script.empty() || i + 1 >= argc) {
    std::fprintf(stderr, "usage: scripted_engine [--record FILE] [--pid-file FILE] SCRIPT -- PAGER [ARGS...]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  int a2p[2];
  int p2a[2];
  if (::pipe2(a2p, O_CLOEXEC) != 0 || ::pipe2(p2a, O_CLOEXEC) != 0) {
    std::perror("scripted_engine: pipe");
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("scripted_engine: fork");
    return 2;
  }
  if (child == 0) {
    // The pager's ends survive exec; the engine's ends stay close-on-exec.
    const int read_end = ::dup(a2p[0]);
    const int write_end = ::dup(p2a[1]);
    ::setenv("QUORLE_PAGER_A2P_FD", std::to_string(read_end).c_str(), 1);
    ::setenv("QUORLE_PAGER_P2A_FD", std::to_string(write_end).c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[i + 1], argv + i + 1);
    std::perror("scripted_engine: exec");
    ::_exit(127);
  }
  ::close(a2p[0]);
  ::close(p2a[1]);
  a2p_write = a2p[1];
  if (!pid_file.empty()) std::ofstream(pid_file) << child << '\n';

  std::thread reader(read_p2a, p2a[0], record);
  std::thread player([&] { run_script(script); });
  player.detach();

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  reader.join();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
