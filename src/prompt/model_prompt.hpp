#pragma once
// Records of the prompt dock that the model holds.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace model_prompt {

enum class PromptQueueKind : std::uint8_t {
  User = 0,
  Goal = 1,
  Auto = 2,  // "auto", "synthetic" and "system"
};

// One queued prompt as the engine reports it in "prompt.queue.snapshot".
struct PromptQueueItem {
  std::string id;
  std::string text;
  PromptQueueKind kind = PromptQueueKind::User;
  bool hold = false;  // the engine holds it back

  // "you", "goal" or "auto" (Chinese with `zh`), "·hold" appended when held.
  std::string kind_tag(bool zh) const;

  friend bool operator==(const PromptQueueItem&, const PromptQueueItem&) = default;
};

// "goal" → Goal; "auto", "synthetic", "system" → Auto; anything else → User
// (trimmed, ASCII case folded).
PromptQueueKind parse_prompt_queue_kind(std::string_view text);

// "3 pending · you×2 · auto×1 · your messages first" (Chinese with `zh`).
std::string format_prompt_queue_subtitle(std::span<const PromptQueueItem> items, bool zh);

}  // namespace model_prompt
