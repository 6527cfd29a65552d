#pragma once
// Options of one journal rendering pass, filled by each caller from the model.

#include <cstdint>

namespace scrollback::types {

struct RenderCtx {
  std::uint64_t anim_tick = 0;
  std::uint32_t wave_rows = 32;
  float dim_accent = 0.5f;
  std::uint16_t wrap_width = 80;  // total row width, at least 8
  bool narrow = false;
  bool animate = false;  // the agent runs or thinking streams
  bool running = false;
  bool thinking_live = false;
};

// The journal's row width and layout for a drawing width `given`, the last
// known terminal width and the compact or minimal view.
RenderCtx journal_render_ctx(std::uint16_t given, std::uint16_t terminal_width, bool compact_view);

// Columns left for an entry's text in a row of `wrap_width`.
std::uint16_t content_width(std::uint16_t wrap_width, bool narrow);

}  // namespace scrollback::types
