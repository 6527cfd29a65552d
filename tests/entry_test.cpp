/*
 * Checks the start-up decisions of the pager process: flags and descriptor numbers read from text,
 * the run mode, informational options, error chains and the takeover of inherited pipes. Most
 * tests walk a table, and the flag and mode tables put a fake environment in place for the length
 * of one row. The descriptor tests at the end work on real descriptors and limits of the test
 * process, so what they change has to be put back before other tests run.
 */
#include "entry.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "base/env.hpp"
#include "base/error.hpp"
#include "link/agent_link.hpp"
#include "support/process.hpp"

using entry::Mode;

// The words are 1, true, yes and on, compared after trimming and with ASCII case ignored. Anything
// else, including an empty or unset variable, reads as off.
TEST(EnvFlagOn, OnlyTheFourOnWords) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  } cases[] = {
      {" TRUE ", true}, {"Yes", true},         {"On", true},
      {"1", true},      {"\u3000on\t", true},  // Unicode white space is trimmed
      {"2", false},     {"enabled", false},    {"y", false},
      {"", false},      {std::nullopt, false}, {"1\xff", false},  // not valid UTF-8
      {"ｏｎ", false},                                            // only A to Z fold
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> vars;
    // No value means the variable stays out of the map, which keeps "unset" and "set but empty" as
    // two separate rows.
    if (c.value) vars["QUORLE_TEST_FLAG"] = *c.value;
    env::ScopedFake fake(vars);
    EXPECT_EQ(entry::env_flag_on("QUORLE_TEST_FLAG"), c.on) << c.value.value_or("(unset)");
  }
}

// The whole text must be one optional sign and ASCII digits: 2147483647 parses, 2147483648 is one
// too many. Blanks are not trimmed here, unlike in env_flag_on. A negative number does parse;
// choose_mode is what turns -1 away.
TEST(ParseFd, SignedThirtyTwoBitDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"3", 3},
      {"+3", 3},
      {"-1", -1},
      {"0", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"-2147483649", {}},
      {"99999999999999999999", {}},
      {" 3", {}},
      {"3 ", {}},
      {"0x3", {}},
      {"3.0", {}},
      {"", {}},
      {"+", {}},
      {"-", {}},
      {"+-3", {}},
      {"--3", {}},
      {"٣", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entry::parse_fd(c.text), c.value) << '"' << c.text << '"';
}

// Two usable descriptors beat everything else, even FORCE_TUI and --live. If one is absent,
// negative or unreadable, the later rules decide, and with none of them met the result is
// Headless. For QUORLE_PAGER_AGENT and QUORLE_PAGER_FORCE_TUI being set is enough: an empty or
// invalid value still counts.
TEST(ChooseMode, FirstRuleThatHoldsWins) {
  using Kind = Mode::Kind;
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    bool console;
    Kind kind;
    int a2p = -1, p2a = -1;
  } cases[] = {
      {{{"QUORLE_PAGER_A2P_FD", "3"}, {"QUORLE_PAGER_P2A_FD", "4"}, {"QUORLE_PAGER_FORCE_TUI", "1"}},
       {"pager", "--live"},
       true,
       Kind::InheritedPipes,
       3,
       4},
      {{{"QUORLE_PAGER_A2P_FD", "+3"}, {"QUORLE_PAGER_P2A_FD", "4"}}, {}, false, Kind::InheritedPipes, 3, 4},
      {{{"QUORLE_PAGER_A2P_FD", "0"}, {"QUORLE_PAGER_P2A_FD", "0"}}, {}, false, Kind::InheritedPipes, 0, 0},
      {{{"QUORLE_PAGER_A2P_FD", "-1"}, {"QUORLE_PAGER_P2A_FD", "4"}}, {}, false, Kind::Headless},
      {{{"QUORLE_PAGER_A2P_FD", "3"}, {"QUORLE_PAGER_P2A_FD", "x"}}, {}, false, Kind::Headless},
      {{{"QUORLE_PAGER_A2P_FD", "3"}}, {}, false, Kind::Headless},
      {{{"QUORLE_PAGER_P2A_FD", "4"}}, {}, false, Kind::Headless},
      {{{"QUORLE_PAGER_A2P_FD", "3"}, {"QUORLE_PAGER_AGENT", ""}}, {}, false, Kind::StandardStreams},
      {{{"QUORLE_PAGER_FORCE_TUI", "\xff"}}, {}, false, Kind::StandardStreams},
      {{}, {"pager"}, true, Kind::StandardStreams},
      {{}, {"pager", "--agent"}, false, Kind::StandardStreams},
      {{}, {"pager", "x", "--live"}, false, Kind::StandardStreams},
      {{}, {"pager", "--live=1", "-agent"}, false, Kind::Headless},
  };
  for (const auto& c : cases) {
    env::ScopedFake fake(c.env);
    const Mode m = entry::choose_mode(c.args, c.console);
    const std::string label = ::testing::PrintToString(c.env) + ::testing::PrintToString(c.args);
    EXPECT_EQ(m.kind, c.kind) << label;
    // Rows of the other kinds leave the expected descriptors at -1, and these are not compared.
    if (c.kind == Kind::InheritedPipes) {
      EXPECT_EQ(m.a2p_fd, c.a2p) << label;
      EXPECT_EQ(m.p2a_fd, c.p2a) << label;
    }
  }
}

