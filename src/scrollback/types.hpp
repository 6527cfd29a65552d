#pragma once
// Options of one journal rendering pass, filled by each caller from the model.

#include <cstdint>
#include <optional>

#include "termui/style.hpp"
#include "termui/text.hpp"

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

// One styled line of an entry before wrapping; a row background fills the
// whole content width of every row the line wraps into.
struct BlockLine {
  termui::Line line;
  std::optional<termui::Color> background;

  friend bool operator==(const BlockLine&, const BlockLine&) = default;
};

// What an entry's painter knows of the pass besides the entry.
struct EntryCtx {
  std::uint64_t anim_tick = 0;
  std::uint16_t content_width = 1;
  bool selected = false;
  bool narrow = false;
  bool live = false;
  bool failed = false;
  bool earlier_turn = false;
  bool active_intent = false;
};

// The journal's row width and layout for a drawing width `given`, the last
// known terminal width and the compact or minimal view.
RenderCtx journal_render_ctx(std::uint16_t given, std::uint16_t terminal_width, bool compact_view);

// Columns left for an entry's text in a row of `wrap_width`.
std::uint16_t content_width(std::uint16_t wrap_width, bool narrow);

}  // namespace scrollback::types
