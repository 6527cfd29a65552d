// Todo board rows and progress fractions of todo and plan summaries.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

using strings::starts_with_any;
using strings::strip_leading_any;

// Goes through the prefixes once, in the order given: a prefix that surfaces after a later one was
// stripped is not tried again.
std::string_view strip_runs(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) s = strings::strip_prefix_run(s, p);
  return s;
}

std::string marked(std::string_view marker, std::string_view rest) {
  return std::string(marker) + " " + std::string(rest);
}

}  // namespace

std::string format_todo_board_line(std::string_view line) {
  const std::string_view trimmed = utf8::trim(line);
  if (trimmed.empty()) return {};
  // Headings and rules of the board pass through unchanged.
  if (starts_with_any(trimmed, {"■", "──", "Todos", "待办"})) return std::string(trimmed);
  // `item` has the indent and cursor signs removed for the tests below; a line that matches none
  // of them is returned as `trimmed`, with those signs still on it.
  const std::string_view item = strip_leading_any(trimmed, {" ", "▸", "›"});

  // Done is tested before in-progress, so "✓ fix in_progress" stays done.
  if (starts_with_any(item, {"◼ ", "☑ ", "[x] ", "[X] ", "✓ "}))
    return marked("✓", strip_runs(strings::strip_prefix_run(item, "◼ "), {"☑ ", "[x] ", "[X] ", "✓ "}));
  // The words "working" and "in_progress" are kept in the text; just the signs are replaced. "fix
  // in_progress" becomes "▶ fix in_progress".
  if (starts_with_any(item, {"▶ ", "● ", "→ ", "working"}) || strings::contains(item, " in_progress"))
    return marked("▶", strip_runs(item, {"▶ ", "● ", "→ "}));
  if (starts_with_any(item, {"◻ ", "☐ ", "□ ", "[ ] ", "- [ ] "}))
    return marked("□", strip_runs(item, {"◻ ", "☐ ", "□ ", "[ ] ", "- [ ] "}));
  // Handles signs glued to their text, as in "☐Write", which becomes "□ Write". Each sign takes
  // three bytes in UTF-8, so a shorter item cannot hold one.
  if (item.size() >= 3) {
    if (starts_with_any(item, {"◼", "☑", "✓"})) return marked("✓", strip_leading_any(item, {" ", "◼", "☑", "✓"}));
    if (starts_with_any(item, {"▶", "●"})) return marked("▶", strip_leading_any(item, {" ", "▶", "●"}));
    if (starts_with_any(item, {"◻", "☐", "□"})) return marked("□", strip_leading_any(item, {" ", "◻", "☐", "□"}));
  }
  return std::string(trimmed);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_todo_fraction(std::string_view summary) {
  for (std::string_view word : strings::split_white_space(utf8::trim(summary))) {
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos) continue;
    std::string_view total_part = word.substr(slash + 1);
    while (!total_part.empty() && (total_part.back() < '0' || total_part.back() > '9')) total_part.remove_suffix(1);
    const auto done = strings::parse_unsigned<std::uint32_t>(word.substr(0, slash));
    const auto total = strings::parse_unsigned<std::uint32_t>(total_part);
    // A word with a slash that is not a fraction ends the search: "src/main 1/4" gives none. A
    // numeric but impossible fraction is merely passed over, so "2/0 1/4" gives 1 and 4.
    if (!done || !total) return std::nullopt;
    if (*total == 0 || *done > *total) continue;
    return std::pair{*done, *total};
  }
  return std::nullopt;
}

}  // namespace journal_format
