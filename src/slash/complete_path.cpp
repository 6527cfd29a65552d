// Project file search: a bounded walk of the project for the quick-open.

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "slash/complete.hpp"

namespace complete {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kWalkRows = 48;

struct Ranked {
  int rank = 0;  // 0 the name begins with the query, 2 it contains it
  CompletionItem item;
};

bool skipped_folder(std::string_view name) {
  return strings::equals_any(name, {".git", "dist", "build", ".next", "target", "__pycache__", "node_modules"});
}

struct Walk {
  std::string prefix;  // ASCII lower-cased
  std::size_t max_depth = 0;
  std::size_t folders_left = 0;
  Clock::time_point deadline;
  std::vector<Ranked> rows;

  bool done() const { return rows.size() >= kWalkRows || Clock::now() >= deadline; }

  void visit(const fs::path& dir, const std::string& rel, std::size_t depth) {
    if (depth >= max_depth || folders_left == 0 || done()) return;
    --folders_left;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (done()) return;
      const std::string name = utf8::lossy(it->path().filename().string());
      if (name.starts_with(".")) continue;
      const std::string path = rel.empty() ? name : rel + "/" + name;
      std::error_code e2;
      if (it->is_directory(e2) && !it->is_symlink(e2)) {
        if (!skipped_folder(name)) visit(it->path(), path, depth + 1);
        continue;
      }
      const std::string lower = utf8::ascii_lower(name);
      int rank = -1;
      if (lower.starts_with(prefix)) {
        rank = 0;
      } else if (utf8::char_count(prefix) >= 2 && strings::contains(lower, prefix)) {
        rank = 2;
      }
      if (rank < 0) continue;
      const std::string insert = "@" + path;
      rows.push_back({rank, {insert, insert, "path"}});
    }
  }
};

}  // namespace

std::vector<CompletionItem> search_project_files(std::string_view root, std::string_view query, std::size_t limit,
                                                 const SearchBounds& bounds) {
  const fs::path base = root.empty() ? fs::path(".") : fs::path(std::string(root));
  limit = std::clamp<std::size_t>(limit, 1, 64);
  const std::string_view q = utf8::trim(query);
  std::vector<Ranked> rows;
  if (!q.empty()) {
    Walk walk{utf8::ascii_lower(q), 4, bounds.max_folders, Clock::now() + bounds.budget, {}};
    walk.visit(base, "", 0);
    rows = std::move(walk.rows);
  } else {
    std::error_code ec;
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator() && rows.size() < limit; it.increment(ec)) {
      const std::string name = utf8::lossy(it->path().filename().string());
      std::error_code e2;
      // A link to a folder counts as a file here.
      if (name.starts_with(".") || (it->is_directory(e2) && !it->is_symlink(e2))) continue;
      rows.push_back({0, {"@" + name, name, "path"}});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.item.insert < b.item.insert;
  });
  std::vector<CompletionItem> out;
  for (std::size_t i = 0; i < rows.size() && out.size() < limit; ++i) out.push_back(std::move(rows[i].item));
  return out;
}

}  // namespace complete
