// The Esc-Esc rewind picker: the user prompts of the journal, newest first,
// without queued echoes and automatic continuation prompts.

#include "journal/model_esc_rewind.hpp"

#include <algorithm>
#include <chrono>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model_esc_rewind {
namespace {

// The walk starts at the newest block, so past this many items it is the oldest prompts that are
// left out.
constexpr std::size_t kMaxItems = 40;

bool mentions_auto_continue(std::string_view line) {
  return strings::contains(utf8::ascii_lower(line), "delivery-auto-continue");
}

// A label of 72 characters stays whole; one of 73 becomes 69 characters and the ellipsis, 70 in
// all.
std::string cut_label(std::string_view label) {
  return utf8::char_count(label) >= 73 ? std::string(utf8::first_chars(label, 69)) + "…" : std::string(label);
}

// Looks at the turn of the prompt at `user_index`, up to the next user block or the end of the
// journal, and adds one for each tool block whose title reads like an edit.
std::uint64_t edited_files_after(const model::BlockList& blocks, std::size_t user_index) {
  std::uint64_t n = 0;
  for (std::size_t i = user_index + 1; i < blocks.size() && blocks[i].kind != model::BlockKind::User; ++i) {
    const model::Block& b = blocks[i];
    if (b.kind != model::BlockKind::Tool) continue;
    const std::string t = utf8::ascii_lower(b.title);
    // The title is already lowercased, so the words match in either case. The minus here is the
    // typographic sign, not the ASCII hyphen, so a hyphenated name next to a plus does not count.
    if (strings::contains_any(t, {"edit ", "edited ", "write ", "wrote ", "notebook", "multiedit"}) ||
        strings::starts_with_any(t, {"◆ edit", "◆ write"}) || strings::contains(t, "· −") ||
        (strings::contains(t, "−") && strings::contains(t, "+")))
      n += n < UINT64_MAX;
  }
  return n;
}

}  // namespace

// Removes one glyph, then possibly a full-width parenthesis after it: "❯ ）run" gives "run", but "$
// > ls" gives "> ls".
std::string strip_user_prompt_glyph(std::string_view text) {
  std::string_view t = utf8::trim(text);
  if (t.starts_with("❯"))
    t.remove_prefix(std::string_view("❯").size());
  else if (!t.empty() && (t[0] == '!' || t[0] == ')' || t[0] == '>' || t[0] == '$'))
    t.remove_prefix(1);
  t = utf8::trim(t);
  if (t.starts_with("）")) t = utf8::trim(t.substr(std::string_view("）").size()));
  return std::string(t);
}

// A marker anywhere in the title or prompt is enough. Otherwise the title without its glyph, or
// the prompt's first line when that is empty, must be empty or equal one of the filler words as a
// whole.
bool is_esc_rewind_pollution(std::string_view title, std::string_view prompt_text) {
  const std::string joined = utf8::ascii_lower(std::string(title) + "\n" + std::string(prompt_text));
  if (strings::contains_any(joined, {"[delivery-auto-continue]", "delivery-auto-continue", "[auto-continue]",
                                     "auto-continue]", "◇ queued", "queued ·"}))
    return true;
  std::string candidate(utf8::trim(strip_user_prompt_glyph(title)));
  if (candidate.empty()) candidate = strip_user_prompt_glyph(journal_format::first_line(prompt_text));
  const std::string lower = utf8::ascii_lower(candidate);
  return lower.empty() || strings::equals_any(lower, {"…", "...", "继续"});
}

