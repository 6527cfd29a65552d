// The sticky user header and the active intent: which prompt the visible
// work answers to, and the text that states it.

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// Queued prompts the engine has not taken and polluted goals never count.
// Whether a prompt is polluted is worked out once per version of it: the
// sticky header asks on every frame.
bool eligible_user_block(const AppModel& m, std::size_t i) {
  const Block& b = m.blocks[i];
  if (b.kind != BlockKind::User || b.title.starts_with("◇ queued ·") || b.title.starts_with("queued ·") ||
      b.body.starts_with("◇ queued"))
    return false;
  journal_memo::BodyFacts& facts = m.journal_memo.body_facts(m.blocks.stamp(i), b.body);
  if (!facts.polluted_goal) facts.polluted_goal = AppModel::user_block_is_polluted_goal(b);
  return !*facts.polluted_goal;
}

}  // namespace

std::string AppModel::intent_scan_text(std::string_view body, std::string_view title) {
  const std::string cleaned = journal_format::strip_system_reminders(body);
  std::string out;
  for (std::string_view raw : strings::split_lines(cleaned)) {
    const std::string_view line = utf8::trim(raw);
    if (line.empty() || line.starts_with("◇ Image") || line.starts_with("◇ image")) continue;
    // Image attachment descriptions name a preview, a path and the image.
    if (strings::contains_any(line, {"[预览]", "[preview]"}) && strings::contains_any(line, {"[路径]", "[path]"}) &&
        strings::contains(line, "Image"))
      continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  if (!out.empty()) return out;

  std::string_view t = utf8::trim_start(title);
  t = strings::strip_prefix_run(t, ")");
  t = strings::strip_prefix_run(t, ">");
  t = strings::strip_prefix_run(t, "❯");
  return std::string(utf8::trim(t));
}

bool AppModel::user_block_is_polluted_goal(const Block& b) {
  if (b.kind != BlockKind::User) return false;
  const std::string text = utf8::ascii_lower(b.title + " " + b.body);
  if (strings::contains_any(
          text, {"[violation]", "permissions policy violation", "hm.js?", "didi cli session handoff",
                 "quorle session handoff", "[context compaction", "chrome-extension://", "failed to load resource"}))
    return true;
  return strings::contains(b.title, ".js?") && strings::contains(b.title, "[");
}

std::optional<std::size_t> AppModel::sticky_user_block_index(std::optional<std::size_t> top_block) const {
  if (!sticky_user_headers || blocks.empty()) return std::nullopt;
  if (page_flip_pin) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].id != *page_flip_pin) continue;
      if (eligible_user_block(*this, i)) return i;
      break;
    }
  }
  // While a turn runs the prompt the top of the view answers to (the newest
  // when nobody asks for a view); with the journal focused the one the
  // selection lies under.
  if (!running && !journal_focus) return std::nullopt;
  const std::size_t last = blocks.size() - 1;
  const std::size_t from =
      running ? (top_block ? std::min(*top_block, last) + 1 : blocks.size()) : std::min(selected, last) + 1;
  for (std::size_t i = from; i-- > 0;) {
    if (eligible_user_block(*this, i)) return i;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> AppModel::sticky_user_header_lines(std::size_t max_rows, std::uint16_t width,
                                                                           std::optional<std::size_t> top_block) const {
  const std::optional<std::size_t> at = sticky_user_block_index(top_block);
  if (!at) return std::nullopt;
  const Block& b = blocks[*at];
  journal_memo::BodyFacts& facts = journal_memo.body_facts(blocks.stamp(*at), b.body);
  if (!facts.intent) facts.intent = intent_scan_text(b.body, b.title);
  const std::string& intent = *facts.intent;
  if (intent.empty()) return std::nullopt;

  const std::size_t budget = std::clamp<std::size_t>(max_rows, 1, 12);
  const std::size_t wrap = width < 13 ? 10 : width - 2;
  std::vector<std::string> rows;
  for (std::string_view line : strings::split_lines(intent)) {
    if (rows.size() >= budget + 2) break;
    if (line.empty()) {
      rows.emplace_back();
      continue;
    }
    while (!line.empty() && rows.size() < budget + 2) {
      // The piece is the line's head: its bytes are what the row took.
      std::string piece = selection::take_by_display_width(line, wrap).first;
      line.remove_prefix(piece.size());
      rows.push_back(std::move(piece));
    }
  }
  if (rows.empty()) return std::nullopt;
  rows.resize(std::min(rows.size(), budget));
  rows[0] = journal_format::with_user_prompt_prefix(rows[0]);
  for (std::size_t k = 1; k < rows.size(); ++k) rows[k] = "  " + rows[k];
  return rows;
}

bool AppModel::user_block_is_active_intent(std::size_t index) const {
  const Block* b = block_at(index);
  if (!b || !eligible_user_block(*this, index)) return false;
  if (page_flip_pin && *page_flip_pin == b->id) return true;
  return running && sticky_user_block_index() == index;
}

}  // namespace model
