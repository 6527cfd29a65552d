#pragma once
// Turns the difference between the frame on screen and the next frame into
// terminal bytes: cursor moves only across gaps, SGR only where the style
// changes, OSC 8 where the link changes, erase-to-end-of-line for blank row
// ends, and a scroll of a row band when the content moved up or down.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "termui/buffer.hpp"
#include "termui/rect.hpp"

namespace termui {

// Colours and modifiers as the terminal holds them for the next character.
struct Pen {
  Color fg;
  Color bg;
  Modifier modifier = Modifier::None;

  friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

// What the encoder knows about the terminal between frames. Unknown parts
// are set again before they are relied on.
struct ScreenState {
  std::optional<Position> cursor;  // unknown after a write into the last column
  std::optional<Pen> pen;
  std::string link;                          // the open hyperlink, "" for none
  std::optional<std::pair<std::uint16_t, std::uint16_t>> scroll_region;  // top and bottom row
  std::optional<bool> cursor_visible;
  std::vector<std::uint64_t> row_hashes;  // of the rows on screen, when known

  void forget() { *this = ScreenState{}; }
};

struct EncodeOptions {
  // Erasing fills with the current background colour (almost every terminal
  // does this; GNU screen by default does not). When false, erasing is used
  // only for cells in the default background.
  bool background_erase = true;
};

// Appends to `out` the bytes that turn the terminal from showing `screen`
// into showing `next`, then places the cursor (shown at `cursor`, hidden
// without one). With `full` the screen is cleared and everything redrawn.
// `screen` is used as scratch (scrolled, cleared); afterwards the terminal
// shows `next`. Appends nothing when nothing changed.
void encode_frame(Buffer& screen, const Buffer& next, std::optional<Position> cursor, bool full, ScreenState& state,
                  const EncodeOptions& options, std::string& out);

// SGR parameters taking the pen from `from` (unknown: from scratch) to `to`,
// the shorter of the incremental and the reset form; "" when equal.
std::string sgr_sequence(const std::optional<Pen>& from, const Pen& to);

}  // namespace termui
