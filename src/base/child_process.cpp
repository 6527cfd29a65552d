#include "base/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>
#include <thread>

extern char** environ;

namespace child_process {
namespace {

using Clock = std::chrono::steady_clock;

// The inherited environment with `extra` set over it.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const auto& [k, v] : extra) overridden = overridden || k == name;
    if (!overridden) out.push_back(entry);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

// Milliseconds until `until`, at least 0 and at most `cap`.
int wait_ms(Clock::time_point until, int cap) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left + 1, 0, cap));
}

// How long output is still read once the child has exited: a background job
// that inherited the pipe may hold it open long after.
constexpr std::chrono::milliseconds kExitGrace{50};
// A running job's pipes, and what one poll reads of each at most.
constexpr int kJobPipeBytes = 1 << 20;
constexpr std::size_t kJobPollBytes = std::size_t{4} << 20;
// How often a child that keeps its output open is checked for having exited.
constexpr int kExitCheckMs = 10;

// Writes to a child's input raise no SIGPIPE in the pager: the signal is
// blocked on this thread while the child runs, and one it raised is taken back.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
  }
  ~SigpipeGuard() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe_only;
      sigemptyset(&pipe_only);
      sigaddset(&pipe_only, SIGPIPE);
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_only, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t old_{};
  bool was_pending_ = false;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The process groups of the children started here whose leaders are not
// reaped yet: what the pager ends when it is ended. Plain atomics, so a
// signal handler may read them.
constexpr std::size_t kMaxGroups = 32;
std::atomic<pid_t> g_groups[kMaxGroups];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void note_group(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t free = 0;
    if (slot.compare_exchange_strong(free, group)) return;
  }
}

