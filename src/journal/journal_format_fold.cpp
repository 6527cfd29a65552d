// How much of a block's body the journal shows while the block is folded:
// the rows of the journal and the chip that unfolds them read the same rule,
// so a chip is drawn exactly where unfolding shows more.

#include <algorithm>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {

bool has_diff_like_line(std::string_view body) {
  // Asked once per version of a tool body: walk it without splitting it.
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t nl = std::min(body.find('\n', at), body.size());
    const std::string_view t = utf8::trim_start(body.substr(at, nl - at));
    at = nl + 1;
    if (t.starts_with("+ ") || t.starts_with("- ")) return true;
    if ((t.starts_with('+') || t.starts_with('-')) && strings::contains(t, "|")) return true;
  }
  return false;
}

bool is_edit_like_tool(const model::Block& b, std::string_view dense, bool diff_like) {
  return dense::is_edit(dense) || strings::contains_any(b.title, {"Edit ", "Write ", "Update(", "Create("}) ||
         diff_like;
}

std::optional<std::size_t> folded_tool_peek(const model::Block& b, std::string_view dense, bool edit_like) {
  if (b.body.empty() || dense::spine_only(b, dense)) return std::nullopt;
  bool show = true;
  bool compact = false;
  if (!b.collapsed || b.state == 2) {
    compact = b.collapsed;
  } else {
    show = b.state == 0;
    compact = show;
  }
  if (!show && !edit_like) return std::nullopt;
  if (compact) return 3;
  if (edit_like) return 22;
  return dense::is_run(dense) && b.state == 0 ? kOpenBodyLines : 3;
}

bool shows_head_and_tail(const model::Block& b, std::string_view dense) {
  return (b.state == 1 || b.state == 2) && dense::is_run(dense);
}

std::vector<std::string_view> notice_body_lines(const model::Block& b) {
  std::vector<std::string_view> lines = strings::split_lines(b.body);
  // Notices keep their first line as the title too; it shows once.
  if (!lines.empty() && lines.front() == b.title) lines.erase(lines.begin());
  return lines;
}

bool label_counts_lines(std::string_view label) {
  // A number, then the word for lines: "30 lines", "Read 3 lines", "(1,204 lines)", "3 行".
  const std::vector<std::string_view> words = strings::split_white_space(label);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    std::string_view n = words[i];
    while (n.starts_with('(')) n.remove_prefix(1);
    std::string_view unit = words[i + 1];
    while (!unit.empty() && std::string_view(").,;:").find(unit.back()) != std::string_view::npos)
      unit.remove_suffix(1);
    if (!n.empty() && n.front() >= '0' && n.front() <= '9' && n.find_first_not_of("0123456789,") == n.npos &&
        strings::equals_any(unit, {"line", "lines", "行"}))
      return true;
  }
  return false;
}

}  // namespace journal_format
