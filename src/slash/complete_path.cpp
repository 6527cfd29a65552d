// Path completion of "@" tokens and the project file search of the
// quick-open: a directory listing and a bounded walk of the project.

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "prompt/path_tokens.hpp"
#include "slash/complete.hpp"

namespace complete {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Caps both the walk and the final answer of complete_at. The walk stops once its rows reach this
// number, while the direct listing may collect more and is cut only after sorting.
constexpr std::size_t kMaxRows = 48;
// A listing that finds this few rows for a bare prefix also walks the project.
constexpr std::size_t kFewRows = 7;

// Keeps the walk from descending into these folders. The direct listing in complete_at does not
// ask this, so "@di" can still offer "dist/".
bool skipped_folder(std::string_view name) {
  return strings::equals_any(name, {".git", "dist", "build", ".next", "target", "__pycache__", "node_modules"});
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// 0 when `lower_name` begins with the prefix, `inner` when a prefix of two
// or more characters occurs in it, else nothing.
std::optional<int> match_rank(std::string_view lower_name, std::string_view prefix, int inner) {
  // An empty prefix begins every name, so a bare "@" gives all names rank 0.
  if (lower_name.starts_with(prefix)) return 0;
  // With `inner` 2 and prefix "ma", "main.cpp" ranks 0, "format.txt" ranks 2 and "readme" gets
  // nothing. A one-letter prefix matches only at the start of a name.
  if (utf8::char_count(prefix) >= 2 && strings::contains(lower_name, prefix)) return inner;
  return std::nullopt;
}

// A link to a folder answers false, which keeps the walk from circling through links. An entry
// whose type cannot be read answers false too and is treated as a file.
bool real_directory(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec) && !e.is_symlink(ec);
}

std::string entry_name(const fs::directory_entry& e) { return utf8::lossy(e.path().filename().string()); }

std::vector<CompletionItem> best_rows(std::vector<RankedItem> rows, std::size_t limit) {
  // Equal ranks are ordered by inserted text, so the rows do not depend on the order in which the
  // file system lists them.
  std::stable_sort(rows.begin(), rows.end(), [](const RankedItem& a, const RankedItem& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.item.insert < b.item.insert;
  });
  std::vector<CompletionItem> out;
  for (std::size_t i = 0; i < rows.size() && out.size() < limit; ++i) out.push_back(std::move(rows[i].item));
  return out;
}

}  // namespace

SearchBudget::SearchBudget(const SearchBounds& bounds)
    : folders_left(bounds.max_folders), deadline(Clock::now() + bounds.budget) {}

bool SearchBudget::out_of_time() const { return Clock::now() >= deadline; }

// Depth-first walk that appends matching files to `rows`; folders are entered but never offered.
// `prefix` must already be lower case, because only the name is lowered here.
void walk_complete_at(const fs::path& dir, std::string_view prefix, const std::string& rel, std::size_t depth,
                      std::size_t max_depth, std::vector<RankedItem>& rows, SearchBudget& budget) {
  // The test for zero must come before the decrement below, or the unsigned count would wrap
  // around.
  if (depth >= max_depth || rows.size() >= kMaxRows || budget.folders_left == 0 || budget.out_of_time()) return;
  --budget.folders_left;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  // A folder that fails to open or to advance ends only its own loop: the error code replaces an
  // exception, and rows found so far stay.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (rows.size() >= kMaxRows || budget.out_of_time()) return;
    const std::string name = entry_name(*it);
    if (name.starts_with('.')) continue;
    // A name a draft cannot carry is never offered, nor anything below it.
    const auto quoted = path_tokens::quote_token_path(name);
    if (!quoted) continue;
    const std::string path = rel.empty() ? *quoted : rel + "/" + *quoted;
    if (real_directory(*it)) {
      // Depth is checked on entry. With max_depth 2 the start folder (0) and its folders (1) are
      // read, and a call at depth 2 returns at once.
      if (!skipped_folder(name)) walk_complete_at(it->path(), prefix, path, depth + 1, max_depth, rows, budget);
      continue;
    }
    // Rank 2 places a match inside a name behind the same kind of match from the direct listing,
    // which uses 1.
    const std::optional<int> rank = match_rank(utf8::ascii_lower(name), prefix, 2);
    if (!rank) continue;
    std::string insert = "@" + path;
    // complete_at lists the root and then walks it again, so its files would show twice without
    // this check. The earlier row and its rank win.
    if (std::any_of(rows.begin(), rows.end(), [&](const RankedItem& r) { return r.item.insert == insert; })) continue;
    rows.push_back({*rank, {insert, insert, "path"}});
  }
}

