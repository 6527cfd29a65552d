#pragma once
// What must hold of the model after every step of a fuzz target, whatever
// the engine sent and the user pressed.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace fuzz_checks {

[[noreturn]] inline void fail(std::string_view type, std::string_view what) {
  std::fprintf(stderr, "after \"%.*s\": %.*s\n", static_cast<int>(type.size()), type.data(),
               static_cast<int>(what.size()), what.data());
  std::abort();
}

// What must hold after every event, whatever it carried.
inline void check(const model::AppModel& m, std::string_view type) {
  if (m.blocks.empty() ? m.selected != 0 : m.selected >= m.blocks.size()) fail(type, "selection out of range");
  for (const auto& b : m.blocks) {
    if (static_cast<int>(b.kind) > 7 || b.state > 2 || b.tier > 3) fail(type, "block value out of range");
    // Notices, outcome cards and permission blocks always get an id of their own.
    if (b.id.empty() && (b.kind == model::BlockKind::System || b.kind == model::BlockKind::Outcome ||
                         b.kind == model::BlockKind::Permission))
      fail(type, "block without an id");
    if (!utf8::valid(b.id) || !utf8::valid(b.title) || !utf8::valid(b.body))
      fail(type, "block text cut inside a character");
  }
  if (!utf8::valid(m.status) || !utf8::valid(m.toast)) fail(type, "status text cut inside a character");
  for (const auto& line : m.chrome_lines)
    if (!utf8::valid(line)) fail(type, "chrome text cut inside a character");
  if (m.panel_stack.size() > 6) fail(type, "panel stack deeper than 6");
  if (m.esc_rewind_items.size() > 40) fail(type, "more than 40 rewind items");
}

}  // namespace fuzz_checks
