#pragma once
// The whole life of the full-screen interface: terminal set-up, greeting,
// the model and its first screen, the loop, and the teardown with goodbye.

#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json_value.hpp"
#include "link/bus.hpp"

namespace model {
struct AppModel;
}

namespace app {

// Runs the interface on the terminal: standard input and output, or
// "/dev/tty" when `draw_on_tty` (the protocol then owns standard input).
error::Status run_tui_with_bus(BusReceiver rx, bool draw_on_tty);

// The greeting's payload: role, name, version and the capability words.
Json hello_payload();

// Start on the session screen: QUORLE_PAGER_SKIP_HOME set to anything, or
// an argument "--session" or "--skip-home".
bool start_on_session(const std::vector<std::string>& args);
// Minimal chrome: QUORLE_PAGER_MINIMAL on, or "--minimal" / "-minimal".
bool start_minimal(const std::vector<std::string>& args);

// The model of a new session: defaults, first screen and status, the
// configuration, then the minimal switch (which the configuration cannot undo).
void prepare_model(model::AppModel& m, const std::vector<std::string>& args);

// The process's command line, for the switches.
std::vector<std::string> process_args();

}  // namespace app
