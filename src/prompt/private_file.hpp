#pragma once
// Files of the user's text that no one else may read: directories opened
// without following symbolic links, files created new with mode 0600.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace private_file {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

struct DirOptions {
  mode_t mode = 0700;         // for a directory created here
  bool make_private = false;  // an existing directory of ours is closed to others
  bool must_own = false;      // refuse a directory someone else owns
  bool no_shared_writes = false;  // refuse a directory others can change (ours loses their write bits)
};

// True when no other user can add, remove or rename entries of the open
// directory `fd`: owned by us or by root, and closed to others' writes
// unless sticky.
bool entries_are_ours(int fd);

// True when no other user can change any folder on the way to `dir`, as
// written and with its links resolved: each passes entries_are_ours. A file
// below it is then read back by its path as it was written.
bool path_is_ours(const std::filesystem::path& dir);

// Opens `name` inside the directory `parent` (a descriptor, or AT_FDCWD),
// creating it when missing; never through a symbolic link. -1 with the
// operating system's text in `error` on failure.
// `created` (when given) says whether this call made it.
int open_dir(int parent, const char* name, const DirOptions& options, std::string& error, bool* created = nullptr);

// Creates `name` in `dir` as a new file (mode 0600, no symbolic link, never
// over an existing file) holding `text`. Returns errno (EEXIST when the
// name is taken), 0 on success; a partly written file is removed.
int create_with_text(int dir, const std::string& name, std::string_view text);

std::string errno_text(int err);

}  // namespace private_file
