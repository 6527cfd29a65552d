#pragma once
// Every read of the process environment goes through here, so that rules
// that depend on it can be tested without touching the real environment.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace env {

// The variable's bytes; none when unset.
std::optional<std::string> raw(std::string_view name);
// The variable as text; none when unset or not valid UTF-8.
std::optional<std::string> var(std::string_view name);
// Set with any value, the empty one and invalid UTF-8 included.
bool present(std::string_view name);

// Writes the real process environment (seen by child processes).
void set(std::string_view name, std::string_view value);
void unset(std::string_view name);

// Test seam: while alive, reads see exactly `vars` instead of the process
// environment, and set/unset change `vars`. Not thread-safe; tests only.
class ScopedFake {
 public:
  explicit ScopedFake(std::map<std::string, std::string> vars = {});
  ~ScopedFake();
  ScopedFake(const ScopedFake&) = delete;
  ScopedFake& operator=(const ScopedFake&) = delete;

 private:
  std::map<std::string, std::string> vars_;
  std::map<std::string, std::string>* previous_;
};

}  // namespace env
