/*
 * Saves pasted text and other bytes as private files, and writes paths as @tokens for the draft. A
 * save tries the project's .quorle folder first and the configuration folder second; in both, the
 * folder is opened and checked before the file is created relative to its descriptor, and the
 * first failure is carried along as the reason for the fallback. Tokens too long or impossible to
 * write go through the alias table in the model, which expand_path_aliases_for_send reads back, so
 * an alias must still be in the table when the prompt is sent.
 */
#include "prompt/paste_spill.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "config/pager_config.hpp"
#include "model/model.hpp"
#include "prompt/path_tokens.hpp"
#include "prompt/private_file.hpp"

namespace paste_spill {
namespace {

namespace fs = std::filesystem;

// How many taken names are tried before giving up.
constexpr int kNameAttempts = 100;

using private_file::Fd;

// What a .quorle folder the pager makes in a project holds, so that pastes
// and images never show up as changes of the project.
constexpr std::string_view kIgnoreEverything =
    "# Pastes and images saved by quorle-pager: kept out of version control.\n*\n";

// The private `folder` inside `parent`, an existing folder that no other
// user can change, nor any folder on the way to it (`shared` names it
// otherwise).
int folder_in(const fs::path& parent, const char* folder, const char* shared, bool below_quorle, std::string& error) {
  // The steps below open relative to this descriptor, so the folder that was checked is the one
  // used even if its path is renamed meanwhile.
  Fd dir{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) {
    error = private_file::errno_text(errno);
    return -1;
  }
  if (!private_file::entries_are_ours(dir.fd) || !private_file::path_is_ours(parent)) {
    error = shared;
    return -1;
  }
  if (below_quorle) {
    bool created = false;
    Fd quorle{private_file::open_dir(dir.fd, ".quorle", {.mode = 0755, .must_own = true, .no_shared_writes = true},
                                     error, &created)};
    if (quorle.fd < 0) return -1;
    // Written only when the folder was just made, so an existing .quorle keeps its own rules. A
    // failure is ignored because the paste itself can still be saved.
    if (created) (void)private_file::create_with_text(quorle.fd, ".gitignore", kIgnoreEverything);
    // From here `dir` means .quorle, while the parent's descriptor passes to `quorle`; each
    // descriptor keeps exactly one holder.
    std::swap(dir.fd, quorle.fd);
  }
  // The last folder is closed to other users, while .quorle above it may be read by them. The
  // caller takes over the returned descriptor; -1 means failure.
  return private_file::open_dir(dir.fd, folder, {.mode = 0700, .make_private = true, .must_own = true}, error);
}

// "<cwd>/.quorle/<folder>", used only when no other user can change any
// folder on the way: the engine reads the file again by its path. The
// working folder is the engine's to make, never ours.
int working_folder(const fs::path& base, const char* folder, std::string& error) {
  return folder_in(base, folder, "working folder is shared", true, error);
}

// `folder` in the user's own configuration folder.
int private_folder(const char* folder, fs::path& where, std::string& error) {
  const auto config = pager_config::config_dir();
  if (!config) {
    error = "no home folder";
    return -1;
  }
  std::error_code ec;
  // The result is not checked here: if the folder could not be made, opening it in folder_in fails
  // and supplies the error text.
  fs::create_directories(*config, ec);
  where = *config / folder;
  return folder_in(*config, folder, "configuration folder is shared", false, error);
}

// Only a taken name leads to another try, as "p1a-7.txt", "p1a-7-1.txt", "p1a-7-2.txt"; another
// error ends the loop at once, since a new name would not cure it.
SavedFile save_new(int dir, const fs::path& where, std::string_view stem, std::string_view ext,
                   std::string_view bytes) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name =
        std::string(stem) + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + "." + std::string(ext);
    const int err = private_file::create_with_text(dir, name, bytes);
    if (err == EEXIST) continue;
    if (err != 0) return {{}, private_file::errno_text(err), {}};
    std::error_code ec;
    const fs::path joined = where / name;
    const fs::path canonical = fs::canonical(joined, ec);
    // The file already exists by now, so failing to resolve its canonical path is no failure of
    // the save; the joined path is returned instead.
    return {ec ? joined.string() : canonical.string(), {}, {}};
  }
  return {{}, private_file::errno_text(EEXIST), {}};
}

}  // namespace

SavedFile spill_paste_to_file(std::string_view cwd, std::string_view text) {
  return spill_paste_to_file(cwd, text, unix_millis_now());
}

SavedFile spill_paste_to_file(std::string_view cwd, std::string_view text, std::uint64_t unix_ms) {
  // Either mark anywhere in the text is enough, so a script with a "# build" comment is also saved
  // as .md.
  const std::string ext = strings::contains_any(text, {"```", "# "}) ? "md" : "txt";
  // The process id keeps two pagers that save in the same millisecond from competing for one name.
  return save_private_file(cwd, "pastes", "p" + hex_millis(unix_ms) + "-" + std::to_string(::getpid()), ext, text);
}