std::string_view EscRewindConfirmOption::label_for(std::uint8_t option, std::string_view locale) {
  // The rows of the three tables share one order, and mode_for relies on it too: a choice moved
  // here must move in the other tables and in that switch.
  static constexpr std::string_view kEn[] = {
      "★ Truncate conversation only (recommended · no file restore)",
      "⚠ Truncate chat + restore code (writes workspace)",
      "Restore code only (journal unchanged · writes workspace)",
      "Re-edit prompt only (no truncate · safest)",
      "Cancel",
  };
  static constexpr std::string_view kZh[] = {
      "★ 仅截断会话（推荐 · 不改磁盘）", "⚠ 截断会话 + 恢复代码（会改工作区）", "仅恢复代码（日记不动 · 会改工作区）",
      "只重填这句话（不截断 · 最安全）", "取消",
  };
  static constexpr std::string_view kJa[] = {
      "★ 会話のみ切り捨て（推奨 · ディスクは触らない）",
      "⚠ 会話切り捨て + コード復元（作業ツリー変更）",
      "コードのみ復元（会話はそのまま · 作業ツリー変更）",
      "プロンプトのみ再編集（切り捨てなし · 最も安全）",
      "キャンセル",
  };
  // A choice past the last one reads as "Cancel" instead of running off the table.
  const std::size_t i = std::min<std::size_t>(option, kLast);
  if (locale.starts_with("zh")) return kZh[i];
  if (locale.starts_with("ja")) return kJa[i];
  return kEn[i];
}

std::string_view EscRewindConfirmOption::mode_for(std::uint8_t option) {
  switch (option) {
    case 0:
      return "conversation";
    case 1:
      return "both";
    case 2:
      return "code";
    default:
      return {};
  }
}

std::string EscRewindItem::display_label() const {
  const std::string_view label = utf8::trim(this->label);
  if (label.empty()) return "…";
  if (edited_files > 0) return std::string(label) + " · " + std::to_string(edited_files) + " files";
  return std::string(label);
}

}  // namespace model_esc_rewind

