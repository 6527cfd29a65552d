#pragma once
// The project picker shown before a new session: its rows (the working
// directory, recent projects, project roots of the resume list, two action
// rows) and the small per-user files behind them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {
struct ResumeItem;
}

namespace project_pick {

struct ProjectPickItem {
  std::string label;
  std::string path;  // empty on the two action rows
  std::string hint;
  std::uint8_t kind = 0;  // 0 current directory, 1 other directory, 2 "don't ask again", 3 "type a path"

  friend bool operator==(const ProjectPickItem&, const ProjectPickItem&) = default;
};

inline constexpr std::uint8_t kCurrentRow = 0;
inline constexpr std::uint8_t kDirectoryRow = 1;
inline constexpr std::uint8_t kSkipRow = 2;
inline constexpr std::uint8_t kTypePathRow = 3;
inline constexpr std::size_t kMaxTypedPathChars = 512;
inline constexpr std::size_t kMaxRecentProjects = 12;
// The keys of the list and of path typing, as the picker's footer names them.
inline constexpr std::string_view kListKeys = "↑/↓ navigate · y/Enter submit · z type path · Esc back";
inline constexpr std::string_view kTypingKeys = "type absolute path · Enter open · Esc cancel";

struct ProjectPickState {
  std::vector<ProjectPickItem> rows;
  std::string typed_path;  // at most 512 characters
  std::size_t selected = 0;
  bool typing = false;  // path-typing mode
  // The resume list named more paths than one opening checks: some
  // project roots may be missing.
  bool roots_cut = false;

  // Rebuilds the rows from the working directory, the recent-projects file
  // and the resume entries, and starts afresh.
  void reset_from(std::string_view cwd, const std::vector<model::ResumeItem>& resume_items);

  friend bool operator==(const ProjectPickState&, const ProjectPickState&) = default;
};

// The directory a new session would run in: the one the engine last
// reported, else (before any session) our own working directory.
std::string effective_cwd(std::string_view cwd);
// Whether a new session should pass through the picker first: not when the
// user said never, else when the directory is empty, home, a scratch or
// download folder, or holds no project marker.
bool should_prompt_project_pick(std::string_view cwd, bool skip);
// "~" forms under `home`, else the path cut to 48 columns.
std::string short_home(std::string_view path, std::string_view home);
// The comparison key of a directory: trailing "/" removed ("/" stays).
std::string normalize_path(std::string_view path);
// "just now", "5m ago", "3h ago", "12d ago"; empty for 0 or a future time.
std::string age_text(std::uint64_t ts, std::uint64_t now);

struct RecentProject {
  std::string path;
  std::uint64_t ts = 0;

  friend bool operator==(const RecentProject&, const RecentProject&) = default;
};

// "recent-projects.json" in QUORLE_CONFIG_DIR, else in ~/.quorle.
std::optional<std::filesystem::path> recent_projects_path();
// The entries in file order; empty when the file is missing or unusable.
std::vector<RecentProject> load_recent_projects();
// Records `path` as the newest entry. Returns why the file was left as it
// was, when it exists but cannot be read or is not a recent-projects file
// (the user's list is never replaced by a one-entry list).
std::optional<std::string> note_recent_project(std::string_view path);
// "skipProjectPick" (else "skip_project_pick") of pager-ui.json is true.
bool load_skip_project_pick();
// Sets both skip members in pager-ui.json, keeping its other members;
// returns the error text when the file was not written.
std::optional<std::string> save_skip_project_pick(bool skip);

}  // namespace project_pick
