/*
 * Holds the text rules of the prompt dock: labels for queued prompts, which panel rows can be
 * edited or are secret, what an edit starts with, where the caret falls among wrapped rows, and
 * the prompt history. The functions keep no state of their own; they work on what the caller
 * passes in, and push_prompt_history alone changes it. Positions are counted in characters and
 * caret columns in display columns.
 */
#include "prompt/model_prompt.hpp"

#include <span>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"

namespace model_prompt {

PromptQueueKind parse_prompt_queue_kind(std::string_view text) {
  const std::string word = utf8::ascii_lower(utf8::trim(text));
  if (word == "goal") return PromptQueueKind::Goal;
  if (strings::equals_any(word, {"auto", "synthetic", "system"})) return PromptQueueKind::Auto;
  return PromptQueueKind::User;
}

std::string PromptQueueItem::kind_tag(bool zh) const {
  std::string tag;
  switch (kind) {
    case PromptQueueKind::User:
      tag = zh ? "你" : "you";
      break;
    case PromptQueueKind::Goal:
      tag = zh ? "目标" : "goal";
      break;
    case PromptQueueKind::Auto:
      tag = zh ? "自动" : "auto";
      break;
  }
  if (hold) tag += zh ? "·搁置" : "·hold";
  return tag;
}

// A held item counts under its kind and again under held, so the parts can add up to more than the
// total: one held user prompt gives "1 pending · you×1 · held×1". The closing note appears only
// when user prompts share the queue with others.
std::string format_prompt_queue_subtitle(std::span<const PromptQueueItem> items, bool zh) {
  if (items.empty()) return zh ? "0 条待发送" : "0 pending";
  std::size_t users = 0, goals = 0, autos = 0, held = 0;
  for (const auto& item : items) {
    users += item.kind == PromptQueueKind::User;
    goals += item.kind == PromptQueueKind::Goal;
    autos += item.kind == PromptQueueKind::Auto;
    held += item.hold;
  }
  std::string parts;
  if (users) strings::append_segment(parts, (zh ? "你×" : "you×") + std::to_string(users));
  if (goals) strings::append_segment(parts, "goal×" + std::to_string(goals));
  if (autos) strings::append_segment(parts, (zh ? "自动×" : "auto×") + std::to_string(autos));
  if (held) strings::append_segment(parts, (zh ? "搁置×" : "held×") + std::to_string(held));
  std::string out = std::to_string(items.size()) + (zh ? " 条待发送" : " pending") + " · " + parts;
  if (users > 0 && goals + autos > 0) out += zh ? " · 你的消息优先" : " · your messages first";
  return out;
}

bool panel_row_is_editable(std::string_view kind, std::string_view id) {
  return kind == "edit" || kind == "input" || id.starts_with("edit:") || id.starts_with("set:");
}

// Either text is enough, and the words match anywhere inside it.
bool panel_row_is_secret(std::string_view id, std::string_view hint) {
  // Any letter case: "apiKey", "API_TOKEN" and "Password" are all secrets.
  const auto secret_word = [](std::string_view s) {
    return strings::contains_any(utf8::ascii_lower(s), {"key", "token", "secret", "credential", "password"});
  };
  return secret_word(id) || secret_word(hint);
}

namespace {

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> tails) {
  for (std::string_view t : tails)
    if (s.ends_with(t)) return true;
  return false;
}

// Texts that only invite input or stand for "nothing set".
bool placeholder_seed(std::string_view s) {
  static constexpr std::string_view kExact[] = {
      "→",
      "set →",
      "edit →",
      "type →",
      "输入 →",
      "填写 →",
      "model id →",
      "模型 id →",
      "type/paste →",
      "paste block →",
      "モデル id →",
      "粘贴整块 →",
      "填写/粘贴 →",
      "入力/貼付 →",
      "まとめて貼付 →",
      "直接输入/粘贴 →",
      "(empty)",
      "（空）",
      "(unset)",
      "（未设置）",
      "(required)",
      "（必填）",
      "（必填 · 可粘贴）",
      "(required · paste OK)",
      "（必須 · 貼付可）",
      "optional",
      "inherit",
      "unset",
      "paste",
  };
  for (std::string_view e : kExact)
    if (s == e) return true;
  // Also the web-address placeholders "https://…" and "https://...".
  if (s.ends_with(" →") || ends_with_any(s, {"…", "..."})) return true;
  // Counted in characters, not bytes, so Chinese and Japanese texts meet the same limits as
  // English ones. The looser word tests apply to short texts only; a long value may hold such
  // words by chance.
  const std::size_t chars = utf8::char_count(s);
  if (chars < 25) {
    if (strings::contains_any(
            s, {"保持原密钥", "keep existing", "既存キー保持", "可空", "继承主", "主を継承", "optional ·", "· optional",
                "inherit primary", "未设", "未設定", "点击编辑", "クリックして編集", "粘贴", "貼付"}))
      return true;
    // "paste" must stand as a word of its own, and a text with a slash, an equals sign or a hyphen
    // is taken for a real value: "paste key here" is a placeholder, "paste-bin" is not.
    if (strings::contains(s, "paste") && !strings::contains_any(s, {"://", "/", "=", "-"}) &&
        (s.starts_with("paste ") || s.ends_with(" paste") ||
         strings::contains_any(s, {" paste ", "paste ·", "· paste"})))
      return true;
    if (strings::contains(s, "unset") && !strings::contains(s, "=")) return true;
    if (strings::contains(s, "必填") && chars < 17) return true;
    if (strings::contains(s, "required")) return true;
  }
  // A masked secret ("••••" among them).
  bool masked = true;
  // decode moves `i` on. An empty text would count as masked, but panel_edit_seed has returned
  // before that.
  for (std::size_t i = 0; i < s.size() && masked;) {
    const char32_t c = utf8::decode(s, i);
    masked = c == U'•' || c == U'*';
  }
  if (masked) return true;
  // A short text with dots in the middle, such as "ab12...9f", is a shortened display of a value;
  // editing it would save the dots. Paths and addresses are let through.
  return chars < 17 && strings::contains(s, "...") && !strings::contains_any(s, {"://", "/"});
}

}  // namespace

