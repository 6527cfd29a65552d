// The project picker's memory: "recent-projects.json" (newest first, at most
// twelve) and the skip flag in "pager-ui.json". Both are read afresh on every
// use; a file the user has but we cannot understand is never replaced.

#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/env.hpp"
#include "config/pager_config.hpp"
#include "config/pager_config_files.hpp"
#include "home/project_pick.hpp"

namespace project_pick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A system clock set before 1970 gives a negative count, and a plain cast would wrap it to a huge
// stamp; such a time becomes 0.
std::uint64_t now_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// The entries of a parsed document; none when it is not a recent-projects file.
std::optional<std::vector<RecentProject>> entries_of(const json& doc) {
  // A document of the wrong shape gives no value, while a valid one with an empty array gives an
  // empty list. note_recent_project depends on that difference: the first stops it, the second
  // lets it write.
  if (!doc.is_object()) return std::nullopt;
  const auto projects = doc.find("projects");
  if (projects == doc.end() || !projects->is_array()) return std::nullopt;
  std::vector<RecentProject> out;
  for (const json& e : *projects) {
    if (!e.is_object()) continue;
    const auto p = e.find("path");
    // One bad entry does not spoil the rest. As note_recent_project writes back what this returns,
    // an entry skipped here is gone from the file after the next note.
    if (p == e.end() || !p->is_string() || p->get_ref<const std::string&>().empty()) continue;
    RecentProject r{p->get<std::string>(), 0};
    // A missing, negative or fractional stamp leaves 0 and keeps the entry.
    if (const auto ts = e.find("ts"); ts != e.end() && ts->is_number_unsigned()) r.ts = ts->get<std::uint64_t>();
    out.push_back(std::move(r));
  }
  return out;
}

// With exceptions off, broken text yields a discarded value, for which is_object() is false, so
// callers need no separate parse check.
json parse(std::string_view text) { return json::parse(text, nullptr, false); }

}  // namespace

std::optional<fs::path> recent_projects_path() {
  if (const auto dir = env::var("QUORLE_CONFIG_DIR"); dir && !dir->empty()) return fs::path(*dir) / "recent-projects.json";
  if (const auto home = env::var("HOME")) return fs::path(*home) / ".quorle" / "recent-projects.json";
  return std::nullopt;
}

std::vector<RecentProject> load_recent_projects() {
  const auto path = recent_projects_path();
  if (!path) return {};
  const auto text = pager_config::read_utf8_file(*path);
  if (!text) return {};
  return entries_of(parse(*text)).value_or(std::vector<RecentProject>{});
}

std::optional<std::string> note_recent_project(std::string_view path) {
  std::error_code ec;
  // Nothing to note is not an error: an empty path or one that is no directory returns no message,
  // as a successful save does.
  if (path.empty() || !fs::is_directory(fs::path(std::string(path)), ec)) return std::nullopt;
  const auto file = recent_projects_path();
  if (!file) return std::nullopt;

  std::vector<RecentProject> list;
  const pager_config::FileText old = pager_config::read_config_file(*file);
  // Only a missing file may start from an empty list. Any other status, or text entries_of
  // rejects, returns before the write below.
  if (old.status != pager_config::FileText::Status::Missing) {
    auto entries = old.status == pager_config::FileText::Status::Read ? entries_of(parse(old.text)) : std::nullopt;
    if (!entries) return old.problem().value_or(file->string() + " is not a recent-projects file");
    list = std::move(*entries);
  }
  const std::string key = normalize_path(path);
  // Paths are compared in normalised form, but the new entry keeps the spelling it was given, so
  // an older spelling of the same directory gives way to it.
  std::erase_if(list, [&](const RecentProject& r) { return normalize_path(r.path) == key; });
  list.insert(list.begin(), RecentProject{std::string(path), now_seconds()});
  // With twelve entries and a path not among them the insert makes thirteen, and the last one, the
  // oldest note, is dropped.
  if (list.size() > kMaxRecentProjects) list.resize(kMaxRecentProjects);

  json projects = json::array();
  for (const RecentProject& r : list) projects.push_back(json{{"path", r.path}, {"ts", r.ts}});
  fs::create_directories(file->parent_path(), ec);
  // A path need not be valid UTF-8; the replace handler writes a substitute character where the
  // default one would throw.
  return pager_config::replace_file(*file, json{{"projects", projects}}.dump(2, ' ', false,
                                                                              json::error_handler_t::replace));
}

bool load_skip_project_pick() {
  const auto path = pager_config::pager_ui_json_path();
  if (!path) return false;
  const auto text = pager_config::read_utf8_file(*path);
  if (!text) return false;
  const json doc = parse(*text);
  if (!doc.is_object()) return false;
  // The second spelling is looked up only when the first is absent. With "skipProjectPick": "yes"
  // and "skip_project_pick": true the answer is false, because the first is found and is no
  // boolean.
  auto at = doc.find("skipProjectPick");
  if (at == doc.end()) at = doc.find("skip_project_pick");
  return at != doc.end() && at->is_boolean() && at->get<bool>();
}

std::optional<std::string> save_skip_project_pick(bool skip) {
  const pager_config::SaveResult r = pager_config::persist_skip_project_pick(skip);
  return r.ok ? std::nullopt : std::optional<std::string>(r.error);
}

}  // namespace project_pick
