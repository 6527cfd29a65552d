// The Todos pane's lines: the todo list grouped into open and done items.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {

// Sorts the first 32 raw lines into open, done and unrecognised ones, then builds the heading and
// the three groups from them. Blank lines are dropped but still use up a place among the 32.
std::vector<std::string> AppModel::todos_pane_lines() const {
  const bool zh = locale.size() >= 2 && locale.starts_with("zh");
  std::string header;
  std::vector<std::string> open;
  std::vector<std::string> done;
  std::vector<std::string> other;
  for (std::size_t i = 0; i < todo_lines.size() && i < 32; ++i) {
    const std::string_view line = utf8::trim(todo_lines[i]);
    if (line.empty()) continue;
    if (strings::starts_with_any(line, {"■ Todos", "Todos ", "■ 待办"}) && strings::contains(line, "/")) {
      header = std::string(line);
      continue;
    }
    // Filed by the board's own reading of the marker: the item in progress
    // is still open, and the two views never disagree.
    const std::string marked = journal_format::format_todo_board_line(line);
    if (marked.starts_with("✓")) {
      done.emplace_back(line);
    } else if (strings::starts_with_any(marked, {"▶", "□"})) {
      open.emplace_back(line);
    } else {
      other.emplace_back(line);
    }
  }

  const std::uint32_t n_done = todo_total != 0 ? todo_done : static_cast<std::uint32_t>(done.size());
  const std::uint32_t total = todo_total != 0 ? todo_total : static_cast<std::uint32_t>(done.size() + open.size());
  std::vector<std::string> out;
  if (!header.empty()) {
    out.push_back(std::move(header));
  } else if (total != 0) {
    const std::string fraction = std::to_string(n_done) + "/" + std::to_string(total);
    const bool complete = n_done >= total;
    out.push_back(zh ? "■ 待办  " + fraction + " 完成 · " + (complete ? "已完成" : "进行中")
                     : "■ Todos  " + fraction + " done · " + (complete ? "complete" : "in progress"));
  }
  const auto group = [&out](std::string heading, const std::vector<std::string>& lines, std::size_t cap) {
    if (lines.empty()) return;
    if (!heading.empty()) out.push_back(std::move(heading));
    for (std::size_t i = 0; i < lines.size() && i < cap; ++i) out.push_back(lines[i]);
  };
  group(zh ? "── 未完成 ──" : "── open ──", open, 14);
  group(zh ? "── 已完成 ──" : "── done ──", done, 10);
  group({}, other, 6);
  if (out.empty()) {
    if (last_outcome && !last_outcome->todos.empty()) {
      out.push_back(last_outcome->todos);
    } else {
      out.emplace_back(zh ? "(无待办 · 计划为空)" : "(no todos · agent plan empty)");
    }
  }
  // Full groups would give 1 + 15 + 11 + 6 = 33 lines, so the cut falls on the unrecognised lines
  // at the end.
  if (out.size() > 28) out.resize(28);
  return out;
}

}  // namespace model
