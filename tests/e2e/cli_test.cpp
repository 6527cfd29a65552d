// The binary's start-up seen from outside: informational options, the mode
// choice, the error chains of the agent link and the exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "entry.hpp"
#include "support/process.hpp"
#include "version.hpp"

using test_support::Pipe;
using test_support::ProcessOptions;
using test_support::ProcessResult;

namespace {

ProcessResult run(ProcessOptions options) { return test_support::run_process(QUORLE_PAGER_BIN, options); }

// The complete output, line feed included. The build information tested below repeats the version
// number, so the two change together.
const char* const VERSION_LINE = "quorle-pager 11.2.1 (ui/v1)\n";

// Builds the whole error text: the failed step, a blank line, then the cause indented by four
// blanks.
std::string chain(const std::string& outer, const std::string& cause) {
  return "Error: " + outer + "\n\nCaused by:\n    " + cause + "\n";
}

}  // namespace

TEST(Informational, FirstMatchByPrecedenceWinsAndStartsNothing) {
  // Listed by precedence, which counts more than the place on the command line: "--help --version"
  // prints the version, and "-h --build-info" the build information. An unknown "x" or a mode
  // option such as --live does not stop the search.
  enum Output { Version, BuildInfo, Usage };
  struct Case {
    std::vector<std::string> args;
    Output output;
  } cases[] = {
      {{"--version"}, Version},
      {{"-V"}, Version},
      {{"--help", "--version"}, Version},
      {{"x", "--build-info", "-V"}, Version},
      {{"--build-info"}, BuildInfo},
      {{"-h", "--build-info"}, BuildInfo},
      {{"-h"}, Usage},
      {{"--live", "--help"}, Usage},
  };
  for (const auto& c : cases) {
    ProcessOptions o;
    o.args = c.args;
    // Would otherwise fail on descriptors that are not open: the options come first.
    o.env = {{"QUORLE_PAGER_A2P_FD", "7"}, {"QUORLE_PAGER_P2A_FD", "8"}};
    const auto r = run(o);
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 0) << label;
    switch (c.output) {
      case Version:
        EXPECT_EQ(r.out, VERSION_LINE) << label;
        EXPECT_EQ(r.err, "") << label;
        break;
      case BuildInfo:
        // Only the start is compared, since the digest that follows is not fixed here.
        EXPECT_EQ(r.out.rfind(R"({"version":"11.2.1","protocol":"ui/v1","sourceDigest":")", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "") << label;
        break;
      case Usage:
        EXPECT_EQ(r.out, "") << label;
        // Usage goes to standard error and leaves standard output empty, the reverse of the other
        // two.
        EXPECT_EQ(r.err, entry::usage_text()) << label;
        break;
    }
  }
}

TEST(Informational, ClosedOutputIsNoFailure) {
  for (const char* option : {"--version", "--build-info"}) {
    Pipe closed;
    // Closed before the child starts, so its write finds no reader, which on POSIX means SIGPIPE
    // or EPIPE.
    closed.close_read();
    ProcessOptions o;
    o.args = {option};
    o.stdout_fd = closed.write;
    const auto r = run(o);
    EXPECT_EQ(r.exit_code, 0) << option;  // not ended by the broken pipe
    EXPECT_EQ(r.err, "") << option;
  }
}

TEST(Informational, BuildInfoIsOneJsonLineWithTheSourceDigest) {
  ProcessOptions o;
  o.args = {"--build-info"};
  const auto r = run(o);
  ASSERT_EQ(r.exit_code, 0);
  // Stops on empty output, because back() on an empty string is undefined.
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
  // The first line feed is also the last byte, so there is exactly one line.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  const auto j = nlohmann::json::parse(r.out);
  // at() throws when the key is absent and the conversion throws when the value is no string;
  // gtest reports either as a failure.
  const std::string digest = j.at("sourceDigest");
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  })) << digest;
  EXPECT_EQ(digest, version::source_digest());  // the same generated digest as the library
}

