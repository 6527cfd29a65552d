#pragma once
// Names of the chrome's clickable elements, whose rectangles each frame
// writes back into the model.

#include <cstdint>
#include <string>

namespace clickable {

enum class ClickTargetKind : std::uint8_t {
  HeaderDashboard = 0,
  HeaderWorkers = 1,
  HeaderContext = 2,
  HeaderTodos = 3,
  FollowTail = 4,
  Background = 5,
  Stop = 6,
  RespondingCard = 7,
  TasksPane = 8,
  TasksClose = 9,
  QueueSendNow = 10,
  QueueCancel = 11,
  TextChip = 12,  // a composer route chip; `action` holds its kind word
  PanelClose = 13,
};

struct ClickTarget {
  ClickTargetKind kind = ClickTargetKind::HeaderDashboard;
  std::string action;  // only for TextChip: "combo", "tempo", "effort", "track" or "mode"

  friend bool operator==(const ClickTarget&, const ClickTarget&) = default;
};

}  // namespace clickable
