/*
 * Runs a program with exactly the arguments, environment and descriptors a test names, and
 * collects its output and exit code under a deadline. run_process prepares everything before the
 * fork, exec_child arranges the descriptors in the child, and the parent then serves stdin, stdout
 * and stderr from one poll loop before it reaps the child. A descriptor of -1 means closed
 * throughout, and the loop runs while either output is still open.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

namespace test_support {
namespace {

// Resetting to -1 makes a second close do nothing. Without it, Pipe's destructor could close an
// unrelated descriptor that had since been given the same number.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged.
// execve needs the null at the end.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Only async-signal-safe calls between fork and exec.
// `mapping` is sorted by target; `parked` has one slot per entry.
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp,
                             const std::vector<std::pair<int, int>>& mapping, std::vector<int>& parked) {
  // Move every source above all targets first, so that no target overwrites
  // a source still to be mapped.
  const int above_targets = mapping.back().first + 1;
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    // With 0 taken from 5 and 1 taken from 0, a direct dup2 onto 0 would destroy the source for 1.
    // Parking also covers a source equal to its target, where dup2 would do nothing and leave
    // close-on-exec set.
    parked[i] = ::fcntl(mapping[i].second, F_DUPFD, above_targets);
    if (parked[i] < 0) ::_exit(126);
  }
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    if (::dup2(parked[i], mapping[i].first) < 0) ::_exit(126);
  }
  // Close everything else, so the child sees exactly the descriptors asked for.
  int next = 3;
  // Closes the gaps between the sorted targets: for 0, 1, 2 and 7 it closes 3 to 6, and the call
  // after the loop closes 8 and up, parked copies included.
  for (const auto& [target, source] : mapping) {
    if (target < next) continue;
    if (target > next) ::close_range(static_cast<unsigned>(next), static_cast<unsigned>(target - 1), 0);
    next = target + 1;
  }
  ::close_range(static_cast<unsigned>(next), UINT_MAX, 0);
  // No controlling terminal: a program under test must never find the
  // terminal the tests run in through /dev/tty and draw over it.
  ::setsid();
  ::signal(SIGPIPE, SIG_DFL);  // as a normal parent leaves it, not as this test ignores it
  ::execve(program, argv, envp);
  ::_exit(127);
}

}  // namespace

// Both ends are close-on-exec; the child keeps an end only through the dup2 copies made in
// exec_child.
Pipe::Pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  read = fds[0];
  write = fds[1];
}

Pipe::~Pipe() {
  close_read();
  close_write();
}

void Pipe::close_read() { close_fd(read); }
void Pipe::close_write() { close_fd(write); }

// Blocks until every writer has closed the other end. A read error other than EINTR also ends it,
// and what arrived so far is returned.
std::string read_all(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return out;
    }
  }
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A short write just continues from done; only an error other than an interruption gives
    // false.
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ProcessResult run_process(const std::string& program, const ProcessOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not end the test

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings;
  // The child gets these variables alone and inherits nothing from the test's own environment.
  for (const auto& [k, v] : options.env) env_strings.push_back(k + "=" + v);
  auto argv = c_strings(argv_strings);
  auto envp = c_strings(env_strings);

  Pipe in, out, err;
  int terminal_master = -1, terminal_slave = -1;
  // A given descriptor wins over a terminal, and a terminal over the pipe.
  int child_stdin = in.read;
  if (options.stdin_fd) {
    child_stdin = *options.stdin_fd;
  } else if (options.stdin_terminal) {
    terminal_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_master < 0 || ::grantpt(terminal_master) != 0 || ::unlockpt(terminal_master) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    terminal_slave = ::open(::ptsname(terminal_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_slave < 0) throw std::runtime_error("cannot open the pseudo-terminal");
    child_stdin = terminal_slave;
  }

  std::vector<std::pair<int, int>> mapping{
      {0, child_stdin}, {1, options.stdout_fd.value_or(out.write)}, {2, err.write}};
  for (const auto& [target, source] : options.fds) mapping.emplace_back(target, source);
  // exec_child takes the highest target from the back and walks the gaps in ascending order.
  std::sort(mapping.begin(), mapping.end());

  // Allocated before the fork, because the child may not allocate.
  std::vector<int> parked(mapping.size());
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(program.c_str(), argv.data(), envp.data(), mapping, parked);

  in.close_read();
  // As long as the parent holds a write end itself, reading that pipe never reaches end of file
  // and the loop would run to its deadline.
  out.close_write();
  if (options.stdout_fd) out.close_read();
  err.close_write();
  close_fd(terminal_slave);
  // With nothing to send, closing now gives a child reading the pipe end of file at once.
  if (options.stdin_fd || options.stdin_terminal || options.stdin_data.empty()) in.close_write();
  // POLLOUT promises only some room. A blocking write of a large input could stall here while the
  // child is stuck on output that nobody reads.
  if (in.write >= 0) ::fcntl(in.write, F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::size_t written = 0;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (out.read >= 0 || err.read >= 0) {
    std::vector<pollfd> fds;
    if (out.read >= 0) fds.push_back({out.read, POLLIN, 0});
    if (err.read >= 0) fds.push_back({err.read, POLLIN, 0});
    if (in.write >= 0) fds.push_back({in.write, POLLOUT, 0});
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait forever, so this check has to come first. Less than
    // a millisecond left rounds to 0 and counts as timed out.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in.write) {
        const ssize_t n = ::write(in.write, options.stdin_data.data() + written, options.stdin_data.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // Closing after the last byte gives the child its end of file. A child that stopped
        // reading ends the feeding too, without failing the run.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.stdin_data.size()) in.close_write();
        continue;
      }
      char buf[65536];
      const ssize_t n = ::read(p.fd, buf, sizeof buf);
      std::string& sink = p.fd == out.read ? result.out : result.err;
      if (n > 0) {
        sink.append(buf, static_cast<std::size_t>(n));
        // The whole output is searched, since the text may be split across two reads. The inner
        // loop must then stop, because fds still lists descriptors that are now closed.
        if (!options.kill_once_out_has.empty() && result.out.find(options.kill_once_out_has) != std::string::npos) {
          ::kill(pid, SIGKILL);
          out.close_read();
          err.close_read();
          break;
        }
      } else if (n == 0 || errno != EINTR) {
        p.fd == out.read ? out.close_read() : err.close_read();
      }
    }
  }
  // A child may close both outputs and still read stdin; without this close the wait below could
  // hang.
  in.close_write();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Kept open until the child is gone, since closing the master hangs up the child's terminal.
  close_fd(terminal_master);
  // After a timeout or a death by signal, exit_code keeps its initial value.
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace test_support
