#pragma once
// Long pastes saved as private files below the session directory, the
// @path tokens that name files in the draft, and the short @aliases that
// stand for long paths until a prompt leaves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {
struct AppModel;
}

namespace paste_spill {

// A saved file's path, or the operating system's error text.
struct SavedFile {
  std::string path;
  std::string error;  // empty on success
  // Set when the file went to the private folder instead, and why.
  std::string fallback_reason;
  bool ok() const { return error.empty(); }
};

// Saves `text` as "<cwd>/.quorle/pastes/p<ms hex>-<pid>.txt" (".md" for
// markdown-looking text). The directory is private (0700) and the file is
// created new with mode 0600, never through a symbolic link and never over
// an existing file: a taken name gets "-1", "-2", ... before the extension.
// An empty `cwd` means the process's current directory. The working folder
// is never created, and its folders are used only when no other user can
// change them nor any folder above them; otherwise (or when saving there
// fails) the file goes to "pastes" in the configuration folder and
// `fallback_reason` says why. A .quorle folder made here gets an ignore file
// that keeps all of it out of version control.
SavedFile spill_paste_to_file(std::string_view cwd, std::string_view text);
// The same at a given wall-clock time (Unix milliseconds).
SavedFile spill_paste_to_file(std::string_view cwd, std::string_view text, std::uint64_t unix_ms);

// Saves `bytes` as a new private file "<stem>.<ext>" (a taken name gets
// "-1", "-2", ... before the extension) in `folder` below "<cwd>/.quorle",
// or in the configuration folder's `folder` when the working folder cannot
// be used, under the same rules as a long paste.
SavedFile save_private_file(std::string_view cwd, const char* folder, std::string_view stem, std::string_view ext,
                            std::string_view bytes);
// Where `save_private_file` may put files of `folder`, working folder first.
std::vector<std::string> private_folder_paths(std::string_view cwd, const char* folder);
// Unix milliseconds in lower-case hexadecimal, as file names carry them.
std::string hex_millis(std::uint64_t unix_ms);
// The wall clock in Unix milliseconds; 0 before 1970.
std::uint64_t unix_millis_now();

// The @token of a path for the draft: "@./rel", "@.rel", "@~/rest" or
// "@/abs" with its white space escaped, replaced by an alias token when
// wider than 40 columns or holding what a draft cannot carry.
std::string path_to_at_token(model::AppModel& m, std::string_view path);

// "@" + a short alias for the absolute path `abs`, made from `base_name`;
// the same path keeps its alias. The table keeps the newest 80.
std::string register_path_alias(model::AppModel& m, std::string_view abs, std::string_view base_name);

// `text` with every "@alias" replaced by "@" + its path (spaces written as
// "\ "); longer aliases first, so no alias eats the head of a longer one.
std::string expand_path_aliases_for_send(const model::AppModel& m, std::string_view text);

}  // namespace paste_spill
