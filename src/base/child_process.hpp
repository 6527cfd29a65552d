#pragma once
// Short child processes run to completion: an argument vector (never a
// shell), standard input from /dev/null or a given text, standard error discarded, standard
// output captured, no other descriptor inherited, and a time-out after which
// the child's whole process group is killed.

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
  std::chrono::milliseconds timeout{1000};
  std::size_t max_output = 1 << 20;  // output beyond this is read and dropped
  // When set, standard input is a pipe that receives this text and is then
  // closed, so the child sees its end.
  std::optional<std::string> input;
};

struct Result {
  bool started = false;
  bool timed_out = false;  // killed at the time-out; otherwise it exited
  int exit_code = -1;      // -1 unless it exited normally
  std::string out;
  bool input_failed = false;  // the child stopped reading before the whole input

  bool succeeded() const { return started && !timed_out && !input_failed && exit_code == 0; }
};

// argv[0] is looked up in PATH.
Result run(const std::vector<std::string>& argv, const Options& options = {});

}  // namespace child_process