// Rank decides, not position: version, then build info, then help. Options match whole and
// case-sensitively, so "-v" and "-H" are ignored.
TEST(Informational, PrecedenceAndExactMatch) {
  using I = entry::Informational;
  struct Case {
    std::vector<std::string> args;
    I option;
  } cases[] = {
      {{"pager", "--help", "--version"}, I::Version},
      {{"pager", "--build-info", "-h"}, I::BuildInfo},
      {{"pager", "x", "-h"}, I::Help},
      {{"pager", "-v", "--Version", "-help", "--build-info=1", "-H"}, I::None},
  };
  for (const auto& c : cases) EXPECT_EQ(entry::informational_option(c.args), c.option);
  EXPECT_EQ(entry::version_line(), "quorle-pager 11.2.1 (ui/v1)\n");
}

TEST(ErrorChain, PrintsCausesIndentedAndNumberedWhenSeveral) {
  struct Case {
    std::vector<std::string> chain;
    const char* text;
  } cases[] = {
      {{"only"}, "Error: only\n"},
      {{"outer", "inner"}, "Error: outer\n\nCaused by:\n    inner\n"},
      {{"outer", "middle", "inner"}, "Error: outer\n\nCaused by:\n    0: middle\n    1: inner\n"},
  };
  for (const auto& c : cases) {
    // context() puts its text in front, so the chain is built from the innermost cause outwards:
    // "inner", then "middle", then "outer".
    error::Error e(c.chain.back());
    for (auto it = c.chain.rbegin() + 1; it != c.chain.rend(); ++it) e = std::move(e).context(*it);
    EXPECT_EQ(e.chain, c.chain);
    EXPECT_EQ(error::format_chain(e), c.text);
  }
}

TEST(OpenInheritedFd, DuplicatesCloseOnExecAboveTheOthers) {
  test_support::Pipe pipe;
  ::fcntl(pipe.write, F_SETFD, 0);  // as inherited: no close-on-exec
  int dup = -1;
  // The result holds an error on failure, so false means success; 40 is the lowest number the
  // duplicate may get.
  ASSERT_FALSE(agent_link::open_inherited_fd(pipe.write, 40, "ctx", dup));
  EXPECT_GE(dup, 40);
  EXPECT_EQ(::fcntl(dup, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(::fcntl(pipe.write, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // no child inherits the original
  ::close(dup);

  // A standard stream handed over keeps its flags for children that need it.
  const int stderr_flags = ::fcntl(STDERR_FILENO, F_GETFD);
  ASSERT_FALSE(agent_link::open_inherited_fd(STDERR_FILENO, 3, "ctx", dup));
  EXPECT_EQ(::fcntl(STDERR_FILENO, F_GETFD), stderr_flags);
  ::close(dup);
}

TEST(OpenInheritedFd, FailuresCarryTheirChain) {
  // Duplicating and closing at once yields a number that is known not to be open.
  const int closed = ::dup(STDERR_FILENO);
  ::close(closed);
  int dup = -1;
  auto err = agent_link::open_inherited_fd(closed, 3, "open inherited a2p protocol pipe", dup);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->chain, (std::vector<std::string>{"open inherited a2p protocol pipe",
                                                  "invalid inherited pager protocol fd " + std::to_string(closed)}));

  // With no descriptor number left to take, duplication fails.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // A limit of 3 leaves numbers 0 to 2, while the duplicate is asked for from 3 up, so the system
  // answers EINVAL.
  tight.rlim_cur = 3;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // The error is checked after the limit is restored, because a failing ASSERT returns at once and
  // would leave the process short of descriptors.
  err = agent_link::open_inherited_fd(STDERR_FILENO, 3, "open inherited p2a protocol pipe", dup);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(err);
  ASSERT_EQ(err->chain.size(), 3u);
  EXPECT_EQ(err->chain[0], "open inherited p2a protocol pipe");
  EXPECT_EQ(err->chain[1], "duplicate inherited pager protocol handle");
  EXPECT_EQ(err->chain[2], "Invalid argument (os error 22)");
}