TEST(Informational, UsageSaysHowToRunAndWhichKeysThereAre) {
  const std::string usage = entry::usage_text();
  EXPECT_TRUE(usage.starts_with("quorle-pager — Quorle native TUI (protocol ui/v1)\n\nUSAGE:\n")) << usage;
  EXPECT_NE(usage.find("  mock | quorle-pager          # headless journal print\n"), std::string::npos) << usage;
  // The home keys, then the session keys; no variable that does nothing.
  const std::size_t home = usage.find("KEYS (home):\n  ↑ ↓ ");
  const std::size_t session = usage.find("KEYS (session) — run /keys inside session for the full map.\n  Enter ");
  EXPECT_NE(home, std::string::npos) << usage;
  EXPECT_LT(home, session) << usage;
  EXPECT_EQ(usage.find("KEYBOARD_ENHANCEMENT"), std::string::npos) << usage;
  EXPECT_TRUE(usage.ends_with("\n\n"));
}

// The descriptors count only when both are given and both parse as non-negative ints. 2147483648
// is one more than the largest 32-bit int. Where both are set, a bad value is paired with a good
// one, so the bad one alone decides. Options must match whole and in case: --live=1 is not --live.
TEST(ModeChoice, UnknownArgumentsAndFailedDescriptorsFallThroughToHeadless) {
  // With nothing open at 3 and 4, choosing the inherited pipes would fail
  // loudly; falling through reads standard input and succeeds.
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } cases[] = {
      {{"-v", "--Version", "-help", "--live=1", "--AGENT"}, {}},
      {{}, {{"QUORLE_PAGER_A2P_FD", " 3"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "3 "}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "0x3"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "3.0"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", ""}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "-1"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "3"}, {"QUORLE_PAGER_P2A_FD", "-4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "2147483648"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "3\xff"}, {"QUORLE_PAGER_P2A_FD", "4"}}},
      {{}, {{"QUORLE_PAGER_A2P_FD", "3"}}},
      {{}, {{"QUORLE_PAGER_P2A_FD", "4"}}},
  };
  for (const auto& c : cases) {
    ProcessOptions o;
    o.args = c.args;
    o.env = c.env;
    o.stdin_data = R"({"v":"ui/v1","dir":"a2p","type":"session.start","payload":{}})"
                   "\n";
    const auto r = run(o);
    const std::string label = ::testing::PrintToString(c.args) + ::testing::PrintToString(c.env);
    EXPECT_EQ(r.exit_code, 0) << label << r.err;
    // Headless: standard error holds only the route summary.
    EXPECT_EQ(r.err.rfind("-- ", 0), 0u) << label << r.err;
    // One line feed rules out an error chain, which has four.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << r.err;
  }
}

// For the two variables, being set is enough, whatever the value: empty, "0" and a byte that is
// not UTF-8 all ask for the interface.
TEST(ModeChoice, InteractiveRequestsNeverRunHeadless) {
  // Each of these asks for the full-screen interface; headless would exit 0.
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool terminal;
  } cases[] = {
      {{"--agent"}, {}, false},
      {{"--live"}, {}, false},
      {{}, {{"QUORLE_PAGER_AGENT", ""}}, false},
      {{}, {{"QUORLE_PAGER_FORCE_TUI", "0"}}, false},
      {{}, {{"QUORLE_PAGER_AGENT", "\xff"}}, false},
  };
  // Without a terminal anywhere the interface cannot start and says why.
  for (const auto& c : cases) {
    ProcessOptions o;
    o.args = c.args;
    o.env = c.env;
    o.stdin_terminal = c.terminal;
    const auto r = run(o);
    const std::string label = ::testing::PrintToString(c.args) + ::testing::PrintToString(c.env);
    EXPECT_EQ(r.exit_code, 1) << label;
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << label << r.err;
  }
  // A terminal on standard input: the interface starts, drawing on standard
  // output (killed once it has entered the alternate screen).
  ProcessOptions o;
  o.stdin_terminal = true;
  // The exit status is left unchecked below, because the runner ends the child at this sequence.
  o.kill_once_out_has = "\x1b[?1049h";
  const auto r = run(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_NE(r.out.find("\x1b[?1049h"), std::string::npos);
}

