#pragma once
// File access of the configuration module. Every file the pager reads at
// start goes through read_config_file: only regular files, opened without
// blocking (a FIFO never hangs the start), and at most MAX_CONFIG_FILE_BYTES.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pager_config {

// Largest configuration file read; a bigger one is ignored.
inline constexpr std::size_t MAX_CONFIG_FILE_BYTES = std::size_t{1} << 20;

struct FileText {
  enum class Status { Read, Missing, TooLarge, NotRegular, Unreadable };
  Status status = Status::Missing;
  std::string text;   // the bytes, when read
  std::string error;  // the operating system's text, when unreadable

  // Why an existing file was not read, for the user; none when it was read
  // or does not exist.
  std::optional<std::string> problem() const;
};

FileText read_config_file(const std::filesystem::path& path);

// The whole file when it reads as above and is valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// The file a path finally names, following symbolic links (dangling ones
// included); an error text for a loop or an unreadable link.
struct ResolvedPath {
  std::filesystem::path path;
  std::string error;
};
ResolvedPath resolve_links(const std::filesystem::path& path);

// Replaces the file `path` finally names with `bytes` without ever leaving it
// half written: a temporary file beside it is written, flushed and renamed
// over it, so a symbolic link stays a link. The new file gets `mode`, else
// the old file's permissions, else owner read and write only. A file that
// another user owns is left alone ("owned by another user"). Returns the
// error text, if any.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                        std::optional<std::filesystem::perms> mode = std::nullopt);

}  // namespace pager_config