std::vector<CompletionItem> complete_at(std::string_view token, std::string_view root, const SearchBounds& bounds) {
  const std::size_t at = token.rfind('@');
  // The "@" must open the token or follow white space, so "user@host" offers nothing.
  if (at == std::string_view::npos || (at > 0 && !is_ascii_space(token[at - 1]))) return {};
  const std::string_view fragment = token.substr(at + 1);
  // White space written "\ " is part of a name.
  if (path_tokens::has_bare_white_space(fragment)) return {};
  // "@src/sl/Co" splits into the folder part "src/sl/" and the prefix "co"; only the prefix is
  // lowered, the folder part stays as typed.
  const std::size_t slash = fragment.rfind('/');
  const std::string_view dir_part =
      slash == std::string_view::npos ? std::string_view{} : fragment.substr(0, slash + 1);
  const std::string prefix = utf8::ascii_lower(path_tokens::unquote_token_path(fragment.substr(dir_part.size())));

  const fs::path base = root.empty() ? fs::path(".") : fs::path(std::string(root));
  fs::path listed = base;
  if (!dir_part.empty()) {
    // An absolute folder part replaces the root. A folder that does not
    // exist offers nothing: every row names a path that is there.
    listed = base / path_tokens::unquote_token_path(dir_part);
    std::error_code ec;
    if (!fs::is_directory(listed, ec)) return {};
  }

  SearchBudget budget(bounds);
  std::vector<RankedItem> rows;
  const bool show_hidden = !prefix.empty() && prefix.starts_with('.');
  // The listing spends one folder of the budget that the walk below continues with, deadline
  // included.
  if (budget.folders_left > 0) {
    --budget.folders_left;
    std::error_code ec;
    fs::directory_iterator it(listed, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // Running out of time keeps the rows found so far. There is no row cap in this loop, so
      // best_rows chooses among all matches read and not just the first ones.
      if (budget.out_of_time()) break;
      const std::string name = entry_name(*it);
      if (name.starts_with('.') && !show_hidden) continue;
      const auto quoted = path_tokens::quote_token_path(name);
      if (!quoted) continue;
      const std::optional<int> rank = match_rank(utf8::ascii_lower(name), prefix, 1);
      if (!rank) continue;
      // The folder part goes back exactly as the user typed it; only the new name needs quoting.
      const std::string insert = "@" + std::string(dir_part) + *quoted;
      if (real_directory(*it)) {
        // The final "/" is what tells accept_at_completion to add no space and the Tab key to list
        // the folder next.
        rows.push_back({*rank, {insert + "/", insert + "/  dir", "dir"}});
      } else {
        rows.push_back({*rank, {insert, insert, "path"}});
      }
    }
  }
  // "@conf" with three hits in the root also looks one folder level down; "@src/conf" does not.
  if (rows.size() <= kFewRows && !prefix.empty() && dir_part.empty())
    walk_complete_at(base, prefix, "", 0, 2, rows, budget);
  return best_rows(std::move(rows), kMaxRows);
}

std::string accept_at_completion(std::string_view draft, std::string_view insert) {
  const std::size_t at = draft.rfind('@');
  // Without an "@" token at the end there is nothing to replace, so the row is appended to the
  // draft.
  if (at == std::string_view::npos || path_tokens::has_bare_white_space(draft.substr(at + 1)))
    return std::string(draft) + std::string(insert);
  // "see @src/m" with "@src/main.cpp" becomes "see @src/main.cpp " with a closing space, while
  // "@src/" gets none so that typing can go on inside the folder.
  std::string out = std::string(draft.substr(0, at)) + std::string(insert);
  if (!insert.ends_with('/') && !insert.ends_with(' ')) out += ' ';
  return out;
}

std::vector<CompletionItem> search_project_files(std::string_view root, std::string_view query, std::size_t limit,
                                                 const SearchBounds& bounds) {
  const fs::path base = root.empty() ? fs::path(".") : fs::path(std::string(root));
  // A limit of 0 becomes 1. A search with a query still yields at most kMaxRows rows, since the
  // walk stops there.
  limit = std::clamp<std::size_t>(limit, 1, 64);
  const std::string_view q = utf8::trim(query);
  std::vector<RankedItem> rows;
  if (!q.empty()) {
    SearchBudget budget(bounds);
    // Depth 4 reads the root and three levels of folders below it.
    walk_complete_at(base, utf8::ascii_lower(q), "", 0, 4, rows, budget);
  } else {
    // Only the deadline counts in this branch: a single folder is read and folders_left is not
    // consulted.
    const SearchBudget budget(bounds);
    std::error_code ec;
    fs::directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator() && rows.size() < limit && !budget.out_of_time(); it.increment(ec)) {
      const std::string name = entry_name(*it);
      // A link to a folder counts as a file here.
      if (name.starts_with('.') || real_directory(*it)) continue;
      const auto quoted = path_tokens::quote_token_path(name);
      if (quoted) rows.push_back({0, {"@" + *quoted, name, "path"}});
    }
  }
  return best_rows(std::move(rows), limit);
}

}  // namespace complete
