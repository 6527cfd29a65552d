#pragma once
// The engine's side of the process: inherited protocol descriptors and the
// reader thread that turns the a2p stream into bus messages.

#include <string_view>
#include <thread>

#include "base/error.hpp"
#include "link/bus.hpp"

namespace agent_link {

// A close-on-exec duplicate of an inherited descriptor, which the program
// then owns; the original is marked close-on-exec too, so no child process
// inherits the engine's channel. The duplicate lies above `keep_below` when
// it can, so that it never takes the number of a descriptor not yet checked.
// Errors carry `context` as their outer message.
error::Status open_inherited_fd(int fd, int keep_below, std::string_view context, int& duplicate);

// The reader thread body: every envelope of `fd` onto the bus (waiting while
// it is full, so the pipe holds the engine back), then exactly
// one AgentClosed. Closes `fd` at the end when `owns_fd`.
void read_into_bus(int fd, bool owns_fd, const BusSender& tx);

}  // namespace agent_link

// Start the reader thread and return at once; the caller detaches it.
// Thread creation failure throws std::system_error.
std::thread spawn_stdin_reader(BusSender tx);
std::thread spawn_fd_reader(int fd, BusSender tx);
