#pragma once
// Names of the chrome's clickable elements, whose rectangles each frame
// writes back into the model.

#include <cstdint>
#include <optional>
#include <string>

#include "termui/rect.hpp"
#include "termui/style.hpp"

namespace model {
struct AppModel;
}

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

// Colours of a clickable chip: kind 0 header, 1 action, 2 dismiss, 3 quiet.
// Only header chips show an active state.
termui::Style chip_style(std::uint8_t kind, bool hovered, bool active);
// The cell lies in the rectangle (its right and bottom ends stop at 65535).
bool point_in_rect(std::uint16_t x, std::uint16_t y, const std::optional<termui::Rect>& r);

// Whether `target` is the hovered one (chips with different actions differ).
bool is_hovered(const std::optional<ClickTarget>& hovered, const ClickTarget& target);

// The chrome element under a cell of the last frame, tested in a fixed order
// (the responding card last, so the chips inside it win).
std::optional<ClickTarget> target_at(const model::AppModel& m, std::uint16_t x, std::uint16_t y);

}  // namespace clickable
