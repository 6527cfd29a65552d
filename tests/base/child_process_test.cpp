#include "base/child_process.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>

using child_process::run;

TEST(ChildProcess, CapturesOutputAndExitCode) {
  auto r = run({"printf", "%s", "hello"});
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, "hello");

  r = run({"sh", "-c", "exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, ArgumentsAreNotShellWords) {
  const auto r = run({"printf", "%s", "$(echo no) ; `x` | y"});
  EXPECT_EQ(r.out, "$(echo no) ; `x` | y");
}

TEST(ChildProcess, StandardInputIsEmptyAndErrorsAreDiscarded) {
  const auto r = run({"sh", "-c", "cat; echo oops >&2"});
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, "");
}

TEST(ChildProcess, ExtraEnvironmentOverridesTheInheritedOne) {
  child_process::Options o;
  o.extra_env = {{"PATH", "/usr/bin:/bin"}, {"QUORLE_CHILD_TEST", "yes"}};
  const auto r = run({"sh", "-c", "printf %s \"$QUORLE_CHILD_TEST\""}, o);
  EXPECT_EQ(r.out, "yes");
}

TEST(ChildProcess, MissingProgramDoesNotStart) {
  const auto r = run({"quorle-no-such-program-here"});
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.succeeded());
  EXPECT_FALSE(run({}).started);
}

TEST(ChildProcess, KilledAtTheTimeOut) {
  child_process::Options o;
  o.timeout = std::chrono::milliseconds(100);
  // Silent, and one that closes its output but keeps running.
  for (const char* script : {"sleep 30", "exec >&-; sleep 30"}) {
    const auto r = run({"sh", "-c", script}, o);
    EXPECT_TRUE(r.started) << script;
    EXPECT_TRUE(r.timed_out) << script;
    EXPECT_FALSE(r.succeeded()) << script;
  }
}

TEST(ChildProcess, OutputIsCappedButDrained) {
  child_process::Options o;
  o.max_output = 10;
  const auto r = run({"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' a"}, o);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, std::string(10, 'a'));
}

TEST(ChildProcess, StartsWithNoBlockedOrIgnoredSignals) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  // SigBlk and SigIgn of the child itself, as hexadecimal masks.
  const auto r = run({"sh", "-c", "grep -E '^Sig(Blk|Ign)' /proc/self/status"});
  sigaction(SIGINT, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(r.succeeded());
  unsigned long long blocked = 0, ignored = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << r.out;
  EXPECT_EQ(blocked, 0u);
  EXPECT_EQ(ignored & 0x7fffffffu, 0u);  // the C library keeps its own real-time signals
}
