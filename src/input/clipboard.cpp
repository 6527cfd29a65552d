/*
 * Copies text out of the interface and reports where it went. copy_text saves a backup file, then
 * tries desktop tools, tmux and the OSC 52 terminal sequence until one accepts the text;
 * copy_text_or_file writes to a named file when given one and otherwise relies on copy_text. The
 * outcome travels as a CopyResult or CopyDelivery to a toast function, which sets the model's
 * status, toast and flash fields. Both backup and named files go through write_text_to_copy_file.
 * The terminal path and tool timeout live in one process-wide Seam that ScopedTestSeam replaces.
 */
#include "input/clipboard.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/child_process.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "prompt/private_file.hpp"

namespace clipboard {
namespace fs = std::filesystem;

namespace {

using std::chrono::milliseconds;

// A tool that neither takes the text nor exits by then is killed: a copy
// runs on the interface thread.
constexpr milliseconds kToolTimeout{2000};
// Longer sequences are dropped by many terminals, or stall them.
constexpr std::size_t kMaxOsc52Base64 = 100000;
constexpr milliseconds kCopiedFlash{2000};
constexpr milliseconds kDeliveryFlash{3000};

// The two settings a test may replace; the defaults are those of normal use.
struct Seam {
  std::string tty_path = "/dev/tty";
  milliseconds tool_timeout = kToolTimeout;
};
Seam& seam() {
  static Seam s;
  return s;
}

std::optional<fs::path> home_dir() {
  if (auto h = env::raw("HOME")) return fs::path(*h);
  if (auto h = env::raw("USERPROFILE")) return fs::path(*h);
  return std::nullopt;
}

// The trimmed value of a variable; none when unset or blank.
std::optional<std::string> trimmed_var(std::string_view name) {
  const auto v = env::var(name);
  if (!v) return std::nullopt;
  const std::string_view t = utf8::trim(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Where the backup goes, or why there is none.
std::variant<fs::path, std::string> backup_path() {
  for (const char* name : {"QUORLE_COPY_FILE", "DIDI_COPY_FILE"}) {
    // A variable that is blank counts as unset, so the next name is tried.
    if (auto v = trimmed_var(name)) return expand_user_path(*v);
  }
  const auto home = home_dir();
  if (!home) return std::string("no home; set QUORLE_COPY_FILE for copy backup");
  if (auto dir = trimmed_var("QUORLE_CONFIG_DIR")) return fs::path(*dir) / "last-copy.txt";
  return *home / ".quorle" / "last-copy.txt";
}

// Creates every missing level of `dir`, each readable by the user only.
std::string make_private_dirs(const fs::path& dir) {
  fs::path at;
  for (const fs::path& part : dir) {
    at /= part;
    // Parents come before children. An existing level is accepted as it is and keeps its own mode;
    // 0700 applies only to levels made here.
    if (::mkdir(at.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return "cannot create " + at.string() + ": " + errno_text(errno);
  }
  // EEXIST is also reported when a plain file holds the name, so the finished path is checked to
  // be a directory.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "cannot create " + dir.string() + ": not a directory";
  return {};
}

// The whole file named in PATH, as the environment seam sees it; none
// when no directory holds an executable of that name.
std::optional<std::string> find_program(std::string_view program) {
  if (program.empty()) return std::nullopt;
  // A name with a slash is taken as a path and returned without a check.
  if (strings::contains(program, "/")) return std::string(program);
  const std::string path = env::var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::string_view rest = path;
  for (;;) {
    const auto [dir, after, found] = strings::split_once(rest, ":");
    // Empty PATH entries, which shells read as the current directory, are skipped.
    if (!dir.empty()) {
      const std::string candidate = std::string(dir) + "/" + std::string(program);
      struct stat st {};
      // A directory can carry the execute bit too, hence the test for a regular file. stat follows
      // links, so a linked program counts.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (!found) return std::nullopt;
    rest = after;
  }
}

std::string base64(std::string_view in) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four output characters for each group of three bytes, a partial group included.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // The casts matter: a plain char of 0x80 or more may be negative and would spread ones over
    // the neighbouring bits.
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (const std::size_t left = in.size() - i; left > 0) {
    // One or two bytes remain; the absent ones count as zero bits and "=" fills the group to four.
    // "A" gives "QQ==" and "Hi" gives "SGk=".
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The desktop clipboard tools for this session's display servers, in order.
struct Tool {
  // The name reported to the user; `program` is what is looked up in PATH.
  const char* method;
  const char* program;
  std::vector<std::string> args;
};
std::vector<Tool> desktop_tools() {
  std::vector<Tool> tools;
  // Both variables may be set in one session; then wl-copy is tried before the X11 tools.
  if (trimmed_var("WAYLAND_DISPLAY")) tools.push_back({"wl-copy", "wl-copy", {}});
  if (trimmed_var("DISPLAY")) {
    tools.push_back({"xclip", "xclip", {"-selection", "clipboard"}});
    tools.push_back({"xsel", "xsel", {"--clipboard", "--input"}});
  }
  return tools;
}

// Characters and lines of a copied text: a final line break starts no new line.
std::pair<std::size_t, std::size_t> text_size(std::string_view text) {
  // Text without any line still reports one.
  return {utf8::char_count(text), std::max<std::size_t>(1, strings::line_count(text))};
}

}  // namespace

std::string CopyDelivery::status_line() const {
  struct Line {
    // One overload for each kind of outcome; std::visit does not compile if a kind has none.
    std::string operator()(const Clipboard& c) const {
      std::string s = "copied via " + c.method;
      if (c.backup) s += " · also saved to " + display_copy_path(*c.backup);
      return s;
    }
    std::string operator()(const File& f) const { return "wrote " + display_copy_path(f.path); }
    std::string operator()(const Fallback& f) const {
      return "clipboard unreachable (" + f.reason + ") · wrote " + display_copy_path(f.path);
    }
    std::string operator()(const Failed& f) const {
      // Without a file error there was no file attempt to report. A failed write to a named file
      // reads "copy failed · clipboard: not attempted · file: ..." followed by the cause.
      if (!f.file_error) return "copy failed · " + f.reason;
      return "copy failed · clipboard: " + f.reason + " · file: " + *f.file_error;
    }
  };
  return std::visit(Line{}, value);
}

CopyResult copy_text(std::string_view text) {
  if (text.empty()) return {"none", "empty selection", std::nullopt, false};

  std::optional<std::string> backup;
  // The backup comes before any clipboard route, so the text survives if they all fail. An error
  // here is not reported; it only leaves `backup` unset.
  if (const auto path = backup_path(); const auto* p = std::get_if<fs::path>(&path)) {
    const FileWrite w = write_text_to_copy_file(text, *p);
    if (w.path) backup = display_copy_path(*w.path);
  }
  const auto reached = [&](std::string method) { return CopyResult{std::move(method), std::nullopt, backup, true}; };

  for (const Tool& tool : desktop_tools()) {
    if (spawn_with_stdin(tool.program, tool.args, text)) return reached(tool.method);
  }
  // Reached when no desktop tool took the text. The first form asks tmux to hand the buffer to the
  // outer terminal's clipboard as well; a tmux that rejects "-w" gets the plain form.
  if (env::present("TMUX")) {
    if (spawn_with_stdin("tmux", {"load-buffer", "-w", "-"}, text) ||
        spawn_with_stdin("tmux", {"load-buffer", "-"}, text)) {
      // The outer terminal's clipboard too, when tmux passes the sequence on.
      write_osc52_to_tty(text);
      return reached("tmux");
    }
  }
  // Success means the whole sequence was written; the terminal sends no confirmation that it set
  // its clipboard.
  if (write_osc52_to_tty(text)) return reached("osc52");
  // Only the backup holds the text: not a copy the user can paste.
  if (backup) return {"file", "clipboard unreachable · recovered via last-copy backup", backup, false};
  return {"none", "no clipboard tool (pbcopy/wl-copy/xclip) and OSC 52 failed", std::nullopt, false};
}

CopyDelivery copy_text_or_file(std::string_view text, const std::optional<fs::path>& file) {
  if (text.empty()) return {CopyDelivery::Failed{std::nullopt, "empty text"}};
  // A named file replaces the clipboard entirely: neither the clipboard nor the backup is touched,
  // even when the write fails.
  if (file) {
    FileWrite w = write_text_to_copy_file(text, *file);
    if (w.path) return {CopyDelivery::File{std::move(*w.path)}};
    return {CopyDelivery::Failed{std::move(w.error), "not attempted"}};
  }
  const CopyResult r = copy_text(text);
  // The backup arrives already shortened for display, such as "~/.quorle/last-copy.txt", so this
  // path is for status_line to show and not for opening.
  if (r.ok) return {CopyDelivery::Clipboard{r.backup ? std::optional<fs::path>(*r.backup) : std::nullopt, r.method}};
  std::string reason = r.note.value_or("clipboard unavailable");
  if (r.backup) return {CopyDelivery::Fallback{fs::path(*r.backup), std::move(reason)}};
  return {CopyDelivery::Failed{"no last-copy path (set QUORLE_COPY_FILE or ensure home)", std::move(reason)}};
}

std::variant<CopyArgs, std::string> parse_copy_args(std::string_view args) {
  const std::string_view text = utf8::trim(args);
  if (text.empty()) return CopyArgs{};
  std::size_t cut = 0;
  // Finds the end of the first word by whole characters, since white space beyond ASCII may take
  // several bytes.
  while (cut < text.size()) {
    std::size_t next = cut;
    if (utf8::is_white_space(utf8::decode(text, next))) break;
    cut = next;
  }
  const std::string_view first = text.substr(0, cut);
  const std::string_view rest = utf8::trim(text.substr(cut));
  // "2 out.txt" means the second latest into out.txt, and "2" alone the second latest to the
  // clipboard. Zero is refused because counting starts at 1.
  if (const auto n = strings::parse_unsigned<std::uint64_t>(first)) {
    if (*n == 0) return std::string("Usage: /copy [N] [file] where N is 1 (latest), 2, 3, ...");
    CopyArgs out{*n, std::nullopt};
    if (!rest.empty()) out.file = expand_user_path(rest);
    return out;
  }
  // When the first word is no number, all of the text is one path, spaces included: "my notes.txt"
  // saves the latest there.
  return CopyArgs{1, expand_user_path(text)};
}

fs::path expand_user_path(std::string_view text) {
  const std::string_view t = utf8::trim(text);
  // Only the user's own home is expanded; "~name/x" stays as typed, as does everything when no
  // home is known.
  if (t == "~" || t.starts_with("~/")) {
    if (const auto home = home_dir()) return t == "~" ? *home : *home / fs::path(t.substr(2));
  }
  return fs::path(t);
}

std::string display_copy_path(const fs::path& path) {
  const std::string text = path.string();
  const auto home = home_dir();
  if (!home) return text;
  const std::string h = home->string();
  if (!text.starts_with(h)) return text;
  if (text.size() == h.size()) return "~";
  // The character after the prefix must be a separator: with home "/home/me", "/home/me/a" becomes
  // "~/a" but "/home/me2/a" is left whole.
  if (text[h.size()] == '/' || text[h.size()] == '\\') return "~" + text.substr(h.size());
  return text;
}

FileWrite write_text_to_copy_file(std::string_view text, const fs::path& given) {
  fs::path path = given;
  // Compares the first path component, so a file called "~x" is not affected.
  if (!path.empty() && *path.begin() == "~") path = expand_user_path(path.string());
  const auto fail = [&](std::string why) { return FileWrite{std::nullopt, path.string() + ": " + why}; };
  const std::string name = path.filename().string();
  // A path ending in "/" has an empty file name and is refused before any directory is made.
  if (name.empty() || name == "." || name == "..") return fail("not a file name");
  if (path.has_parent_path()) {
    if (std::string err = make_private_dirs(path.parent_path()); !err.empty()) return {std::nullopt, err};
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The check, the creation and the rename below all work relative to this descriptor, so they act
  // in the same directory even if its path is changed in between.
  const private_file::Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) return fail(errno_text(errno));
  // The file may hold secrets: a link at the name is never written through,
  // and a device or fifo is not a file to replace.
  struct stat st {};
  if (::fstatat(d.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) return fail("symbolic link, not followed");
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    // Root could write the user's text into a file another user still owns.
    if (st.st_uid != ::geteuid()) return fail("owned by another user");
  } else if (errno != ENOENT) {
    return fail(errno_text(errno));
  }
  // A new private file beside it, renamed over the name: the old text stays
  // whole until the new one is complete, and a link planted meanwhile is
  // replaced, not followed.
  for (int attempt = 0;; ++attempt) {
    // For last-copy.txt and process 4321 the first name is ".last-copy.txt.quorle-4321-0". It lies
    // in the target's directory because a rename cannot cross file systems.
    const std::string tmp = "." + name + ".quorle-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int err = private_file::create_with_text(d.fd, tmp, text);
    // A leftover with that name is not reused; the next number is tried, up to 100, after which
    // the error is returned.
    if (err == EEXIST && attempt < 100) continue;
    if (err != 0) return fail(errno_text(err));
    if (::renameat(d.fd, tmp.c_str(), d.fd, name.c_str()) != 0) {
      // Saved first, since the unlink may overwrite errno.
      const int rename_err = errno;
      ::unlinkat(d.fd, tmp.c_str(), 0);
      return fail(errno_text(rename_err));
    }
    return {path, {}};
  }
}

bool spawn_with_stdin(std::string_view program, const std::vector<std::string>& args, std::string_view text) {
  const auto found = find_program(program);
  // A tool that is not installed gives the same false as one that fails, so callers simply move on
  // to the next route.
  if (!found) return false;
  std::vector<std::string> argv{*found};
  argv.insert(argv.end(), args.begin(), args.end());
  child_process::Options options;
  options.input = std::string(text);
  // Bounds the wait for each tool separately; several that hang add up.
  options.timeout = seam().tool_timeout;
  options.max_output = 0;
  return child_process::run(argv, options).succeeded();
}

std::optional<std::string> osc52_sequence(std::string_view text) {
  std::string encoded = base64(text);
  // The limit is on the encoded length, so 75000 bytes of text just fit and 75001 do not.
  if (encoded.size() > kMaxOsc52Base64) return std::nullopt;
  // "c" selects the clipboard, and BEL ends the sequence.
  return "\x1b]52;c;" + encoded + "\x07";
}

bool write_osc52_to_tty(std::string_view text) {
  if (env::present("QUORLE_CLIPBOARD_NO_OSC52") || env::present("DIDI_CLIPBOARD_NO_OSC52")) return false;
  const auto seq = osc52_sequence(text);
  if (!seq) return false;
  // Opening the terminal itself reaches it even when standard output is redirected. O_NOCTTY keeps
  // the open from making it the controlling terminal.
  const int fd = ::open(seam().tty_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string_view left = *seq;
  while (!left.empty()) {
    const ssize_t put = ::write(fd, left.data(), left.size());
    // An interrupted write is repeated, and a short one goes on with what is left.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(put));
  }
  ::close(fd);
  // Text left over means an error stopped the loop, and the route counts as failed even if part
  // was sent.
  return left.empty();
}

// Shows one of three outcomes: copied, kept in the backup only, or lost. `label` appears only for
// the first.
void toast_copied(model::AppModel& m, std::string_view text, const CopyResult& result, std::string_view label) {
  const auto [chars, lines] = text_size(text);
  const std::string size = std::to_string(chars) + " chars · " + std::to_string(lines) + " lines";
  if (result.ok) {
    m.status = "copied " + size + " · " + result.method;
    if (result.backup) m.status += " · also " + *result.backup;
    m.toast = "📋 " + std::string(label);
  } else if (result.backup) {
    m.status = "clipboard unreachable · saved to " + *result.backup + " · " + size;
    m.toast = "⚠ clipboard unreachable";
  } else {
    m.status = "copy failed · " + result.note.value_or("unknown");
    m.toast = "⚠ copy failed";
  }
  m.flash_kind.clear();
  // Taken from the model's clock, so the flash ends by the same time source the model carries.
  m.flash_until = m.clock.now() + kCopiedFlash;
}

// Wording comes from the delivery itself; a fallback to the backup file gets the "copied" toast
// unless failed() says otherwise.
void toast_copy_delivery(model::AppModel& m, std::string_view text, const CopyDelivery& delivery) {
  const auto [chars, lines] = text_size(text);
  m.status = delivery.status_line() + " · " + std::to_string(chars) + " chars · " + std::to_string(lines) + " lines";
  m.toast = delivery.failed() ? "⚠ copy failed" : "📋 copied";
  m.flash_kind.clear();
  m.flash_until = m.clock.now() + kDeliveryFlash;
}

ScopedTestSeam::ScopedTestSeam(std::string tty_path, milliseconds tool_timeout) {
  seam() = Seam{std::move(tty_path), tool_timeout};
}
// Restores the defaults and not the previous values, so these objects must not be nested.
ScopedTestSeam::~ScopedTestSeam() { seam() = Seam{}; }

}  // namespace clipboard
