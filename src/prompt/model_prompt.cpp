#include "prompt/model_prompt.hpp"

#include <span>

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

}  // namespace model_prompt
