/*
 * Reads configuration files under a size cap and replaces them through a temporary file and a
 * rename. Reading reports its outcome as a status in FileText, which problem() turns into words
 * for the user. Writing first resolves symbolic links, then works on the final file, and returns
 * an error text or nothing on success.
 */
#include "config/pager_config_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "base/utf8.hpp"

namespace pager_config {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::generic_category().message(err); }

// As many hops as the kernel follows before it reports a loop.
constexpr int kMaxLinkHops = 40;

}  // namespace

// Missing gives no problem, since a configuration file is optional; callers that must tell it from
// Read look at the status.
std::optional<std::string> FileText::problem() const {
  switch (status) {
    case Status::TooLarge:
      return "larger than 1 MiB";
    case Status::NotRegular:
      return "not a regular file";
    case Status::Unreadable:
      return error;
    case Status::Read:
    case Status::Missing:
      break;
  }
  return std::nullopt;
}

FileText read_config_file(const fs::path& path) {
  FileText out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A missing file or directory keeps the default status Missing; any other failure, such as
    // denied permission, is Unreadable.
    if (errno != ENOENT && errno != ENOTDIR) {
      out.status = FileText::Status::Unreadable;
      out.error = errno_text(errno);
    }
    return out;
  }
  struct stat st {};
  // Checked on the open descriptor, so the file examined is the very file read, even if the path
  // is renamed meanwhile.
  if (::fstat(fd, &st) != 0) {
    out.status = FileText::Status::Unreadable;
    out.error = errno_text(errno);
  } else if (!S_ISREG(st.st_mode)) {
    out.status = FileText::Status::NotRegular;
  } else if (static_cast<std::uint64_t>(st.st_size) > MAX_CONFIG_FILE_BYTES) {
    out.status = FileText::Status::TooLarge;
  } else {
    // The file may grow while it is read: one byte past the cap tells.
    out.status = FileText::Status::Read;
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.status = FileText::Status::Unreadable;
        out.error = errno_text(errno);
        break;
      }
      if (n == 0) break;
      out.text.append(buf, static_cast<std::size_t>(n));
      // Exactly 1048576 bytes still pass; one more byte makes the file TooLarge.
      if (out.text.size() > MAX_CONFIG_FILE_BYTES) {
        out.status = FileText::Status::TooLarge;
        break;
      }
    }
    // A partial read is dropped, so text is filled only with status Read.
    if (out.status != FileText::Status::Read) out.text.clear();
  }
  ::close(fd);
  return out;
}

std::optional<std::string> read_utf8_file(const fs::path& path) {
  FileText file = read_config_file(path);
  if (file.status != FileText::Status::Read || !utf8::valid(file.text)) return std::nullopt;
  return std::move(file.text);
}

ResolvedPath resolve_links(const fs::path& path) {
  fs::path p = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code ec;
    // A path that does not exist is no link either, so a dangling link resolves to the name it
    // points at.
    if (!fs::is_symlink(p, ec)) return {p, {}};
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) return {p, ec.message()};
    // A relative link counts from the directory holding it: /a/b/x pointing to ../y becomes
    // /a/b/../y.
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  return {p, errno_text(ELOOP)};
}

std::optional<std::string> replace_file(const fs::path& path, std::string_view bytes, std::optional<fs::perms> mode) {
  const ResolvedPath target = resolve_links(path);
  if (!target.error.empty()) return target.error;
  // Root could otherwise replace, through a link, a file another user owns.
  struct stat st {};
  if (::lstat(target.path.c_str(), &st) == 0 && st.st_uid != ::geteuid()) return std::string("owned by another user");
  std::error_code ec;
  if (!mode) {
    const fs::file_status old = fs::status(target.path, ec);
    mode = !ec && fs::is_regular_file(old) ? old.permissions() : fs::perms::owner_read | fs::perms::owner_write;
  }
  // Kept in the target's directory because a rename is atomic only within one file system.
  fs::path tmp = target.path;
  tmp += ".tmp-" + std::to_string(::getpid());

  // A leftover of a crashed run goes first; the new one is ours alone.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno_text(errno);
  int err = 0;
  // A write may take only part of the bytes, so the loop goes on from done; an interrupted call is
  // simply repeated.
  for (std::size_t done = 0; done < bytes.size() && err == 0;) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno != EINTR) err = errno;
    if (w > 0) done += static_cast<std::size_t>(w);
  }
  // Set explicitly because the umask would cut down a mode passed to open.
  if (err == 0 && ::fchmod(fd, static_cast<mode_t>(*mode & fs::perms::mask)) != 0) err = errno;
  // Flushed before the rename, so a crash cannot leave the final name on unwritten data.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) {
    fs::rename(tmp, target.path, ec);
    if (!ec) return std::nullopt;
  }
  // Taken before the cleanup, since remove overwrites ec.
  const std::string message = err != 0 ? errno_text(err) : ec.message();
  fs::remove(tmp, ec);
  return message;
}

}  // namespace pager_config
