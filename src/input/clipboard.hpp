#pragma once
// The one copy chain of the pager: a private backup file first, then the
// desktop clipboard tool, the tmux paste buffer and the terminal's OSC 52
// sequence, reporting which of them reached a clipboard. No failure is
// thrown; every outcome is a value.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace model {
struct AppModel;
}

namespace clipboard {

struct CopyResult {
  std::string method;                 // "wl-copy", "xclip", "xsel", "tmux", "osc52", "file" or "none"
  std::optional<std::string> note;    // why no clipboard was reached
  std::optional<std::string> backup;  // the backup file as displayed, when written
  // Only when a clipboard took the text; the backup alone ("file") is not a copy.
  bool ok = false;
};

struct CopyDelivery {
  struct Clipboard {
    std::optional<std::filesystem::path> backup;
    std::string method;
  };
  struct File {
    std::filesystem::path path;
  };
  struct Fallback {
    std::filesystem::path path;
    std::string reason;
  };
  struct Failed {
    std::optional<std::string> file_error;
    std::string reason;
  };
  std::variant<Clipboard, File, Fallback, Failed> value;

  std::string status_line() const;
  bool failed() const { return std::holds_alternative<Failed>(value); }
};

CopyResult copy_text(std::string_view text);
// With a file the text goes there only; without, through copy_text.
CopyDelivery copy_text_or_file(std::string_view text, const std::optional<std::filesystem::path>& file);

struct CopyArgs {
  std::uint64_t n = 1;  // 1 is the latest
  std::optional<std::filesystem::path> file;
};
// The arguments of "/copy": [N] [file]; an error text for N = 0.
std::variant<CopyArgs, std::string> parse_copy_args(std::string_view args);

// "~" and "~/rest" under the home directory; anything else unchanged.
std::filesystem::path expand_user_path(std::string_view text);
// The path with the home directory shown as "~".
std::string display_copy_path(const std::filesystem::path& path);

struct FileWrite {
  std::optional<std::filesystem::path> path;  // the file written
  std::string error;                          // set when nothing was written
};
// Replaces the file with one holding exactly the text, readable by the user
// only: written under a new name beside it and renamed over it. Missing
// directories are created private; a symbolic link or a non-file at the
// name is refused.
FileWrite write_text_to_copy_file(std::string_view text, const std::filesystem::path& path);

// Runs the program (looked up in PATH, no shell) with the text on its input;
// true when it took the whole text and exited with 0 within the time-out.
bool spawn_with_stdin(std::string_view program, const std::vector<std::string>& args, std::string_view text);

// The OSC 52 sequence that puts the text on the terminal's clipboard; none
// when it would be too long to send.
std::optional<std::string> osc52_sequence(std::string_view text);
// Sends the sequence to the controlling terminal only: standard output may
// carry something else.
bool write_osc52_to_tty(std::string_view text);

// Status, toast and flash for a copy: the result's method, or the delivery's
// status line, with the text's size.
void toast_copied(model::AppModel& m, std::string_view text, const CopyResult& result, std::string_view label);
void toast_copy_delivery(model::AppModel& m, std::string_view text, const CopyDelivery& delivery);

// Test seam: while alive, the sequence goes to `tty_path` and tools are
// killed after `tool_timeout`.
class ScopedTestSeam {
 public:
  ScopedTestSeam(std::string tty_path, std::chrono::milliseconds tool_timeout);
  ~ScopedTestSeam();
  ScopedTestSeam(const ScopedTestSeam&) = delete;
  ScopedTestSeam& operator=(const ScopedTestSeam&) = delete;
};

}  // namespace clipboard
