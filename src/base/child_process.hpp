#pragma once
// Child processes run to completion: an argument vector (never a shell
// unless argv names one), standard input from /dev/null or a given text,
// standard output captured, standard error discarded or captured, no other
// descriptor inherited, and a time-out after which the child's whole process
// group is killed.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace child_process {

struct Options {
  // Set in the child's environment on top of the inherited one.
  std::vector<std::pair<std::string, std::string>> extra_env;
  // None: the child runs as long as it takes.
  std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(1000);
  std::size_t max_output = 1 << 20;  // output beyond this is read and dropped (per stream)
  std::string cwd;                   // the child's working directory; empty: the pager's
  bool capture_stderr = false;       // into `err` instead of discarding it
  // When set, standard input is a pipe that receives this text and is then
  // closed, so the child sees its end.
  std::optional<std::string> input;
  // Left running when the pager ends (a file opener and the viewer it
  // starts); every other child's process group ends with the pager.
  bool outlives_pager = false;
};

// How long a process group has between SIGTERM and SIGKILL when it is ended.
inline constexpr std::chrono::milliseconds kEndGrace{500};

struct Result {
  bool started = false;
  int spawn_error = 0;     // errno when it did not start
  bool timed_out = false;  // killed at the time-out; otherwise it exited
  int exit_code = -1;      // -1 unless it exited normally
  std::string out;
  std::string err;            // with `capture_stderr`
  bool input_failed = false;  // the child stopped reading before the whole input

  bool succeeded() const { return started && !timed_out && !input_failed && exit_code == 0; }
};

// argv[0] is looked up in PATH.
Result run(const std::vector<std::string>& argv, const Options& options = {});

// A child run beside the caller's own loop (options.timeout and input do not
// apply): `poll` reads what it wrote so far without waiting, keeping at most
// `max_output` bytes per stream while counting every character. Destroying
// a job that still runs ends its process group (SIGTERM, then SIGKILL after
// kEndGrace).
class Job {
 public:
  Job(const std::vector<std::string>& argv, const Options& options);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  bool started() const { return result_.started; }
  int spawn_error() const { return result_.spawn_error; }
  // Reads what is ready; true once the child has exited and its output ended
  // (or stayed open a moment past the exit, held by something it started).
  bool poll();
  // One rung of the stop ladder for the whole process group: SIGINT, then
  // SIGTERM, then SIGKILL; `poll` climbs on by itself a second after a rung.
  void interrupt();
  bool interrupted() const { return rung_ > 0; }

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }
  std::size_t out_chars() const { return out_chars_; }
  std::size_t err_chars() const { return err_chars_; }
  int wait_status() const { return status_; }  // once `poll` returned true

 private:
  Result result_;
  std::size_t max_output_;
  int pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  bool done_ = false;
  std::chrono::steady_clock::time_point exited_at_;
  int rung_ = 0;
  std::chrono::steady_clock::time_point rung_at_;
  std::size_t out_chars_ = 0;
  std::size_t err_chars_ = 0;
};

// Ends the process group of every child still running (SIGTERM, then SIGKILL
// after kEndGrace): for the pager's own end by a signal, so only calls that
// are safe in a signal handler are made.
void end_all_groups();

// A program that takes over the terminal for a while (an external editor).
struct AttachedResult {
  bool started = false;
  int spawn_error = 0;  // errno when it did not start
  int wait_status = 0;  // as waitpid reports it
};

// Runs argv (argv[0] looked up in PATH) on the terminal and waits for it,
// with no time-out: its standard streams are "/dev/tty" when that opens,
// else the pager's own, and it stays in the pager's (foreground) process
// group. Meanwhile the pager ignores SIGINT and SIGQUIT, so a Ctrl+C meant
// for the program does not end the pager; end_all_groups ends it as it ends
// the other children.
AttachedResult run_attached(const std::vector<std::string>& argv);
// "status 1" or "signal 9".
std::string describe_wait_status(int wait_status);

}  // namespace child_process