std::string panel_edit_seed(std::string_view value, std::string_view edit_value) {
  const std::string_view source = utf8::trim(utf8::trim(edit_value).empty() ? value : edit_value);
  if (source.empty() || placeholder_seed(source)) return {};
  std::string_view seed = source;
  // Trailing marks may be stacked, so passes repeat until one removes nothing: "fast → ●" becomes
  // "fast →" in the first pass and "fast" in the second.
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view tail : {"›", "→", "●", "○", " "}) {
      if (seed.ends_with(tail)) {
        seed.remove_suffix(tail.size());
        cut = true;
      }
    }
  }
  return std::string(utf8::trim(seed));
}

// A position beyond all rows falls to the last row, and an empty list gives {0, 0}.
std::pair<std::size_t, std::size_t> locate_cursor(std::span<const PromptDisplayRow> rows, std::size_t c) {
  std::size_t r = rows.empty() ? 0 : rows.size() - 1;
  // With soft-wrapped rows [0,5) and [5,8), position 5 is the start of the second. For "ab\ncd"
  // the rows are [0,2) and [3,5), and position 2 stays at the end of the first.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    if (row.start <= c && c < row.end) {
      r = i;
      break;
    }
    // A position at a soft wrap belongs to the next row; one at a line end
    // (last row, or the next row starting after it) to this one.
    if (row.end == c && (i + 1 == rows.size() || rows[i + 1].start > c)) {
      r = i;
      break;
    }
  }
  if (rows.empty()) return {0, 0};
  const auto& row = rows[r];
  const std::size_t before = c > row.start ? c - row.start : 0;
  return {r, selection::str_display_width(utf8::first_chars(row.text, before))};
}

std::size_t input_len_chars(std::string_view text) { return utf8::char_count(text); }

void push_prompt_history(std::vector<std::string>& history, std::optional<std::size_t>& index, std::string& live_draft,
                         std::string_view text) {
  const std::string_view t = utf8::trim(text);
  if (t.empty()) return;
  // Only the newest entry is compared, so an older copy of the same text stays. A push adds at
  // most one entry, hence dropping one keeps the limit of 50.
  if (history.empty() || history.back() != t) {
    history.emplace_back(t);
    if (history.size() > 50) history.erase(history.begin());
  }
  index.reset();
  live_draft.clear();
}

}  // namespace model_prompt
