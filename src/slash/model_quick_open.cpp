// The file quick-open picker of the prompt dock: its filter, search and
// the @path token it appends to the draft.

#include <algorithm>

#include "base/utf8.hpp"
#include "model/model.hpp"
#include "slash/complete.hpp"

namespace model {
namespace {

constexpr std::size_t kQuickOpenLimit = 24;

}  // namespace

void AppModel::open_file_quick_open() {
  file_quick_open = true;
  quick_open_query.clear();
  quick_open_index = 0;
  refresh_file_quick_open();
  journal_focus = false;
  status = locale.starts_with("zh") ? "文件搜索 · 输入过滤 · ↑↓ 选择 · Enter 插入 @path · Esc 关闭"
                                    : "File open · type to filter · ↑↓ pick · Enter insert @path · Esc close";
}

void AppModel::refresh_file_quick_open() {
  quick_open_hits = complete::search_project_files(cwd, quick_open_query, kQuickOpenLimit, file_search_bounds);
  if (quick_open_index >= quick_open_hits.size())
    quick_open_index = quick_open_hits.empty() ? 0 : quick_open_hits.size() - 1;
}

bool AppModel::accept_file_quick_open() {
  const bool zh = locale.starts_with("zh");
  if (quick_open_index >= quick_open_hits.size()) {
    status = zh ? "无匹配文件" : "no matching files";
    return false;
  }
  const std::string& insert = quick_open_hits[quick_open_index].insert;
  const std::string token = insert.starts_with("@") ? insert : "@" + insert;
  std::string draft = input;
  if (!draft.empty()) {
    std::size_t i = 0;
    char32_t last = 0;
    while (i < draft.size()) last = utf8::decode(draft, i);
    if (!utf8::is_white_space(last)) draft += ' ';
  }
  draft += token;
  if (!draft.ends_with(' ')) draft += ' ';
  // At the end of the draft, not at the cursor: the token never splits a word.
  set_input_full(std::move(draft));
  // Rows offered for the old draft would not fit the new one.
  clear_completions();
  leave_history_browsing();
  close_file_quick_open();
  journal_focus = false;
  status = zh ? "已插入 " + token + " · 编辑后 Enter 发送" : "inserted " + token + " · edit & Enter to send";
  return true;
}

void AppModel::close_file_quick_open() {
  file_quick_open = false;
  quick_open_query.clear();
  quick_open_hits.clear();
  quick_open_index = 0;
}

}  // namespace model
