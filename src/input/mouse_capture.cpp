/*
 * Reads the mouse setting from the environment, defaults to on when it is unset, and stores the
 * answer in the model's capture flag.
 */
#include "input/mouse_capture.hpp"

#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace input {

bool mouse_capture_enabled() {
  const auto value = env::var("QUORLE_PAGER_MOUSE");
  if (!value) return true;
  return !strings::equals_any(utf8::ascii_lower(utf8::trim(*value)), {"0", "no", "off", "false"});
}

void set_mouse_capture_active() { model::MOUSE_CAPTURE_ACTIVE = mouse_capture_enabled(); }

}  // namespace input
