#include "prompt/prompt_editor.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "base/child_process.hpp"
#include "base/env.hpp"
#include "base/json_value.hpp"
#include "base/utf8.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "prompt/private_file.hpp"

namespace prompt_editor {
namespace {

std::optional<TerminalHandover> g_handover;

// The folder of the edit in progress, for a pager ended while the editor
// runs: the path is written before the descriptor is published.
std::atomic<int> g_open_folder{-1};
char g_open_folder_path[PATH_MAX];

// How deep a folder the editor made inside its own is still emptied.
constexpr int kMaxFolderDepth = 16;

void empty_folder(int dir, int depth);

// One pass over the open directory `dir`: its entries go, folders of it
// emptied first, and never anything a symbolic link points to (a link goes
// as a name; a folder is entered only through O_NOFOLLOW). Safe in a signal
// handler; true when an entry went.
bool remove_entries(int dir, int depth) {
  bool removed = false;
  alignas(dirent64) char buf[4096];
  ::lseek(dir, 0, SEEK_SET);
  for (ssize_t n; (n = ::getdents64(dir, buf, sizeof buf)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buf + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (::unlinkat(dir, name, 0) == 0) {
        removed = true;
        continue;
      }
      if (errno != EISDIR || depth >= kMaxFolderDepth) continue;
      const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      empty_folder(sub, depth + 1);
      ::close(sub);
      removed = ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
    }
  }
  return removed;
}

// The entries go in passes, as removing may hide some from one listing.
void empty_folder(int dir, int depth) {
  for (int pass = 0; pass < 8 && remove_entries(dir, depth); ++pass) {
  }
}

// Empties the folder open as `dir` and removes it by its path.
void remove_folder(int dir, const char* path) {
  empty_folder(dir, 0);
  (void)::rmdir(path);
}

// Editors end the last line with a line feed; one of them is not the user's.
std::string without_final_line_feed(std::string text) {
  if (text.size() > 1 && text.ends_with('\n') && !text.ends_with("\n\n")) text.pop_back();
  return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string errno_text(int err) { return private_file::errno_text(err); }

// The whole file, or errno.
int read_all(int dir, const std::string& name, std::string& out) {
  const private_file::Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) return errno;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd.fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    out.append(buf, static_cast<std::size_t>(got));
  }
}

}  // namespace

ScopedTerminalHandover::ScopedTerminalHandover(TerminalHandover handover) { g_handover = std::move(handover); }
ScopedTerminalHandover::~ScopedTerminalHandover() { g_handover.reset(); }

void remove_open_draft_folder() {
  const int dir = g_open_folder.exchange(-1);
  if (dir >= 0) remove_folder(dir, g_open_folder_path);
}

std::optional<std::vector<std::string>> split_shell_words(std::string_view s) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (is_blank(c)) {
      if (in_word) words.push_back(std::exchange(word, {}));
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      if (++i == s.size()) return std::nullopt;
      if (s[i] != '\n') word += s[i];  // a backslash-newline joins lines
    } else if (c == '\'') {
      const std::size_t close = s.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word.append(s.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == s.size()) return std::nullopt;
        if (s[i] == '"') break;
        if (s[i] == '\\' && i + 1 < s.size() && std::string_view("$`\"\\\n").find(s[i + 1]) != std::string_view::npos) {
          ++i;
          if (s[i] != '\n') word += s[i];
          continue;
        }
        word += s[i];
      }
    } else {
      word += c;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::optional<std::string> open_external_prompt_editor(model::AppModel& m) {
  std::optional<std::string> command = env::var("VISUAL");
  if (!command) command = env::var("EDITOR");
  const std::string chosen = command.value_or("vi");
  const std::string_view trimmed = utf8::trim(chosen);
  if (trimmed.empty()) return "empty $EDITOR";
  std::optional<std::vector<std::string>> argv = split_shell_words(trimmed);
  if (!argv || argv->empty()) return "cannot read $EDITOR: unmatched quote or trailing backslash";

  // A new private directory for this edit (a fixed name in a shared
  // temporary directory could be taken first by someone else), and a new
  // private file in it: the draft is nobody else's to read.
  std::string tmp = env::var("TMPDIR").value_or("");
  if (tmp.empty()) tmp = "/tmp";
  std::string dir_path = tmp + (tmp.ends_with('/') ? "" : "/") + "quorle-prompt-edit-XXXXXX";
  if (!::mkdtemp(dir_path.data())) return errno_text(errno);
  const private_file::Fd dir(::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return errno_text(errno);
  const std::string name = "draft.txt";
  if (const int err = private_file::create_with_text(dir.fd, name, m.input)) {
    (void)::rmdir(dir_path.c_str());
    return errno_text(err);
  }
  argv->push_back(dir_path + "/" + name);

  if (dir_path.size() < sizeof g_open_folder_path) {
    std::memcpy(g_open_folder_path, dir_path.c_str(), dir_path.size() + 1);
    g_open_folder.store(dir.fd);
  }
  if (g_handover && g_handover->release) g_handover->release();
  const child_process::AttachedResult run = child_process::run_attached(*argv);
  // Taken back first: a pager being ended stops there, and its signal
  // handler removes the folder.
  if (g_handover && g_handover->take_back) g_handover->take_back();
  g_open_folder.store(-1);

  // However the editor ended, what it saved is read and the folder goes,
  // with whatever else the editor left in it (a swap file).
  std::string text;
  const int read_error = read_all(dir.fd, name, text);
  remove_folder(dir.fd, dir_path.c_str());
  if (!read_error) text = without_final_line_feed(std::move(text));

  std::optional<std::string> failure;
  if (!run.started) {
    failure = errno_text(run.spawn_error);
  } else if (run.wait_status != 0) {
    failure = "editor exited " + child_process::describe_wait_status(run.wait_status);
  } else if (read_error) {
    return errno_text(read_error);
  } else if (!utf8::valid(text)) {
    failure = "the edited file is not UTF-8 text";
  }
  if (failure) {
    // The draft stays; text the editor saved before it failed is not lost
    // with the folder. (Added as the engine's prompts are, so a history
    // entry being browsed and the draft set aside for it stay.)
    if (!read_error && text != m.input && !utf8::trim(text).empty()) {
      m.push_prompt_history_from_engine(utf8::lossy(text));
      *failure += "; its saved text is in the prompt history";
    }
    return failure;
  }

  m.set_input_full(std::move(text));
  m.leave_history_browsing();
  m.prompt_selection = {};
  m.sync_pending_images_with_draft();
  m.journal_focus = false;
  return std::nullopt;
}

void ctrl_g(model::AppModel& m) {
  if (m.running) {
    send_p2a("session.background", Json::object());
    m.open_task_switcher();
    m.status = "backgrounding… · switcher open · Enter restore";
    return;
  }
  if (m.dashboard_open) {
    m.dashboard_open = false;
    m.status = "task switcher closed";
    return;
  }
  const std::optional<std::string> err = open_external_prompt_editor(m);
  if (!err) {
    m.status = "draft from external editor · Enter to send";
    return;
  }
  if (const std::size_t n = m.task_switcher_entries().size(); n > 0) {
    m.open_task_switcher();
    m.status = "editor failed · task switcher · " + std::to_string(n) + " · j/k · Enter restore";
  } else {
    m.status = "external editor failed (" + *err + ") · set $VISUAL/$EDITOR · or run a turn then Ctrl+G";
  }
}

}  // namespace prompt_editor
