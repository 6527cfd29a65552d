/*
 * Runs real programs, mostly short sh scripts, and compares what comes back with what each script
 * is known to do. Nearly all cases fill an Options, call run, which waits for the outcome, and
 * then read the flags and captured text of the result. The last test drives a Job through poll()
 * instead, because it needs children that are still running when it ends them. Where the fate of a
 * process matters, the script prints its pid and the helpers look that pid up in /proc, so the
 * tests depend on Linux.
 */
#include "base/child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/files.hpp"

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
  // A shell would replace the substitutions and split at the semicolon and the pipe; printf gets
  // the text as one untouched argument.
  const auto r = run({"printf", "%s", "$(echo no) ; `x` | y"});
  EXPECT_EQ(r.out, "$(echo no) ; `x` | y");
}

TEST(ChildProcess, StandardInputIsEmptyAndErrorsAreDiscarded) {
  // cat returns only at end of file, so a standard input left open would hold the script until a
  // time-out.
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
  // In the second script the reader meets end of file at once, so the end of the output must not
  // be taken for the end of the process.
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
  // 200000 bytes are more than a pipe holds by default. If reading stopped at the cap of 10, tr
  // would block or die on a closed pipe, and the run would not succeed.
  const auto r = run({"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' a"}, o);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, std::string(10, 'a'));
}

