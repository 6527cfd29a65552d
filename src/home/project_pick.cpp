// The project picker's rows and the rules that decide when it is offered.

#include "home/project_pick.hpp"

#include <chrono>
#include <set>
#include <system_error>
#include <unordered_map>

#include "base/display_width.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace project_pick {
namespace {

namespace fs = std::filesystem;

// Every failed file-system question counts as no.
bool is_dir(std::string_view p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(fs::path(std::string(p)), ec);
}

// The link itself is examined, not its target, so a marker that is a dangling link still counts.
// Files count as well as directories.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string home_dir() { return env::var("HOME").value_or(""); }

std::uint64_t now_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  // A clock before the epoch gives 0, for which age_text shows no age.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The last component when there is one, else the whole path.
std::string dir_name(std::string_view p) {
  // "/" and paths ending in "/" have no last component, and a name that is not valid UTF-8 cannot
  // be shown as one; both fall back to the whole path.
  const std::string name = fs::path(std::string(p)).filename().string();
  return name.empty() || !utf8::valid(name) ? std::string(p) : name;
}

std::string directory_label(std::string_view p, std::string_view home) {
  return dir_name(p) + "  " + short_home(p, home);
}

// The file-system questions one opening of the picker may ask about the
// resume list: a session's content can name a million paths, and each
// question is a call into the kernel on the interface thread.
constexpr std::size_t kMaxRootChecks = 4000;
// And per session, so that one long session does not use them all.
constexpr std::size_t kMaxRootChecksPerSession = 256;

// Answers each path once; past the budget every answer is no.
class RootProbe {
 public:
  bool dir(const std::string& p) {
    return ask(p, [&] { return is_dir(p); });
  }
  bool exists(const fs::path& p) {
    return ask(p.string(), [&] { return entry_exists(p); });
  }
  // Refills the session's share but not the total: fifteen sessions using their full 256 take 3840
  // of the 4000.
  void start_session() { session_left_ = kMaxRootChecksPerSession; }
  bool exhausted() const { return left_ == 0; }
  bool cut() const { return cut_; }

 private:
  template <typename Ask>
  bool ask(const std::string& p, Ask how) {
    // A known answer costs nothing, so repeated paths do not use up the budget.
    if (const auto it = known_.find(p); it != known_.end()) return it->second;
    if (left_ == 0 || session_left_ == 0) {
      cut_ = true;
      // The refusal is not remembered, so a later session with a fresh share can still ask about
      // this path.
      return false;
    }
    --left_;
    --session_left_;
    return known_.emplace(p, how()).first->second;
  }