namespace model {

// Gathers the items from newest to oldest into a local list and touches the picker's state only
// afterwards. Returns false, with a status that says so, when no prompt qualifies.
bool AppModel::open_esc_rewind() {
  using namespace model_esc_rewind;
  std::vector<EscRewindItem> items;
  for (std::size_t i = blocks.size(); i-- > 0 && items.size() < kMaxItems;) {
    const Block& b = blocks[i];
    if (b.kind != BlockKind::User) continue;
    if (strings::starts_with_any(b.title, {"◇ queued ·", "queued ·"}) || b.body.starts_with("◇ queued") ||
        user_block_is_polluted_goal(b))
      continue;
    // The body is the prompt's source; the title stands in only when the body is blank, and then
    // without its glyph.
    const std::string source = !utf8::trim(b.body).empty() ? b.body : strip_user_prompt_glyph(b.title);
    const std::string scanned = intent_scan_text(journal_format::strip_system_reminders(source), b.title);
    std::string kept;
    for (std::string_view line : strings::split_lines(scanned)) {
      if (line.empty() || mentions_auto_continue(line) || line == "[auto-continue]") continue;
      if (!kept.empty()) kept += '\n';
      kept += line;
    }
    const std::string prompt(utf8::trim(kept));
    // Looking automatic does not drop a prompt by itself; it must also be under 8 characters. A
    // bare "继续" goes, while a 40-character prompt under the title "..." stays. Slash commands are
    // left out at any length.
    if (prompt.empty() || prompt.starts_with('/') ||
        (is_esc_rewind_pollution(b.title, prompt) && utf8::char_count(prompt) < 8))
      continue;

    std::string label = strip_user_prompt_glyph(journal_format::first_line(prompt));
    // A first line in brackets makes a poor label, so the first line that is neither bracketed nor
    // a marker is taken: "[ctx]" followed by "fix the parser" shows the latter. If there is none,
    // the whole prompt is the label.
    if (label.empty() || label.starts_with('[') || utf8::ascii_lower(label) == "delivery-auto-continue") {
      label = prompt;
      for (std::string_view line : strings::split_lines(prompt)) {
        const std::string_view t = utf8::trim(line);
        if (!t.empty() && !t.starts_with('[') && !mentions_auto_continue(t)) {
          label = std::string(t);
          break;
        }
      }
    }
    EscRewindItem item;
    // Counts the items already gathered, all of them newer. Three prompts "run tests" get 0, 1 and
    // 2 from the newest back, which resolve_esc_rewind_item uses to tell them apart.
    item.occurrence = static_cast<std::uint64_t>(
        std::count_if(items.begin(), items.end(), [&](const EscRewindItem& e) { return e.prompt_text == prompt; }));
    item.prompt_text = prompt;
    item.label = cut_label(label);
    item.block_index = i;
    item.block_id = b.id;
    item.edited_files = edited_files_after(blocks, i);
    items.push_back(std::move(item));
  }

  const bool opened = !items.empty();
  // Closing comes before the fields below are set, so its reset cannot undo them, and an earlier
  // picker is closed even when nothing was found.
  close_esc_rewind();
  if (!opened) {
    status = "nothing to rewind · send a prompt first";
    return false;
  }
  esc_rewind_open = true;
  esc_rewind_items = std::move(items);
  journal_focus = false;
  status = locale.starts_with("zh") ? "Esc×2 时间轴 · ↑↓ 选历史 · Enter 确认（默认只截断会话）· Esc 关闭"
           : locale.starts_with("ja") ? "Esc×2 タイムライン · ↑↓ 選択 · Enter（既定は会話のみ）· Esc 閉じる"
                                      : "Esc×2 timeline · ↑↓ pick · Enter (default: conversation only) · Esc close";
  return true;
}

// Presses at 0, 500 and 900 ms give false, true, false: a completed pair clears the time, so the
// third press starts a new pair instead of completing a second one.
bool AppModel::consume_esc_double() {
  using namespace std::chrono_literals;
  const Instant now = clock.now();
  if (esc_pressed_at && now - *esc_pressed_at < 801ms) {
    esc_pressed_at.reset();
    return true;
  }
  esc_pressed_at = now;
  return false;
}

bool AppModel::open_esc_rewind_confirm() {
  if (esc_rewind_items.empty()) return false;
  // Choice 0 truncates the conversation only, so confirming at once restores no files.
  esc_rewind_confirm = 0;
  status = locale.starts_with("zh")   ? "★ 默认仅截断会话 · ↑↓ 可选「恢复代码」· Enter/y 执行 · Esc 返回"
           : locale.starts_with("ja") ? "★ 既定は会話のみ · ↑↓ でコード復元を選択 · Enter/y · Esc"
                                      : "★ default: conversation only · ↑↓ for code restore · Enter/y · Esc back";
  return true;
}

// Leaves the item list and the open flag alone; only the choice goes, and the status returns to
// the picker's keys.
void AppModel::close_esc_rewind_confirm() {
  esc_rewind_confirm.reset();
  status = locale.starts_with("zh") ? "Esc×2 时间轴 · ↑↓ 选择 · Enter 确认 · Esc 关闭"
                                    : "Esc×2 timeline · ↑↓ pick · Enter confirm · Esc close";
}

std::optional<std::size_t> AppModel::resolve_esc_rewind_item(const model_esc_rewind::EscRewindItem& item) const {
  if (auto at = resolve_block_id(item.block_id, item.block_index)) return at;
  // The block left the journal (or was replaced): the same prompt, counted
  // from the newest as the picker counted it.
  std::uint64_t seen = 0;
  for (std::size_t i = blocks.size(); i-- > 0;) {
    const Block& b = blocks[i];
    if (b.kind != BlockKind::User) continue;
    const std::string source =
        !utf8::trim(b.body).empty() ? b.body : model_esc_rewind::strip_user_prompt_glyph(b.title);
    if (utf8::trim(journal_format::strip_system_reminders(source)) != item.prompt_text) continue;
    // `seen` counts the matches passed so far: with occurrence 1 the newest match is skipped and
    // the second is returned.
    if (seen++ == item.occurrence) return i;
  }
  return std::nullopt;
}

}  // namespace model