SavedFile save_private_file(std::string_view cwd, const char* folder, std::string_view stem, std::string_view ext,
                            std::string_view bytes) {
  fs::path base{std::string(cwd)};
  std::error_code ec;
  // When the current directory cannot be read, `ec` skips the working folder altogether and its
  // message becomes the reason for the fallback.
  if (cwd.empty()) base = fs::current_path(ec);
  std::string why = ec ? ec.message() : std::string();
  if (!ec) {
    const Fd dir{working_folder(base, folder, why)};
    if (dir.fd >= 0) {
      SavedFile saved = save_new(dir.fd, base / ".quorle" / folder, stem, ext, bytes);
      if (saved.ok()) return saved;
      why = saved.error;
    }
  }
  fs::path where;
  std::string error;
  const Fd dir{private_folder(folder, where, error)};
  // With both places refused, the two reasons are joined, working folder first.
  if (dir.fd < 0) return {{}, why + "; " + error, {}};
  SavedFile saved = save_new(dir.fd, where, stem, ext, bytes);
  if (saved.ok()) saved.fallback_reason = "working folder not used: " + why;
  return saved;
}

// Only names the places: nothing is created or checked, and a place that cannot be determined is
// left out, so the list may be empty.
std::vector<std::string> private_folder_paths(std::string_view cwd, const char* folder) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path base = cwd.empty() ? fs::current_path(ec) : fs::path(std::string(cwd));
  if (!ec) out.push_back((base / ".quorle" / folder).string());
  if (const auto config = pager_config::config_dir()) out.push_back((*config / folder).string());
  return out;
}

std::string hex_millis(std::uint64_t unix_ms) {
  // Sixteen hexadecimal digits and the terminator fit the widest value; 255 gives "ff".
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(unix_ms));
  return buf;
}

std::uint64_t unix_millis_now() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

std::string path_to_at_token(model::AppModel& m, std::string_view path) {
  const std::string abs = path_tokens::resolve_abs_path(m.cwd, path);
  if (abs.empty()) return "@" + std::string(path);
  const std::string file_name = fs::path(abs).filename().string();
  const std::string base = file_name.empty() ? "file" : file_name;

  std::string token;
  if (auto rel = path_tokens::path_relative_to_cwd(m.cwd, abs)) {
    token = rel->starts_with('.') ? "@" + *rel : "@./" + *rel;
  } else if (auto home = env::var("HOME"); home && !home->empty()) {
    if (auto rest = path_tokens::strip_home_prefix(abs, *home)) token = "@~" + *rest;
  }
  if (token.empty()) token = "@" + abs;
  // Written as the engine reads a token; a path no draft can carry gets an alias.
  const auto quoted = path_tokens::quote_token_path(token);
  if (!quoted || selection::str_display_width(*quoted) > 40) return register_path_alias(m, abs, base);
  return *quoted;
}

std::string register_path_alias(model::AppModel& m, std::string_view abs, std::string_view base_name) {
  auto& table = m.path_aliases;
  for (const auto& [alias, path] : table)
    if (path == abs) return "@" + alias;
  const std::string base = path_tokens::sanitize_alias_base(base_name);
  const auto taken = [&](const std::string& a) {
    return std::any_of(table.begin(), table.end(), [&](const auto& p) { return p.first == a; });
  };
  std::string candidate = base;
  // The number goes before the last dot to keep the extension: "a.png", then "a-1.png", then
  // "a-2.png". Each try starts from `base`, so suffixes do not pile up.
  for (std::size_t i = 1; taken(candidate); ++i) {
    const std::size_t dot = base.rfind('.');
    candidate = dot == std::string::npos ? base + "-" + std::to_string(i)
                                         : base.substr(0, dot) + "-" + std::to_string(i) + base.substr(dot);
  }
  table.emplace_back(candidate, std::string(abs));
  // The 81st entry pushes out the first; a draft token using that alias is then sent as it stands.
  if (table.size() > 80) table.erase(table.begin());
  return "@" + candidate;
}

std::string expand_path_aliases_for_send(const model::AppModel& m, std::string_view text) {
  if (m.path_aliases.empty() || text.find('@') == std::string_view::npos) return std::string(text);
  // Sorted in a copy, because the table's own order decides which alias is dropped next. With
  // aliases "a" and "a-1", replacing "@a" first would break "@a-1".
  auto sorted = m.path_aliases;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string out(text);
  for (const auto& [alias, path] : sorted) {
    const std::string token = "@" + alias;
    if (out.find(token) == std::string::npos) continue;
    out = strings::replace_all(out, token, "@" + path_tokens::escape_white_space(path));
  }
  return out;
}

}  // namespace paste_spill