void forget_group(pid_t group) {
  for (auto& slot : g_groups) {
    pid_t mine = group;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

// Signals the group and its leader (which may have left it for a group of
// its own); the leader is our unreaped child, so its pid is still its own.
void signal_group(pid_t group, int sig) {
  ::kill(-group, sig);
  ::kill(group, sig);
}

// True once no process is left in the group, the leader reaped on the way.
bool group_gone(pid_t group) {
  int status = 0;
  (void)::waitpid(group, &status, WNOHANG);
  const auto none = [](pid_t target) { return ::kill(target, 0) != 0 && errno == ESRCH; };
  return none(-group) && none(group);
}

// SIGTERM (and SIGCONT, so a stopped group hears it) to every group, SIGKILL
// to those left after `grace`, the leaders reaped. Safe in a signal handler:
// kill, waitpid and nanosleep only.
void end_groups(const pid_t* groups, std::size_t n, std::chrono::milliseconds grace) {
  for (std::size_t i = 0; i < n; ++i) {
    signal_group(groups[i], SIGTERM);
    signal_group(groups[i], SIGCONT);
  }
  constexpr long kStepMs = 10;
  for (long waited = 0;; waited += kStepMs) {
    bool all_gone = true;
    for (std::size_t i = 0; i < n; ++i) all_gone = group_gone(groups[i]) && all_gone;
    if (all_gone) return;
    if (waited >= grace.count()) break;
    const timespec step{0, kStepMs * 1'000'000};
    ::nanosleep(&step, nullptr);
  }
  for (std::size_t i = 0; i < n; ++i) signal_group(groups[i], SIGKILL);
  for (std::size_t i = 0; i < n; ++i) {
    int status = 0;
    while (::waitpid(groups[i], &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// A started child and the pager's ends of its pipes (-1 where none).
struct Spawned {
  int rc = 0;  // posix_spawn's error; 0 when it started
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  int in = -1;
};

// Starts argv in its own process group (so a stop reaches its children) with
// no blocked signals and default actions, whatever the calling thread has.
Spawned spawn_piped(const std::vector<std::string>& argv, const Options& options) {
  Spawned sp;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int in_fds[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || (options.capture_stderr && ::pipe2(err_pipe, O_CLOEXEC) != 0) ||
      (options.input && ::pipe2(in_fds, O_CLOEXEC) != 0)) {
    for (int* fd : {&out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1], &in_fds[0], &in_fds[1]}) close_fd(*fd);
    sp.rc = errno;
    return sp;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&actions, in_fds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  if (options.capture_stderr) {
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Descriptors the pager opened without close-on-exec stay with the pager.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> env_strings = child_environment(options.extra_env);
  std::vector<char*> envp;
  for (const auto& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  sp.rc = ::posix_spawnp(&sp.pid, args[0], &actions, &attr, args.data(), envp.data());
  if (sp.rc == 0 && !options.outlives_pager) note_group(sp.pid);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  close_fd(in_fds[0]);
  sp.out = out_pipe[0];
  sp.err = err_pipe[0];
  sp.in = in_fds[1];
  if (sp.rc != 0) {
    close_fd(sp.out);
    close_fd(sp.err);
    close_fd(sp.in);
  }
  return sp;
}

// Characters that start in `bytes` (continuation bytes do not).
std::size_t count_chars(std::string_view bytes) {
  return static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xc0) != 0x80; }));
}

}  // namespace

Result run(const std::vector<std::string>& argv, const Options& options) {
  Result result;
  if (argv.empty()) return result;

  std::optional<SigpipeGuard> sigpipe_guard;
  if (options.input) sigpipe_guard.emplace();
  const Spawned sp = spawn_piped(argv, options);
  if (sp.rc != 0) {
    result.spawn_error = sp.rc;
    return result;
  }
  const pid_t pid = sp.pid;
  int in_fd = sp.in;
  struct Stream {
    int fd;
    std::string* sink;
  };
  std::vector<Stream> open{{sp.out, &result.out}};
  if (sp.err >= 0) open.push_back({sp.err, &result.err});
  result.started = true;

  std::string_view input = options.input ? std::string_view(*options.input) : std::string_view();
  if (in_fd >= 0) ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  if (input.empty()) close_fd(in_fd);

  const auto kill_group = [&](int& status) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_group(pid);
  };

  // "Exited" is decided by the child's status, never by the end of its
  // output; a time-out kills its whole process group.
  const std::optional<Clock::time_point> deadline =
      options.timeout ? std::optional(Clock::now() + *options.timeout) : std::nullopt;
  std::optional<Clock::time_point> exited_at;
  int status = 0;
  char buf[4096];
  for (;;) {
    if (!exited_at) {
      const pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        exited_at = Clock::now();
        forget_group(pid);
      }
      if (w < 0 && errno != EINTR) {
        forget_group(pid);
        break;  // not our child any more: nothing to report
      }
    }
    if (exited_at && (open.empty() || Clock::now() >= *exited_at + kExitGrace)) break;
    if (!exited_at && deadline && Clock::now() >= *deadline) {
      kill_group(status);
      result.timed_out = true;
      break;
    }
    const int wait = exited_at  ? wait_ms(*exited_at + kExitGrace, kExitCheckMs)
                     : deadline ? wait_ms(*deadline, kExitCheckMs)
                                : kExitCheckMs;
    const bool writing = in_fd >= 0 && !exited_at;
    pollfd polls[3];
    nfds_t n = 0;
    for (const Stream& st : open) polls[n++] = {st.fd, POLLIN, 0};
    if (writing) polls[n++] = {in_fd, POLLOUT, 0};
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(wait, 1)));
      continue;
    }
    if (::poll(polls, n, wait) <= 0) continue;  // time-out or a signal: check the child again
    if (writing && polls[n - 1].revents != 0) {
      const ssize_t put = ::write(in_fd, input.data(), input.size());
      if (put >= 0) {
        input.remove_prefix(static_cast<std::size_t>(put));
        if (input.empty()) close_fd(in_fd);
      } else if (errno != EINTR && errno != EAGAIN) {
        // It closed its input early: it cannot have taken the text.
        result.input_failed = true;
      }
    }
    for (std::size_t i = open.size(); i-- > 0;) {
      if (polls[i].revents == 0) continue;
      const ssize_t got = ::read(open[i].fd, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {  // end of this stream
        ::close(open[i].fd);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      std::string& sink = *open[i].sink;
      const std::size_t room = options.max_output - std::min(options.max_output, sink.size());
      sink.append(buf, std::min(room, static_cast<std::size_t>(got)));
    }
    if (result.input_failed) {
      if (!exited_at) kill_group(status);
      exited_at = exited_at.value_or(Clock::now());
      break;
    }
  }
  for (const Stream& st : open) ::close(st.fd);
  if (in_fd >= 0) result.input_failed = true;  // exited or killed before taking it all
  close_fd(in_fd);
  if (exited_at && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

Job::Job(const std::vector<std::string>& argv, const Options& options) : max_output_(options.max_output) {
  if (argv.empty()) {
    result_.spawn_error = ENOENT;
    return;
  }
  Options piped = options;
  piped.input.reset();
  const Spawned sp = spawn_piped(argv, piped);
  if (sp.rc != 0) {
    result_.spawn_error = sp.rc;
    return;
  }
  result_.started = true;
  pid_ = sp.pid;
  out_fd_ = sp.out;
  err_fd_ = sp.err;
  for (int fd : {out_fd_, err_fd_}) {
    if (fd < 0) continue;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // What the child writes between two of the caller's passes waits in the
    // pipe: a small one holds a fast writer to one pipeful per pass.
    ::fcntl(fd, F_SETPIPE_SZ, kJobPipeBytes);
  }
}

Job::~Job() {
  close_fd(out_fd_);
  close_fd(err_fd_);
  if (!result_.started || reaped_) return;
  forget_group(pid_);
  end_groups(&pid_, 1, kEndGrace);
}

bool Job::poll() {
  if (!result_.started || done_) return true;
  const auto now = Clock::now();
  if (!reaped_) {
    const pid_t w = ::waitpid(pid_, &status_, WNOHANG);
    if (w == pid_ || (w < 0 && errno != EINTR)) {
      reaped_ = true;
      exited_at_ = now;
      forget_group(pid_);
    }
  }
  char buf[64 << 10];
  const auto drain = [&](int& fd, std::string& sink, std::size_t& chars) {
    // A bounded amount per call, so a flood cannot hold the caller's loop.
    for (std::size_t taken = 0; fd >= 0 && taken < kJobPollBytes;) {
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      if (got <= 0) {
        close_fd(fd);
        return;
      }
      const std::string_view part(buf, static_cast<std::size_t>(got));
      taken += part.size();
      chars += count_chars(part);
      sink.append(part.substr(0, max_output_ - std::min(max_output_, sink.size())));
    }
  };
  drain(out_fd_, result_.out, out_chars_);
  drain(err_fd_, result_.err, err_chars_);
  if (reaped_) {
    done_ = (out_fd_ < 0 && err_fd_ < 0) || now >= exited_at_ + kExitGrace;
    if (done_) {
      close_fd(out_fd_);
      close_fd(err_fd_);
    }
    return done_;
  }
  if (rung_ > 0 && rung_ < 3 && now >= rung_at_ + std::chrono::seconds(1)) interrupt();
  return false;
}

void Job::interrupt() {
  if (!result_.started || reaped_ || rung_ >= 3) return;
  static constexpr int kLadder[] = {SIGINT, SIGTERM, SIGKILL};
  ::kill(-pid_, kLadder[rung_]);
  ++rung_;
  rung_at_ = Clock::now();
}

void end_all_groups() {
  pid_t groups[kMaxGroups];
  std::size_t n = 0;
  for (auto& slot : g_groups)
    if (const pid_t g = slot.exchange(0); g > 0) groups[n++] = g;
  end_groups(groups, n, kEndGrace);
}

AttachedResult run_attached(const std::vector<std::string>& argv) {
  AttachedResult result;
  if (argv.empty()) {
    result.spawn_error = ENOENT;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty >= 0) {
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&actions, tty, fd);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (tty >= 0) ::close(tty);
  if (rc != 0) {
    result.spawn_error = rc;
  } else {
    result.started = true;
    // In the pager's group it is signalled by its own id only.
    note_group(pid);
    while (::waitpid(pid, &result.wait_status, 0) < 0 && errno == EINTR) {
    }
    forget_group(pid);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

std::string describe_wait_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return "signal " + std::to_string(WTERMSIG(wait_status));
  return "status " + std::to_string(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : wait_status);
}

}  // namespace child_process
