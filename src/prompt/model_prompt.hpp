#pragma once
// Records of the prompt dock that the model holds.

#include <cstdint>
#include <string>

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

  friend bool operator==(const PromptQueueItem&, const PromptQueueItem&) = default;
};

}  // namespace model_prompt