TEST(ChildProcess, StartsWithNoBlockedOrIgnoredSignals) {
  // A blocked mask and ignored signals both survive fork and exec, so the parent sets one of each
  // here to see that the child starts without them.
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
  // Restored before the assertions: a failing ASSERT returns at once and would leave the changed
  // signal state to later tests.
  sigaction(SIGINT, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(r.succeeded());
  unsigned long long blocked = 0, ignored = 0;
  // Bit n-1 stands for signal n: an inherited SIGTERM (15) would show as 4000 in the first mask,
  // SIGINT (2) as 2 in the second.
  ASSERT_EQ(std::sscanf(r.out.c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked, &ignored), 2) << r.out;
  EXPECT_EQ(blocked, 0u);
  EXPECT_EQ(ignored & 0x7fffffffu, 0u);  // the C library keeps its own real-time signals
}

namespace {

// A process that is gone: no longer listed, or a zombie nobody reaped yet.
bool process_gone(pid_t pid) {
  const std::string all = test_support::read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  // The line reads like "123 (sleep) Z 1 ...". The name in parentheses may itself hold spaces or
  // parentheses, so the state is looked for after the last one.
  const std::size_t paren = all.rfind(')');
  return all.empty() || (paren != std::string::npos && all.compare(paren, 3, ") Z") == 0);
}

// A killed process takes a moment to end on a loaded machine.
bool process_ends(pid_t pid) {
  // 500 tries 10 ms apart give the process about five seconds, and the wait stops as soon as it is
  // gone.
  for (int i = 0; i < 500; ++i) {
    if (process_gone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST(ChildProcess, InheritsOnlyTheStandardDescriptors) {
  // Opened without close-on-exec, as a library or a careless caller might.
  const int null = ::open("/dev/null", O_RDONLY);
  // F_DUPFD gives the lowest free descriptor from 100 up with close-on-exec clear, inside the
  // range 3 to 1023 that the script searches.
  const int stray = ::fcntl(null, F_DUPFD, 100);
  ::close(null);
  ASSERT_GE(stray, 100);
  // Every descriptor above 2 the shell holds, found without opening one.
  const auto r =
      run({"sh", "-c", "n=3; while [ $n -lt 1024 ]; do [ -e /proc/$$/fd/$n ] && echo $n; n=$((n+1)); done; :"});
  ::close(stray);
  ASSERT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, "");
}

TEST(ChildProcess, TimeOutKillsTheWholeProcessGroup) {
  child_process::Options o;
  o.timeout = std::chrono::milliseconds(200);
  // The background sleep is a child of the shell, not of the test; killing the shell alone would
  // leave it running.
  const auto r = run({"sh", "-c", "sleep 30 & echo $!; sleep 30"}, o);
  EXPECT_TRUE(r.timed_out);
  const pid_t background = static_cast<pid_t>(std::atoi(r.out.c_str()));
  ASSERT_GT(background, 0) << r.out;
  const bool gone = process_ends(background);
  EXPECT_TRUE(gone);
  if (!gone) ::kill(background, SIGKILL);
}

TEST(ChildProcess, ExitStatusDecidesEvenWhileABackgroundJobHoldsTheOutput) {
  child_process::Options o;
  o.timeout = std::chrono::milliseconds(3000);
  // The background sleep inherits the output pipe and keeps it open for 30 seconds, so waiting for
  // end of file would run into the time-out.
  const auto r = run({"sh", "-c", "echo early; sleep 30 & echo $!; exit 4"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 4);
  const auto nl = r.out.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(r.out.substr(0, nl), "early");
  const pid_t background = static_cast<pid_t>(std::atoi(r.out.c_str() + nl + 1));
  // Left running: only a time-out kills.
  ASSERT_GT(background, 0) << r.out;
  EXPECT_FALSE(process_gone(background));
  ::kill(background, SIGKILL);
}

TEST(ChildProcess, InputIsWrittenThenClosed) {
  child_process::Options o;
  o.input = std::string(300000, 'x') + "end";  // more than a pipe holds
  // wc prints its count only at end of input, so a result also shows that the pipe was closed
  // after the last byte.
  auto r = run({"sh", "-c", "wc -c"}, o);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(std::stoul(r.out), 300003u);

  o.input = "";
  r = run({"cat"}, o);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, "");
}

TEST(ChildProcess, InputNotTakenIsAFailure) {
  child_process::Options o;
  // An input small enough for the pipe's buffer could be written in full without the child reading
  // it.
  o.input = std::string(300000, 'x');
  o.timeout = std::chrono::milliseconds(2000);
  // Exits at once with success, but never read its input.
  auto r = run({"true"}, o);
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.input_failed);
  EXPECT_FALSE(r.succeeded());

  // Keeps running without reading: killed at the time-out.
  o.timeout = std::chrono::milliseconds(100);
  r = run({"sleep", "30"}, o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, WorkingDirectoryErrorsAndNoTimeOut) {
  child_process::Options o;
  o.cwd = "/";
  o.capture_stderr = true;
  o.timeout.reset();
  // With the time-out removed, the run has to wait through the silent pause and still collect the
  // last line.
  auto r = run({"sh", "-c", "pwd; echo oops >&2; sleep 1.2; echo late"}, o);
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out, "/\nlate\n");
  EXPECT_EQ(r.err, "oops\n");

  o.cwd = "/no/such/dir";
  r = run({"pwd"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.spawn_error, 0);
  // Run without the options, so that ENOENT comes from the program and not from the bad directory.
  r = run({"/no/such/program"});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.spawn_error, ENOENT);
}

// Children end with the pager: destroying a job, and the signal path's
// end_all_groups, send SIGTERM and, to a group that shrugs it off, SIGKILL
// after the grace. A child marked to outlive the pager is left alone.
TEST(ChildProcess, JobsEndWithThePagerEvenWhenTheyIgnoreSigterm) {
  // The pids are kept beside the job so that they can still be looked up after the job is
  // destroyed.
  struct Started {
    std::unique_ptr<child_process::Job> job;
    pid_t shell = 0;
    pid_t background = 0;
  };
  const auto start = [](bool outlives) {
    child_process::Options o;
    o.outlives_pager = outlives;
    Started s;
    s.job = std::make_unique<child_process::Job>(
        std::vector<std::string>{"sh", "-c", "trap '' TERM; echo $$; sleep 30 & echo $!; wait"}, o);
    // Two newlines mean both pids have arrived; the wait gives up after about 15 seconds, and a
    // pid that never came stays 0 for the caller's assertion to catch. The ignored SIGTERM passes
    // on to the background sleep, so neither process ends on that signal.
    for (int i = 0; i < 3000 && std::count(s.job->out().begin(), s.job->out().end(), '\n') < 2; ++i) {
      s.job->poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sscanf(s.job->out().c_str(), "%d\n%d", &s.shell, &s.background);
    return s;
  };
  const auto gone = [](const Started& s) { return process_ends(s.shell) && process_ends(s.background); };

  Started destroyed = start(false);
  ASSERT_GT(destroyed.background, 0) << destroyed.job->out();
  // Done before the other jobs start, so only the destructor can have ended this group.
  destroyed.job.reset();
  EXPECT_TRUE(gone(destroyed));

  Started ended = start(false);
  // Differs from the job above only in the flag, and being spared, its group has to be killed by
  // the test at the end.
  Started kept = start(true);
  ASSERT_GT(ended.background, 0) << ended.job->out();
  ASSERT_GT(kept.background, 0) << kept.job->out();
  child_process::end_all_groups();
  EXPECT_TRUE(gone(ended));
  EXPECT_FALSE(process_gone(kept.shell));
  EXPECT_FALSE(process_gone(kept.background));
  ::kill(-kept.shell, SIGKILL);
}
