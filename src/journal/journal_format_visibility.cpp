// Which blocks stay visible at every density, which the selection may stop
// on, and where expand chips sit in rendered lines. The words matched are
// the ones the engine and the pager put into block titles.

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {

using model::BlockKind;
using strings::contains_any;
using strings::starts_with_any;

bool is_tier0_visible(const model::Block& b) {
  // State 0 is the failed state, visible for each kind of block.
  if (b.state == 0) return true;
  if (b.kind == BlockKind::Outcome || b.kind == BlockKind::Permission) return true;
  const bool needs_input = b.id.starts_with("needs-input-");
  // Tier 0 system blocks are matched against broad words such as "FAILED"; tier 0 tools are
  // visible whatever their title. Other blocks must carry the stricter, marked forms below, so
  // that ordinary text with such a word does not pin them.
  if (b.tier == 0 && (b.kind == BlockKind::System || b.kind == BlockKind::Tool)) {
    if (needs_input ||
        contains_any(b.title, {"Needs Input", "NEEDS INPUT", "permission", "PERMISSION", "Decision", "FAILED",
                               "Incomplete", "未完成", "失败", "Unverified", "未验证", "blockers"}))
      return true;
    if (b.kind == BlockKind::Tool) return true;
  }
  return needs_input ||
         contains_any(b.title, {"Needs Input", "⚠ Needs", "⚠ permission", "待输入", "作业 ·", "Outcome · FAILED",
                                "● FAILED", "● Incomplete", "● 未完成", "● 失败", "◇ Unverified", "◇ 未验证",
                                "◇ Not verified", "本轮尚未验证"}) ||
         starts_with_any(b.title, {"action   ", "Next:", "下一步:"}) ||
         contains_any(b.title, {"Honest completion", "诚实完成", "Completion:", "完成校验",
                                "honesty:", "Delivery · FAILED", "■ Failed"});
}

bool block_is_navigable(const model::Block& b) {
  const std::string_view t = utf8::trim(b.title);
  // Interruption lines are passed over for each kind of block, whereas the session lines below are
  // passed over for system blocks alone.
  if (strings::contains(t, "interrupted · execution stopped") || t.starts_with("◇ interrupted") ||
      t == "Turn interrupted")
    return false;
  if (b.kind == BlockKind::System &&
      starts_with_any(t, {"New session", "Resumed ", "新会话", "Session restored", "会话已恢复", "◇ interrupted",
                          "Worked for", "Turn cancelled", "Turn completed"}))
    return false;
  if (b.id == model::TURN_PROGRESS_ID || b.id.starts_with("stall-")) return false;
  // From here on just system blocks are left to judge. Settled or live ones of tier 2 and up need
  // to be visible at every density; the rest need a body or a title of at least four characters.
  if (b.kind != BlockKind::System) return true;
  if ((b.state == 2 || b.state == 1) && b.tier >= 2) return is_tier0_visible(b);
  return !utf8::trim(b.body).empty() || utf8::char_count(t) >= 4;
}

namespace {

// The order matters: line_has_expand_chip treats the first entry on its own, because a bare " ›"
// may also occur inside ordinary text.
constexpr std::string_view kChips[] = {" ›", " · ›", " [展开]", " [expand]", " [展開]"};

}  // namespace

bool line_has_expand_chip(std::string_view line) {
  // The bare sign counts at the end of the line only; the longer chips are distinct enough to be
  // accepted anywhere.
  if (line.ends_with(kChips[0])) return true;
  for (std::size_t i = 1; i < std::size(kChips); ++i)
    if (strings::contains(line, kChips[i])) return true;
  return false;
}

bool expand_chip_hit(std::string_view line, std::size_t col) {
  const std::size_t n = utf8::char_count(line);
  for (std::string_view chip : kChips) {
    const std::size_t at = line.rfind(chip);
    if (at == std::string_view::npos) continue;
    const std::size_t before = utf8::char_index(line, at);
    // The target reaches from one position before the chip to one past the line's end: in "Run x
    // ›" the chip starts at 5 of 7 characters, so 4 to 8 hit. Writing col + 1 instead of before -
    // 1 avoids wrapping when the chip starts the line.
    if (col + 1 >= before && col <= n + 1) return true;
  }
  return false;
}

}  // namespace journal_format
