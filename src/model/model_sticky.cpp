// The user prompt the visible work answers to: which block is sticky, its
// intent text and the header rows cut from it.

#include <algorithm>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Besides the two prefixes, a line counts only when it holds a preview label, a path label and the
// word "Image" together, so prose that mentions just one of them is kept.
bool is_image_line(std::string_view line) {
  if (line.starts_with("◇ Image") || line.starts_with("◇ image")) return true;
  const bool preview = strings::contains(line, "[预览]") || strings::contains(line, "[preview]");
  const bool path = strings::contains(line, "[路径]") || strings::contains(line, "[path]");
  return preview && path && strings::contains(line, "Image");
}

// Removes repeated marks, so ">>" goes as a whole. The mark must not be empty, or the loop would
// never end.
std::string_view strip_leading(std::string_view s, std::string_view mark) {
  while (s.starts_with(mark)) s.remove_prefix(mark.size());
  return s;
}

}  // namespace

// The body decides the text, and the title is used only when no body line survives the blank and
// image filters. Kept lines are trimmed and joined by single newlines, so the result has no blank
// lines.
std::string AppModel::intent_scan_text(std::string_view body, std::string_view title) {
  const std::string cleaned = journal_format::strip_system_reminders(body);
  std::string out;
  for (std::string_view raw : strings::split_lines(cleaned)) {
    const std::string_view line = utf8::trim(raw);
    if (line.empty() || is_image_line(line)) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  if (!out.empty()) return out;
  // Each mark is stripped once, in this order: ")> fix" becomes "fix", but "> ) fix" becomes ")
  // fix", because the ")" test has already run.
  std::string_view t = utf8::trim_start(title);
  t = strip_leading(t, ")");
  t = strip_leading(t, ">");
  t = strip_leading(t, "❯");
  return std::string(utf8::trim(t));
}

bool AppModel::user_block_is_polluted_goal(const Block& b) {
  if (b.kind != BlockKind::User) return false;
  // The text is lower-cased before the search, so each marker in the list below has to be written
  // in lower case to match.
  const std::string text = utf8::ascii_lower(b.title + " " + b.body);
  if (strings::contains_any(
          text, {"[violation]", "permissions policy violation", "hm.js?", "didi cli session handoff",
                 "quorle session handoff", "[context compaction", "chrome-extension://", "failed to load resource"})) {
    return true;
  }
  // Tested on the title alone: a script address counts only together with a bracket, so a title
  // that merely has ".js?" in it stays eligible.
  return strings::contains(b.title, ".js?") && strings::contains(b.title, "[");
}

// Queued prompts are recognised by their text marks, since they share the User kind with prompts
// that were sent.
bool AppModel::is_eligible_user_block(const Block& b) {
  if (b.kind != BlockKind::User) return false;
  if (b.title.starts_with("◇ queued ·") || b.title.starts_with("queued ·") || b.body.starts_with("◇ queued")) {
    return false;
  }
  return !user_block_is_polluted_goal(b);
}

// The pin comes first, then the running turn, then the journal selection. A pin whose block is
// gone or not eligible falls through to the other two instead of hiding the header.
std::optional<std::size_t> AppModel::sticky_user_block_index() const {
  if (!sticky_user_headers || blocks.empty()) return std::nullopt;
  if (page_flip_pin) {
    const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == *page_flip_pin; });
    if (it != blocks.end() && is_eligible_user_block(*it)) return static_cast<std::size_t>(it - blocks.begin());
  }
  const auto last_eligible_at_or_before = [&](std::size_t start) -> std::optional<std::size_t> {
    // Counts down without wrapping the unsigned index: a start of 2 tests 2, 1 and 0, then stops.
    for (std::size_t i = start + 1; i-- > 0;)
      if (is_eligible_user_block(blocks[i])) return i;
    return std::nullopt;
  };
  // The early return on empty blocks keeps size() - 1 from wrapping, here and in the clamp of the
  // selection below.
  if (running) return last_eligible_at_or_before(blocks.size() - 1);
  if (journal_focus) return last_eligible_at_or_before(std::min(selected, blocks.size() - 1));
  return std::nullopt;
}

std::optional<std::vector<std::string>> AppModel::sticky_user_header_lines(std::size_t max_rows,
                                                                           std::size_t width) const {
  const auto index = sticky_user_block_index();
  if (!index) return std::nullopt;
  const Block& b = blocks[*index];
  const std::string intent = intent_scan_text(b.body, b.title);
  if (intent.empty()) return std::nullopt;
  // Even a max_rows of 0 leaves room for one row, and more than 12 is cut to 12.
  const std::size_t budget = std::clamp<std::size_t>(max_rows, 1, 12);
  // Two columns are kept back for the indent added at the end. A width of 80 wraps at 78, while 12
  // or less wraps at 10, which also keeps the subtraction from going below zero.
  const std::size_t wrap = width < 13 ? 10 : width - 2;
  std::vector<std::string> rows;
  for (std::string_view line : strings::split_lines(intent)) {
    // Wrapping stops two rows past the budget, so a very long prompt is not wrapped in full; the
    // resize below cuts the surplus.
    if (rows.size() >= budget + 2) break;
    if (line.empty()) {
      rows.emplace_back();
      continue;
    }
    std::string rest(line);
    while (!rest.empty() && rows.size() < budget + 2) {
      auto [piece, chars] = selection::take_by_display_width(rest, wrap);
      // At least one character is dropped each time, so the loop ends even if no character fits
      // the wrap width.
      rest.erase(0, utf8::byte_offset(rest, std::max<std::size_t>(chars, 1)));
      rows.push_back(std::move(piece));
    }
  }
  if (rows.empty()) return std::nullopt;
  rows.resize(std::min(rows.size(), budget));
  rows[0] = journal_format::with_user_prompt_prefix(rows[0]);
  for (std::size_t i = 1; i < rows.size(); ++i) rows[i] = "  " + rows[i];
  return rows;
}

// The pinned block counts even when no turn is running or sticky headers are off. Otherwise the
// block must be the sticky one of a running turn; an empty index equals no block.
bool AppModel::user_block_is_active_intent(std::size_t index) const {
  if (index >= blocks.size() || !is_eligible_user_block(blocks[index])) return false;
  if (page_flip_pin && blocks[index].id == *page_flip_pin) return true;
  return running && sticky_user_block_index() == index;
}

}  // namespace model
