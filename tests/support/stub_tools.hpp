#pragma once
// Stub desktop tools (clipboard readers, the file opener) for code that runs
// child processes: the stubs' folder becomes the real PATH, because a child
// is looked up there, and the given variables are set for real too; both
// come back when the fixture ends. Each stub logs its arguments, one call a
// line, each argument in brackets: "[-t][image/png]".

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/files.hpp"

namespace test_support {

class StubTools {
 public:
  explicit StubTools(const std::map<std::string, std::string>& vars = {}) {
    std::filesystem::create_directories(bin_);
    set("PATH", bin_.string());
    for (const auto& [k, v] : vars) set(k, v);
  }
  ~StubTools() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  StubTools(const StubTools&) = delete;
  StubTools& operator=(const StubTools&) = delete;

  // A tool that logs its call, then runs `body` (sh).
  void stub(const std::string& name, const std::string& body) const {
    const std::filesystem::path p = bin_ / name;
    write_file(p,
               "#!/bin/sh\nprintf '[%s]' \"$@\" >> '" + log(name) + "'\necho >> '" + log(name) + "'\n" + body + "\n");
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  std::string calls(const std::string& name) const { return read_file(log(name)); }
  // Waits (generously) for a tool started in the background to log a call.
  std::string wait_calls(const std::string& name) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls(name).empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return calls(name);
  }
  const std::filesystem::path& root() const { return dir_.root; }

 private:
  void set(const std::string& name, const std::string& value) {
    const char* old = ::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::string log(const std::string& name) const { return (dir_.root / (name + ".calls")).string(); }

  TempDir dir_;
  std::filesystem::path bin_ = dir_.root / "bin";
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace test_support