// The p2a descriptor is checked first: with 3 and 4 both closed the error names 4, and only with 4
// open does it name 3. "+3" is accepted as a number, since it leads to this error and not to the
// headless mode.
TEST(AgentLink, DescriptorThatIsNotOpenEndsWithItsChain) {
  struct Case {
    std::string a2p, p2a;
    bool open_p2a;
    std::string expected;
  } cases[] = {
      {"3", "4", false, chain("open inherited p2a protocol pipe", "invalid inherited pager protocol fd 4")},
      {"+3", "4", false, chain("open inherited p2a protocol pipe", "invalid inherited pager protocol fd 4")},
      {"3", "4", true, chain("open inherited a2p protocol pipe", "invalid inherited pager protocol fd 3")},
      {"9", "4", true, chain("open inherited a2p protocol pipe", "invalid inherited pager protocol fd 9")},
  };
  for (const auto& c : cases) {
    Pipe p2a;
    ProcessOptions o;
    o.env = {{"QUORLE_PAGER_A2P_FD", c.a2p}, {"QUORLE_PAGER_P2A_FD", c.p2a}};
    // Puts the write end at number 4 in the child, so that only a2p is left to fail.
    if (c.open_p2a) o.fds[4] = p2a.write;
    // The inherited pipes win over every other request for an interface.
    o.env["QUORLE_PAGER_FORCE_TUI"] = "1";
    // With a terminal on offer the interface could start if the descriptors were passed over; the
    // empty output below shows that it did not draw.
    o.stdin_terminal = true;
    const auto r = run(o);
    EXPECT_EQ(r.exit_code, 1) << c.a2p << "/" << c.p2a;
    EXPECT_EQ(r.err, c.expected);
    EXPECT_EQ(r.out, "");
  }
}

// Descriptor 0 is valid too: the a2p pipe arrives as standard input. That leaves no terminal
// there, so the run still ends with 1.
TEST(AgentLink, OpenDescriptorsPassTheSetUp) {
  Pipe a2p, p2a;
  ProcessOptions o;
  o.env = {{"QUORLE_PAGER_A2P_FD", "0"}, {"QUORLE_PAGER_P2A_FD", "5"}};
  o.stdin_fd = a2p.read;
  o.fds[5] = p2a.write;
  const auto r = run(o);
  // Past the descriptor set-up; what follows needs a terminal.
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  // Both descriptor errors contain "inherited", so its absence places the failure after the
  // set-up.
  EXPECT_EQ(r.err.find("inherited"), std::string::npos) << r.err;
}

TEST(Headless, ReadsTheWholeInputAndSucceeds) {
  std::string input;
  for (int i = 0; i < 2000; ++i) {
    input += R"({"v":"ui/v1","dir":"a2p","type":"assistant.delta","payload":{"text":"line )" + std::to_string(i) +
             R"("}})"
             "\n";
  }
  // Text that is no JSON, an empty line and bytes that cannot occur in UTF-8 must neither end the
  // run nor change its status.
  input += "not json\n\n\xff\xfe\n";
  input += std::string(9'000'000, 'x') + "\n";                // overlong, dropped
  input += R"({"v":"ui/v1","dir":"a2p","type":"turn.end"})";  // no final newline
  ProcessOptions o;
  o.stdin_data = input;
  const auto r = run(o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("-- ", 0), 0u) << r.err;
  // The whole answer was applied: its last line is printed.
  EXPECT_NE(r.out.find("1999"), std::string::npos);
}

TEST(Headless, ReadErrorEndsWithTheSystemText) {
  // A directory can be opened for reading, but read() on it fails with EISDIR, 21 on Linux. That
  // gives a dependable read error.
  const int dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  ProcessOptions o;
  o.stdin_fd = dir;
  const auto r = run(o);
  ::close(dir);
  EXPECT_EQ(r.exit_code, 1);
  // A single line with no cause below it, unlike the chains of the agent link.
  EXPECT_EQ(r.err, "Error: Is a directory (os error 21)\n");
  EXPECT_EQ(r.out, "");
}
