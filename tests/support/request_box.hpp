#pragma once
// A request box the user has had on screen for a while: Tab and a click turn
// to it.

#include "input/request_focus.hpp"
#include "model/model.hpp"

namespace test_support {

inline void box_shown_a_while(model::AppModel& m) { m.permission_shown_at = m.clock.now() - request_focus::kArmDelay; }

}  // namespace test_support
