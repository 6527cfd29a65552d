#pragma once
// Errors that end the process: a chain of context messages, outermost first,
// printed as "Error: ..." with its causes.

#include <optional>
#include <string>
#include <vector>

namespace error {

struct Error {
  std::vector<std::string> chain;  // outermost message first; never empty

  explicit Error(std::string message);
  // The operating system's text for an errno value.
  static Error from_errno(int err);

  // Wraps this error in an outer message.
  Error context(std::string outer) &&;
};

// Nothing on success.
using Status = std::optional<Error>;

// "Error: outer", then, when there are causes, a blank line, "Caused by:"
// and one indented line per cause (numbered when there are two or more).
std::string format_chain(const Error& e);

}  // namespace error
