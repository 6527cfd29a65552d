/*
 * Opens directories and creates new files relative to an open directory descriptor. A directory is
 * judged by its descriptor, not its name, so the one checked is the one returned even if the name
 * is changed meanwhile. entries_are_ours holds the single rule on who may change entries: open_dir
 * applies it to one directory, path_is_ours to each folder along a path.
 */
#include "prompt/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace private_file {

Fd::~Fd() {
  if (fd >= 0) ::close(fd);
}

std::string errno_text(int err) { return std::strerror(err); }

int open_dir(int parent, const char* name, const DirOptions& options, std::string& error, bool* created) {
  const bool made = ::mkdirat(parent, name, options.mode) == 0;
  if (!made && errno != EEXIST) {
    error = errno_text(errno);
    return -1;
  }
  if (created) *created = made;
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno_text(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = errno_text(errno);
    ::close(fd);
    return -1;
  }
  const bool ours = st.st_uid == ::geteuid();
  if (options.must_own && !ours) {
    error = errno_text(EPERM);
    ::close(fd);
    return -1;
  }
  // make_private turns 0755 into 0700; no_shared_writes alone turns 0775 into 0755, leaving reads
  // open.
  if (options.make_private && ours && (st.st_mode & 077) != 0) {
    (void)::fchmod(fd, 0700);
  } else if (options.no_shared_writes && ours && (st.st_mode & 022) != 0) {
    (void)::fchmod(fd, st.st_mode & 07755);
  }
  // The mode is read afresh here, so a directory whose fchmod failed above is still refused.
  if (options.no_shared_writes && !entries_are_ours(fd)) {
    error = errno_text(EPERM);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool path_is_ours(const std::filesystem::path& dir) {
  std::error_code ec;
  const std::filesystem::path written = std::filesystem::absolute(dir, ec);
  if (ec) return false;
  const std::filesystem::path real = std::filesystem::canonical(dir, ec);
  if (ec) return false;
  for (const std::filesystem::path& p : {written, real}) {
    std::filesystem::path at;
    // "/a/b" is checked as "/", then "/a", then "/a/b".
    for (const std::filesystem::path& part : p) {
      at /= part;
      const Fd d(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (d.fd < 0 || !entries_are_ours(d.fd)) return false;
    }
  }
  return true;
}

bool entries_are_ours(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const bool owner_ok = st.st_uid == ::geteuid() || st.st_uid == 0;
  // Root's /tmp at 01777 passes through its sticky bit; at 0777 it would not.
  return owner_ok && ((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX) != 0);
}

int create_with_text(int dir, const std::string& name, std::string_view text) {
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = 0;
  // A write may take only part of the text, so the rest goes round again; EINTR leaves err at 0
  // and retries.
  while (!text.empty() && err == 0) {
    const ssize_t w = ::write(fd, text.data(), text.size());
    if (w < 0) {
      if (errno != EINTR) err = errno;
      continue;
    }
    text.remove_prefix(static_cast<std::size_t>(w));
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlinkat(dir, name.c_str(), 0);
  return err;
}

}  // namespace private_file
