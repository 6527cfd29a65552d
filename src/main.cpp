// Process entry: informational options, the choice of mode, and the wiring
// of the agent link for it.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/headless_journal.hpp"
#include "app/terminal_session.hpp"
#include "base/display_width.hpp"
#include "base/error.hpp"
#include "config/theme_quantize.hpp"
#include "entry.hpp"
#include "link/agent_link.hpp"
#include "link/bus.hpp"
#include "link/protocol.hpp"

namespace {

void print(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Starts a reader thread, which then runs detached until its stream ends.
template <class Spawn>
void start_reader(Spawn spawn) {
  try {
    spawn().detach();
  } catch (const std::system_error& e) {
    print(stderr, "failed to spawn thread: " + e.code().message() + "\n");
    std::exit(1);
  }
}

// Handled rather than ignored: a write to a closed engine pipe then fails
// instead of ending the process, and child processes still start with the
// default action, which an ignored signal would pass on to them.
void on_sigpipe(int) {}

error::Status run_on_inherited_pipes(int a2p_fd, int p2a_fd) {
  const int highest = std::max(a2p_fd, p2a_fd);
  const int keep_below = highest < INT_MAX ? highest + 1 : highest;
  int p2a = -1;
  if (auto err = agent_link::open_inherited_fd(p2a_fd, keep_below, "open inherited p2a protocol pipe", p2a)) {
    return err;
  }
  P2A_OUT.set(p2a);
  auto [tx, rx] = bus_channel();
  register_image_bus_tx(tx);
  int a2p = -1;
  if (auto err = agent_link::open_inherited_fd(a2p_fd, keep_below, "open inherited a2p protocol pipe", a2p)) {
    return err;
  }
  start_reader([&] { return spawn_fd_reader(a2p, std::move(tx)); });
  return app::run_tui_with_bus(std::move(rx), false);
}

error::Status run_on_standard_streams() {
  const bool console = ::isatty(STDIN_FILENO);
  auto [tx, rx] = bus_channel();
  register_image_bus_tx(tx);
  // On a terminal the keyboard reader owns standard input; a second reader
  // would steal its bytes.
  if (!console) {
    start_reader([&] { return spawn_stdin_reader(std::move(tx)); });
  }
  return app::run_tui_with_bus(std::move(rx), !console);
}

}  // namespace

int main(int argc, char** argv) {
  theme_quantize::detect_and_store();  // before anything reads a colour
  selection::install_width_table();

  struct sigaction pipe_action {};
  pipe_action.sa_handler = on_sigpipe;
  pipe_action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &pipe_action, nullptr);

  const std::vector<std::string> args(argv, argv + argc);
  switch (entry::informational_option(args)) {
    case entry::Informational::Version:
      print(stdout, entry::version_line());
      return 0;
    case entry::Informational::BuildInfo:
      print(stdout, entry::build_info_line());
      return 0;
    case entry::Informational::Help:
      print(stderr, entry::usage_text());
      return 0;
    case entry::Informational::None:
      break;
  }

  const entry::Mode mode = entry::choose_mode(args, ::isatty(STDIN_FILENO));
  error::Status result;
  switch (mode.kind) {
    case entry::Mode::Kind::InheritedPipes:
      result = run_on_inherited_pipes(mode.a2p_fd, mode.p2a_fd);
      break;
    case entry::Mode::Kind::StandardStreams:
      result = run_on_standard_streams();
      break;
    case entry::Mode::Kind::Headless:
      result = app::headless_journal::run_headless_journal(STDIN_FILENO, stdout, stderr);
      break;
  }
  if (result) {
    print(stderr, error::format_chain(*result));
    return 1;
  }
  return 0;
}
