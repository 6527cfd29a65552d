// The tab progress state the main loop writes after each frame.

#include "model/model.hpp"
#include "render/animation.hpp"

namespace animation {

TabProgress tab_progress_state(const model::AppModel& m) {
  const auto& o = m.last_outcome;
  if (o && !o->clean && o->terminal_word != "cancelled" && !m.running) return TabProgress::Error;
  if (m.flight_snapshot().phase == "needs_input") return TabProgress::Paused;
  if (m.running || m.route.thinking) return TabProgress::Indeterminate;
  return TabProgress::Clear;
}

}  // namespace animation
