#include "link/agent_link.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace agent_link {

error::Status open_inherited_fd(int fd, int keep_below, std::string_view context, int& duplicate) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) {
    return error::Error("invalid inherited pager protocol fd " + std::to_string(fd)).context(std::string(context));
  }
  // Never below 3, so a closed standard stream is not reused for the pipe;
  // a limit on descriptors may leave no room above `keep_below`.
  int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, std::max(3, keep_below));
  if (dup < 0 && keep_below > 3) dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (dup < 0) {
    return error::Error::from_errno(errno)
        .context("duplicate inherited pager protocol handle")
        .context(std::string(context));
  }
  // The standard streams keep their flags: children that take over the
  // terminal need them.
  if (fd > STDERR_FILENO) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  duplicate = dup;
  return std::nullopt;
}

void read_into_bus(int fd, bool owns_fd, const BusSender& tx) {
  // A read error ends the stream like end of input; it is shown nowhere.
  (void)protocol::read_envelopes(fd, [&](protocol::Envelope&& e) { return tx.send(BusMsg{std::move(e)}); });
  tx.send(BusMsg{BusMsg::AgentClosed{}});
  if (owns_fd) ::close(fd);
}

}  // namespace agent_link

std::thread spawn_stdin_reader(BusSender tx) {
  return std::thread([tx = std::move(tx)] { agent_link::read_into_bus(STDIN_FILENO, false, tx); });
}

std::thread spawn_fd_reader(int fd, BusSender tx) {
  return std::thread([fd, tx = std::move(tx)] { agent_link::read_into_bus(fd, true, tx); });
}
