/*
 * Finds which chrome element lies under a screen cell, using rectangles kept in the model.
 * target_at tests the single-purpose rectangles first, then the composer chips, then the
 * responding card, and returns the first hit. is_hovered compares such a result with the element
 * in question.
 */
#include "input/clickable.hpp"

#include "model/model.hpp"

namespace clickable {

bool point_in_rect(std::uint16_t x, std::uint16_t y, const std::optional<termui::Rect>& r) {
  // An unset rectangle contains no cell.
  return r && r->contains({x, y});
}

bool is_hovered(const std::optional<ClickTarget>& hovered, const ClickTarget& target) {
  return hovered && *hovered == target;
}

std::optional<ClickTarget> target_at(const model::AppModel& m, std::uint16_t x, std::uint16_t y) {
  using K = ClickTargetKind;
  // Pointers avoid copying the optionals. Order matters only where rectangles overlap: the earlier
  // entry wins.
  const std::pair<const std::optional<termui::Rect>*, K> ordered[] = {
      {&m.panel_close_rect, K::PanelClose},
      {&m.header_todo_chip_rect, K::HeaderTodos},
      {&m.header_dashboard_chip_rect, K::HeaderDashboard},
      {&m.header_workers_chip_rect, K::HeaderWorkers},
      {&m.header_context_chip_rect, K::HeaderContext},
      {&m.responding_stop_rect, K::Stop},
      {&m.responding_bg_rect, K::Background},
      {&m.responding_down_rect, K::FollowTail},
      {&m.tasks_strip_toggle_rect, K::TasksPane},
      {&m.tasks_strip_close_rect, K::TasksClose},
      {&m.queue_send_now_rect, K::QueueSendNow},
      {&m.queue_cancel_rect, K::QueueCancel},
  };
  for (const auto& [rect, kind] : ordered)
    if (point_in_rect(x, y, *rect)) return ClickTarget{kind, {}};
  // These chips share one kind, so the action travels along to tell them apart.
  for (const auto& [rect, action] : m.composer_chip_hits)
    if (rect.contains({x, y})) return ClickTarget{K::TextChip, action};
  if (point_in_rect(x, y, m.responding_card_rect)) return ClickTarget{K::RespondingCard, {}};
  return std::nullopt;
}

}  // namespace clickable
