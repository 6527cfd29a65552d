// The completion popup's rows: recomputed from the draft after each edit,
// moved through, and written back into the draft when accepted.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"
#include "prompt/path_tokens.hpp"
#include "slash/complete.hpp"

namespace model {
namespace {

std::string project_root(const std::string& cwd) {
  if (!cwd.empty()) return cwd;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec || here.empty() ? std::string(".") : here.string();
}

// The pager's own commands that follow an engine catalog lacking them.
bool pager_command(std::string_view insert) {
  static constexpr std::string_view kWords[] = {"/home",    "/menu",    "/mode",     "/keys",
                                                "/verbose", "/density", "/language", "/shell-layout"};
  return std::find(std::begin(kWords), std::end(kWords), insert) != std::end(kWords);
}

std::vector<complete::CompletionItem> slash_rows(std::string_view draft,
                                                 const std::vector<complete::SlashCatalogEntry>& catalog) {
  std::vector<complete::CompletionItem> builtin = complete::complete_slash(draft);
  if (catalog.empty()) return builtin;
  std::vector<complete::CompletionItem> rows = complete::complete_slash_from_catalog(draft, catalog);
  // A prefix the engine does not know still completes from the built-in table.
  if (rows.empty()) return builtin;
  std::vector<std::string> seen;
  for (const auto& r : rows) seen.emplace_back(utf8::trim(r.insert));
  for (auto& r : builtin) {
    const std::string_view word = utf8::trim(r.insert);
    if (pager_command(word) && std::find(seen.begin(), seen.end(), word) == seen.end()) rows.push_back(std::move(r));
  }
  return rows;
}

// The rows Tab lists for the draft: commands for a draft that begins with
// "/", paths for an "@" token at its end with no blank after it, else none.
std::vector<complete::CompletionItem> draft_rows(const AppModel& m) {
  if (utf8::trim_start(m.input).starts_with('/')) return slash_rows(m.input, m.slash_catalog);
  const std::size_t at = m.input.rfind('@');
  if (at == std::string::npos) return {};
  const std::string token = m.input.substr(at);
  if (path_tokens::has_bare_white_space(token)) return {};
  std::vector<complete::CompletionItem> rows = complete::complete_at(token, project_root(m.cwd), m.file_search_bounds);
  // A typed absolute, home or dot path can still be taken as it is.
  if (rows.empty() && token.size() > 1 &&
      (token.starts_with("@/") || token.starts_with("@~/") || token.starts_with("@./")))
    rows.push_back({token, token, "path"});
  return rows;
}

// What the rows depend on besides the files: the draft, the folder, the catalog.
std::string memo_key(const AppModel& m) {
  return m.input + '\n' + m.cwd + '\n' + std::to_string(m.slash_catalog.size());
}

}  // namespace

void AppModel::refresh_slash_or_at_completions() {
  const bool zh = locale.starts_with("zh");
  const std::string_view t = utf8::trim_start(input);
  if (t == "/") completion_index = 0;
  const std::vector<complete::CompletionItem> rows = draft_rows(*this);
  tab_completes_memo = {memo_key(*this), !rows.empty()};
  set_completions(rows);
  if (t.starts_with('/')) {
    // A command typed in full is the one Enter takes ("/mode", not "/model").
    const std::string word = utf8::lower(strings::split_white_space(t).front());
    const auto exact = std::find_if(completions.begin(), completions.end(),
                                    [&](const std::string& c) { return utf8::lower(utf8::trim(c)) == word; });
    if (exact != completions.end()) completion_index = static_cast<std::size_t>(exact - completions.begin());
    if (!completions.empty() && !journal_focus) {
      const std::string n = std::to_string(completions.size());
      status = zh ? "命令 " + n + " · ↑↓ 选择 · Tab 补全 · Enter 确认" : "/" + n + " cmds · ↑↓ · Tab · Enter";
    }
    return;
  }
  if (journal_focus) return;
  if (!completions.empty()) {
    const std::string n = std::to_string(completions.size());
    status = zh ? "文件 " + n + " · ↑↓ 选择 · Tab 补全 · 粘贴路径也可" : "@" + n + " files · ↑↓ · Tab · paste paths ok";
  } else if (input.ends_with('@')) {
    status = zh ? "无匹配文件 · 继续输入前缀或粘贴路径/图片" : "no files · type prefix or paste path/image";
  }
}

bool AppModel::tab_completes() const {
  if (!completions.empty()) return true;
  // Asked for every frame's texts: the files are searched once per draft.
  std::string key = memo_key(*this);
  if (!tab_completes_memo || tab_completes_memo->first != key)
    tab_completes_memo = {std::move(key), !draft_rows(*this).empty()};
  return tab_completes_memo->second;
}

void AppModel::set_completions(const std::vector<complete::CompletionItem>& rows) {
  completions.clear();
  completion_labels.clear();
  for (const auto& r : rows) {
    completions.push_back(r.insert);
    completion_labels.push_back(r.label);
  }
  completion_index = completions.empty() ? 0 : std::min(completion_index, completions.size() - 1);
}

void AppModel::clear_completions() {
  completions.clear();
  completion_labels.clear();
  completion_index = 0;
}

void AppModel::dismiss_completions() {
  clear_completions();
  const std::string_view t = utf8::trim(input);
  if (t == "/" || t == "@") {
    input.clear();
    cursor = 0;
    prompt_selection = {};
  }
}

void AppModel::cycle_completion(std::int32_t delta) {
  const std::size_t n = completions.size();
  if (n == 0) return;
  const auto n64 = static_cast<std::int64_t>(n);
  const std::int64_t next = (static_cast<std::int64_t>(std::min(completion_index, n - 1)) + delta) % n64;
  completion_index = static_cast<std::size_t>(next < 0 ? next + n64 : next);
}

void AppModel::apply_completion() {
  if (completions.empty()) return;
  const std::string insert = completions[std::min(completion_index, completions.size() - 1)];
  std::string draft;
  if (insert.starts_with('/')) {
    draft = complete::accept_slash_completion(input, insert);
  } else if (insert.starts_with('@')) {
    draft = complete::accept_at_completion(input, insert);
  } else if (input.empty()) {
    draft = insert;
  } else {
    // The row replaces the draft's last word.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < input.size();)
      if (utf8::is_white_space(utf8::decode(input, i))) keep = i;
    draft = input.substr(0, keep) + insert;
  }
  leave_history_browsing();
  set_input_full(std::move(draft));
  prompt_selection = {};
  last_input_edit_at = clock.now();
  clear_completions();
}

std::pair<std::size_t, std::size_t> AppModel::completion_window(std::size_t max_rows) const {
  const std::size_t n = completions.size();
  if (n == 0) return {0, 0};
  const std::size_t m = std::min(n, std::max<std::size_t>(max_rows, 1));
  const std::size_t s = std::min(completion_index, n - 1);
  const std::size_t start = s < m ? 0 : s - m + 1;
  return {start, std::min(start + m, n)};
}

}  // namespace model
