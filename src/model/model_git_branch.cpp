// The header's version-control branch of the working directory, queried at
// most every 8 seconds.

#include <filesystem>

#include "base/child_process.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {
namespace {

constexpr std::chrono::seconds kThrottle{8};

// Runs git in `dir` without a shell, prompts or optional locks, for about a
// second at most; the trimmed output on success.
std::optional<std::string> git_output(const std::string& dir, std::initializer_list<const char*> args) {
  std::vector<std::string> argv = {"git", "-C", dir};
  argv.insert(argv.end(), args.begin(), args.end());
  child_process::Options options;
  options.extra_env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_OPTIONAL_LOCKS", "0"}};
  options.timeout = std::chrono::milliseconds(1000);
  const child_process::Result r = child_process::run(argv, options);
  if (!r.succeeded()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < r.out.size();) utf8::append(text, utf8::decode(r.out, i));
  return std::string(utf8::trim(text));
}

}  // namespace

void AppModel::refresh_git_branch() {
  if (headless) return;
  if (cwd.empty()) {
    git_branch.clear();
    return;
  }
  const Instant now = clock.now();
  if (git_checked_at && std::chrono::duration_cast<std::chrono::seconds>(now - *git_checked_at) < kThrottle) return;
  git_checked_at = now;

  std::error_code ec;
  if (!std::filesystem::is_directory(cwd, ec)) {
    git_branch.clear();
    return;
  }
  const auto branch = git_output(cwd, {"rev-parse", "--abbrev-ref", "HEAD"});
  if (!branch) {
    git_branch.clear();
    return;
  }
  if (!branch->empty() && *branch != "HEAD") {
    git_branch = *branch;
    return;
  }
  // Detached head: show the short commit instead.
  const auto commit = git_output(cwd, {"rev-parse", "--short", "HEAD"});
  git_branch = commit && !commit->empty() ? "@" + *commit : "";
}

}  // namespace model
