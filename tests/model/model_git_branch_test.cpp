/*
 * Checks the branch label that the model reads from real git repositories built in temporary
 * directories. A test points a model's cwd at a directory and calls refresh_git_branch, which
 * stores the label in git_branch and the time of the query in git_checked_at. That time also
 * limits how often git is asked, so a test that refreshes more than once moves the frozen clock or
 * resets the field in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/child_process.hpp"
#include "base/env.hpp"
#include "model/model.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
using model::AppModel;

namespace {

using test_support::TempDir;

// Runs git for the test's own set-up, isolated from any user configuration.
void git(const fs::path& dir, std::vector<std::string> args) {
  // The -C and -c options belong to git itself and must come before the subcommand, so args goes
  // on at the end. The fixed identity lets commit work without configuration, and the fixed
  // default branch makes "main" a label the tests can expect.
  std::vector<std::string> argv = {"git",
                                   "-C",
                                   dir.string(),
                                   "-c",
                                   "user.name=t",
                                   "-c",
                                   "user.email=t@example.invalid",
                                   "-c",
                                   "init.defaultBranch=main",
                                   "-c",
                                   "commit.gpgsign=false"};
  argv.insert(argv.end(), args.begin(), args.end());
  child_process::Options options;
  options.extra_env = {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}, {"HOME", dir.string()}};
  options.timeout = std::chrono::seconds(20);
  // args must not be empty, since its first entry labels a failure.
  ASSERT_TRUE(child_process::run(argv, options).succeeded()) << args.front();
}

void make_repo(const fs::path& dir) {
  git(dir, {"init", "-q"});
  // The empty commit gives HEAD something to point at; detaching it would fail in a repository
  // without commits.
  git(dir, {"commit", "-q", "--allow-empty", "-m", "first"});
}

AppModel model_in(const fs::path& dir) {
  env::ScopedFake fake;
  AppModel m;
  m.clock.freeze();
  m.cwd = dir.string();
  return m;
}

}  // namespace

TEST(GitBranch, NamesTheCheckedOutBranch) {
  TempDir repo;
  make_repo(repo.root);
  AppModel m = model_in(repo.root);
  m.refresh_git_branch();
  EXPECT_EQ(m.git_branch, "main");
  EXPECT_EQ(m.git_checked_at, m.clock.now());
}

TEST(GitBranch, DetachedHeadShowsTheShortCommit) {
  TempDir repo;
  make_repo(repo.root);
  git(repo.root, {"checkout", "-q", "--detach"});
  AppModel m = model_in(repo.root);
  m.refresh_git_branch();
  // Five characters are the "@" and at least four hex digits, the shortest abbreviation git
  // allows.
  ASSERT_GE(m.git_branch.size(), 5u);
  EXPECT_EQ(m.git_branch[0], '@');
  EXPECT_TRUE(m.git_branch.find_first_not_of("0123456789abcdef", 1) == std::string::npos) << m.git_branch;
}

TEST(GitBranch, EmptyOutsideARepositoryOrAnExistingDirectory) {
  TempDir plain;
  struct Case {
    std::string cwd;
  } cases[] = {{plain.root.string()}, {(plain.root / "missing").string()}, {""}, {"--version"}};
  for (const auto& c : cases) {
    AppModel m = model_in(c.cwd);
    // The old label proves that a failed lookup clears the field and does not just leave it.
    m.git_branch = "stale";
    m.refresh_git_branch();
    EXPECT_EQ(m.git_branch, "") << c.cwd;
  }
}

TEST(GitBranch, QueriesAtMostEveryEightSeconds) {
  TempDir repo;
  make_repo(repo.root);
  AppModel m = model_in(repo.root);
  m.refresh_git_branch();
  ASSERT_EQ(m.git_branch, "main");

  git(repo.root, {"checkout", "-q", "-b", "feature"});
  // At 7999 ms the refresh is skipped and git_checked_at stays put. If the skipped call renewed
  // it, the query one millisecond later would not run either.
  m.clock.advance(std::chrono::milliseconds(7999));
  m.refresh_git_branch();
  EXPECT_EQ(m.git_branch, "main");  // no query ran

  m.clock.advance(std::chrono::milliseconds(1));
  m.refresh_git_branch();
  EXPECT_EQ(m.git_branch, "feature");

  // Clearing the instant (a new working directory) queries at once.
  git(repo.root, {"checkout", "-q", "main"});
  m.git_checked_at.reset();
  m.refresh_git_branch();
  EXPECT_EQ(m.git_branch, "main");
}

TEST(GitBranch, NeverRunsHeadless) {
  TempDir repo;
  make_repo(repo.root);
  AppModel m = model_in(repo.root);
  m.headless = true;
  m.refresh_git_branch();
  EXPECT_EQ(m.git_branch, "");
  // Headless mode returns before the time is recorded, so no query is counted.
  EXPECT_FALSE(m.git_checked_at.has_value());
}