  std::unordered_map<std::string, bool> known_;
  std::size_t left_ = kMaxRootChecks;
  std::size_t session_left_ = kMaxRootChecksPerSession;
  bool cut_ = false;
};

// A session file's project: the nearest of four ancestors with a marker.
std::optional<std::string> marked_ancestor(std::string_view session_path, RootProbe& probe) {
  // For "/w/app/s/t/f.json" the directories tried are /w/app/s/t, /w/app/s, /w/app and /w, and the
  // first with a marker wins. That is at most twelve questions for a session.
  fs::path dir = fs::path(std::string(session_path)).parent_path();
  for (int i = 0; i < 4 && !dir.empty(); ++i) {
    for (const char* marker : {".git", "package.json", "Cargo.toml"})
      if (probe.exists(dir / marker)) return dir.string();
    if (!dir.has_relative_path()) break;  // the root has no parent
    dir = dir.parent_path();
  }
  return std::nullopt;
}

// The session's own path comes before those found in its text, so it is asked about while the
// session's share is still full. The text is split at white space, so a path containing a blank is
// not recognised as a whole.
std::vector<std::string> candidates(const model::ResumeItem& it, RootProbe& probe) {
  std::vector<std::string> out;
  if (!it.path.empty()) {
    if (probe.dir(it.path)) {
      out.push_back(it.path);
    } else if (auto root = marked_ancestor(it.path, probe)) {
      out.push_back(std::move(*root));
    }
  }
  for (std::string_view token : strings::split_white_space(it.search_text)) {
    std::string p;
    if (token.starts_with("/")) {
      p = token;
    } else if (token.starts_with("~/")) {
      const auto home_var = env::var("HOME");
      p = home_var ? *home_var + "/" + std::string(token.substr(2)) : std::string(token);
    } else {
      continue;
    }
    if (probe.dir(p)) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

// With home "/home/u", "/home/u" becomes "~" and "/home/u/app" becomes "~/app". "/home/u2" shares
// the prefix but not the "/" after it, so it is treated as outside home.
std::string short_home(std::string_view p, std::string_view home) {
  if (!home.empty() && p.starts_with(home)) {
    if (p.size() == home.size()) return "~";
    if (p[home.size()] == '/') return "~" + std::string(p.substr(home.size()));
  }
  return selection::truncate_to_display_width(p, 48);
}

std::string normalize_path(std::string_view p) {
  while (p.ends_with('/')) p.remove_suffix(1);
  // An empty path and "/" therefore share one key.
  return p.empty() ? std::string("/") : std::string(p);
}

std::string age_text(std::uint64_t ts, std::uint64_t now) {
  // Ruling out future times also keeps the unsigned subtraction below from wrapping.
  if (ts == 0 || ts > now) return {};
  const std::uint64_t d = now - ts;
  if (d < 60) return "just now";
  if (d < 3600) return std::to_string(d / 60) + "m ago";
  if (d < 86400) return std::to_string(d / 3600) + "h ago";
  // Divisions round down: 3599 seconds are "59m ago", 90000 are "1d ago".
  return std::to_string(d / 86400) + "d ago";
}

// Rows are collected in order of precedence: current directory, recent projects, session roots,
// then the two actions. `seen` spans the first three, so a directory keeps its earliest row and
// that row's hint.
void ProjectPickState::reset_from(std::string_view cwd, const std::vector<model::ResumeItem>& resume_items) {
  const std::string home = home_dir();
  std::vector<ProjectPickItem> out;
  const std::string shown = short_home(cwd, home);
  out.push_back({shown.empty() || shown == "~" ? "~ (current)" : shown + "  (current)", std::string(cwd), "",
                 kCurrentRow});

  std::set<std::string> seen;
  // An empty directory must not be entered, since its key would be "/" and would hide a real row
  // for the root.
  if (!cwd.empty()) seen.insert(normalize_path(cwd));

  const std::uint64_t now = now_seconds();
  for (const RecentProject& r : load_recent_projects()) {
    if (!seen.insert(normalize_path(r.path)).second) continue;
    if (!is_dir(r.path)) continue;
    out.push_back({directory_label(r.path, home), r.path, age_text(r.ts, now), kDirectoryRow});
    // The current row is counted too, so the loop stops at 13 rows, twelve of them recent
    // projects.
    if (out.size() > kMaxRecentProjects) break;
  }

  RootProbe probe;
  for (const model::ResumeItem& it : resume_items) {
    if (out.size() >= kMaxRecentProjects + 1 || probe.exhausted()) break;
    probe.start_session();
    for (std::string& c : candidates(it, probe)) {
      // Paths already checked by candidates() are answered from the probe's memory. A marked
      // ancestor may be asked about here for the first time, and is dropped if the budget is
      // spent.
      if (!seen.insert(normalize_path(c)).second || !probe.dir(c)) continue;
      out.push_back({directory_label(c, home), c, it.when, kDirectoryRow});
    }
  }
  roots_cut = probe.cut();

  // The action rows are added outside the limit, so they are present however many directories were
  // found.
  out.push_back({"Don't ask me again", "", "Always start in the current directory (reset in pager-ui.json)", kSkipRow});
  out.push_back({"Type a path…", "", "", kTypePathRow});
  rows = std::move(out);
  typed_path.clear();
  selected = 0;
  typing = false;
}

std::string effective_cwd(std::string_view cwd) {
  if (!cwd.empty()) return std::string(cwd);
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  // On failure the result is empty, which should_prompt_project_pick answers with yes.
  return ec ? std::string() : here.string();
}

// The unsuitable places are tested before the markers, so a home directory that holds a ".git"
// still prompts. For Downloads and Desktop only the folder itself counts: "/home/u/Downloads/app"
// goes on to the marker test.
bool should_prompt_project_pick(std::string_view cwd, bool skip) {
  if (skip) return false;
  if (cwd.empty()) return true;
  if (const auto home = env::var("HOME"); home && !home->empty()) {
    if (cwd == *home || cwd == *home + "/") return true;
  }
  if (cwd == "/" || cwd == "/tmp" || cwd.starts_with("/tmp/") || cwd == "/var/tmp" || cwd.ends_with("/Downloads") ||
      cwd.ends_with("/Desktop"))
    return true;
  const fs::path dir{std::string(cwd)};
  for (const char* marker : {".git", "package.json", "Cargo.toml", "pyproject.toml", "go.mod"})
    if (entry_exists(dir / marker)) return false;
  return true;
}

}  // namespace project_pick
