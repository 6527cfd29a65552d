#pragma once
// Runs a program to completion with a controlled environment, standard input
// and inherited descriptors, in a session of its own without a controlling
// terminal, and captures what it writes.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessOptions {
  std::vector<std::string> args;           // after the program's own path
  std::map<std::string, std::string> env;  // the child's whole environment
  std::string stdin_data;                  // written to a pipe on standard input
  std::optional<int> stdin_fd;             // or this descriptor as standard input
  bool stdin_terminal = false;             // or a pseudo-terminal
  std::optional<int> stdout_fd;            // standard output elsewhere, not captured
  std::map<int, int> fds;                  // child descriptor -> parent descriptor it gets
  std::chrono::seconds timeout{60};        // the child is killed after this
  std::string kill_once_out_has;           // or as soon as its standard output holds this
};

struct ProcessResult {
  int exit_code = -1;  // -1 when it ended by a signal or was killed
  bool timed_out = false;
  std::string out;
  std::string err;
};

ProcessResult run_process(const std::string& program, const ProcessOptions& options);

// A pipe whose descriptors close with it; `read` and `write` are -1 once
// closed or handed away.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read();
  void close_write();
};

// Reads `fd` until end of input.
std::string read_all(int fd);
// Writes all of `bytes`; false on a write error.
bool write_all(int fd, const std::string& bytes);

}  // namespace test_support
